// qpack hlp build | check | dump | sections.
#include "tools/hlp/hlp_command.h"

#include <cstdio>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "os/shown_text.h"
#include "tools/hlp/control_source.h"
#include "tools/hlp/hlp_check_command.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

// Reads and descrambles a control file for dump and sections; refuses a file whose first line
// is not the version line, since its bytes would be noise.
bool LoadHlp(const std::string& path, const char* context, std::string& bytes, std::ostream& err) {
  if (!ReadWholeHostFile(path, bytes, context, err)) return false;
  // Whether the file already began with the version line is recorded before descrambling. The
  // failure message then says the file was never scrambled.
  const bool plain =
      bytes.compare(0, control::kControlVersion.size(), control::kControlVersion) == 0;
  if (!ScrambleHostBytes(bytes, path, context, err)) return false;
  // remaining starts at the whole size; ReadBufferLine reads the first line from it.
  int32_t remaining = static_cast<int32_t>(bytes.size());
  if (control::ReadBufferLine(reinterpret_cast<const uint8_t*>(bytes.data()), remaining) !=
      control::kControlVersion) {
    QpackMessage(err, context, path,
                 std::string("not a control file (its first line does not read \"2.11-00-INST\" "
                             "after descrambling") +
                     (plain ? "; it is not scrambled: see 'qpack help scramble')" : ")"));
    return false;
  }
  return true;
}

// Reads, converts, checks, scrambles, then writes. Each step stops the command on failure, so no
// output file is written after an earlier failure.
int HlpBuild(const std::string& source_path, const std::string& output_path, bool check,
             std::ostream& err) {
  std::string source;
  if (!ReadWholeHostFile(source_path, source, "hlp build", err)) return kQpackFailed;
  std::string bytes;
  std::string error;
  if (!HlpSourceToControl(source, bytes, error)) {
    // The converter's error begins with its position and is appended to the shown path without a
    // space.
    QpackMessage(err, "hlp build", "",
                 os::ShownText(source_path, os::TextCode::kUtf8) + ":" + error);
    return kQpackFailed;
  }
  // --no-check skips this. The check runs on the converted control bytes before they are
  // scrambled.
  if (check && !hlp::CheckBeforeBuild(source_path, bytes, err)) return kQpackFailed;
  // Scrambling works in place on bytes, just before they are written.
  if (!ScrambleHostBytes(bytes, source_path, "hlp build", err)) return kQpackFailed;
  return WriteWholeHostFile(output_path, bytes, "hlp build", err) ? kQpackOk : kQpackFailed;
}

int HlpDump(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!LoadHlp(path, "hlp dump", bytes, err)) return kQpackFailed;
  out << ControlToHlpSource(bytes);
  return kQpackOk;
}

int HlpSections(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!LoadHlp(path, "hlp sections", bytes, err)) return kQpackFailed;
  for (const HlpSection& section : ListHlpSections(bytes)) {
    char offset[16];
    // %8d right-aligns the offset in 8 columns; 16 bytes are room for any int with its sign.
    std::snprintf(offset, sizeof offset, "%8d", static_cast<int>(section.offset));
    out << offset << "  " << os::ShownText(section.name, os::TextCode::kCp437Caret);
    // A negative hidden_by means no earlier header hides this one.
    if (section.hidden_by >= 0) out << "  (hidden by the one at " << section.hidden_by << ")";
    out << "\n";
  }
  return kQpackOk;
}

}  // namespace

int RunHlpBuildCommand(const CommandWords& words, std::ostream& /*out*/, std::ostream& err) {
  // operands[0] is the source and operands[1] the output; the check runs unless --no-check was
  // given.
  return HlpBuild(words.operands[0], words.operands[1], !words.Has("--no-check"), err);
}

int RunHlpCheckCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  return hlp::HlpCheck(words.operands[0], out, err);
}

int RunHlpDumpCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  return HlpDump(words.operands[0], out, err);
}

int RunHlpSectionsCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  return HlpSections(words.operands[0], out, err);
}

}  // namespace tools
