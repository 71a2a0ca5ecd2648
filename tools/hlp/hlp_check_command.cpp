/*
 * Loads a control file for checking and runs CheckControlFile over it. The file is either a UTF-8
 * source, converted with HlpSourceToControl, or a built file, descrambled with ScrambleHostBytes.
 * LoadControlForCheck decides between them from the first line, read as it stands and then after
 * descrambling. HlpCheck and CheckBeforeBuild both print findings through PrintFindings and sum
 * them up with CountText.
 */
#include "tools/hlp/hlp_check_command.h"

#include "control/control_file.h"
#include "tools/hlp/check_reading.h"
#include "tools/hlp/control_source.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools::hlp {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

// True when bytes begin with the version line as plain text: a source, not a built file.
bool BeginsWithVersionLine(const std::string& bytes) {
  const std::string_view version = control::kControlVersion;
  // compare from position 0 is well defined even when bytes is shorter than the version; it then
  // reports a difference.
  if (bytes.compare(0, version.size(), version) != 0) return false;
  // The version must be followed by a line end or by the end of the file, so "2.11-00-INSTX" is
  // not taken for a source.
  return bytes.size() == version.size() || bytes[version.size()] == '\r' ||
         bytes[version.size()] == '\n';
}

}  // namespace

ControlLoad LoadControlForCheck(const std::string& path, const char* context, std::string& control,
                                std::ostream& err, std::ostream& findings) {
  std::string bytes;
  if (!ReadWholeHostFile(path, bytes, context, err)) return ControlLoad::kFailed;
  // An empty file is a load failure reported on err, not a finding.
  if (bytes.empty()) {
    QpackMessage(err, context, path,
                 std::string("empty: a control file begins with the line \"") +
                     std::string(control::kControlVersion) + "\"");
    return ControlLoad::kFailed;
  }
  // The byte-order mark is tested before the source test. With the mark in front the version test
  // would fail, and the file would be sent to descrambling.
  if (bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    findings << ShownPath(path)
             << ":1:1: error: the file begins with a byte-order mark (U+FEFF), which the "
             << "installer would read as part of the version line: save it as UTF-8 without one\n";
    return ControlLoad::kSourceFault;
  }
  if (BeginsWithVersionLine(bytes)) {
    std::string error;
    if (HlpSourceToControl(bytes, control, error)) return ControlLoad::kLoaded;
    // The converter's error begins with its position. The part before the first ": " becomes the
    // position in the finding: "3:5: bad" prints as "PATH:3:5: error: bad".
    const std::size_t where = error.find(": ");
    findings << ShownPath(path) << ":" << error.substr(0, where)
             << ": error:" << error.substr(where + 1) << "\n";
    return ControlLoad::kSourceFault;
  }
  // Not a source, so the bytes are descrambled in place and must then show the version line.
  if (!ScrambleHostBytes(bytes, path, context, err)) return ControlLoad::kFailed;
  if (!BeginsWithVersionLine(bytes)) {
    QpackMessage(err, context, path,
                 std::string("no control file: its first line does not read \"") +
                     std::string(control::kControlVersion) +
                     "\", neither as it stands (a source) nor descrambled (a built .HLP)");
    return ControlLoad::kFailed;
  }
  // The descrambled bytes are moved out, leaving bytes unused.
  control = std::move(bytes);
  return ControlLoad::kLoaded;
}

void PrintFindings(const std::string& path, const CheckResult& result, std::ostream& out) {
  for (const Finding& finding : result.findings) {
    out << ShownPath(path) << ":" << finding.line << ": "
        << (finding.severity == Severity::kError ? "error" : "warning") << ": " << finding.text
        << "\n";
  }
}

std::string CountText(const CheckResult& result) {
  // As soon as either count is above zero, both counts are given.
  if (result.errors == 0 && result.warnings == 0) return "no errors, no warnings";
  return Plural(result.errors, "error") + ", " + Plural(result.warnings, "warning");
}

bool CheckBeforeBuild(const std::string& source_path, const std::string& control,
                      std::ostream& err) {
  const CheckResult result = CheckControlFile(control);
  PrintFindings(source_path, result, err);
  // Only errors stop the build; warnings are printed and the build goes on.
  if (result.errors == 0) return true;
  QpackMessage(err, "hlp build", source_path,
               CountText(result) + "; nothing written (see 'qpack hlp check')");
  return false;
}

int HlpCheck(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string control;
  CheckResult result;
  switch (LoadControlForCheck(path, "hlp check", control, err, out)) {
    case ControlLoad::kFailed:
      return kQpackFailed;
    case ControlLoad::kSourceFault:
      // The finding was already written to out by LoadControlForCheck. The count of 1 makes the
      // summary and the exit code show the failure.
      result.errors = 1;  // printed as it was found
      break;
    case ControlLoad::kLoaded:
      result = CheckControlFile(control);
      PrintFindings(path, result, out);
      break;
  }
  // The summary line is printed in every case that reaches here, source faults included.
  out << ShownPath(path) << ": " << CountText(result) << "\n";
  return result.errors > 0 ? kQpackFailed : kQpackOk;
}

}  // namespace tools::hlp
