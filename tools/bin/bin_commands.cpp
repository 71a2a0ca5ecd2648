/*
 * Runs the bin subcommands build, list, verify and extract. Build checks the level word, reads the
 * manifest and adds up the host sizes of its sources for the progress display before building the
 * package file. List and verify hand OpenPackage a callback that walks or verifies each group's
 * inner archive as it streams past; they keep the results and print them only once the whole
 * package has opened. Extract opens the package with no callback, then installs the groups one
 * after another through InstallGroupFrom. ExtractProgress hooks report its progress, and it stops
 * at the first failure to report it. The Run wrappers run each command inside a FatalScope that
 * names the command and its first operand.
 */
#include "tools/bin/bin_commands.h"
#include "tools/qpack/command_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "archive/package_install.h"
#include "control/document_file.h"
#include "control/document_output.h"
#include "os/directory_walk.h"
#include "os/shown_text.h"
#include "tools/archive/archive_packer.h"
#include "tools/bin/group_verify.h"
#include "tools/bin/package_builder.h"
#include "tools/bin/package_reader.h"
#include "tools/hlp/component_toggles.h"
#include "tools/hlp/hlp_check_command.h"
#include "tools/qpack/build_progress.h"
#include "tools/qpack/fatal_report.h"
#include "tools/qpack/listing_text.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

namespace {

// Prints error as qpack's one-line message; the exit code of a refused command. The reader's
// errors name their file themselves.
int Refuse(const char* command, const std::string& error, std::ostream& err) {
  QpackMessage(err, command, "", error);
  return kQpackFailed;
}

std::string CodeText(uint16_t code) {
  // The table is indexed by the numeric value of GroupSubDirectory, so that value must lie in 0 to
  // 3, and the entries follow its order.
  static constexpr const char* kWhere[] = {"the target directory", "DOCUMENT\\", "TEMPLATE\\",
                                           "REGISTER\\"};
  std::string text = "code $" + HexText(code, 4) + ": component " +
                     std::to_string(archive::GroupComponent(code)) + ", " +
                     kWhere[static_cast<int>(archive::GroupSubDirectory(code))];
  if (archive::GroupIsDocumentation(code)) text += ", documentation";
  return text;
}

uint64_t HostFileSize(const std::string& path) {
  struct stat info;
  // A source that cannot be stat'ed counts as 0 toward the progress total and does not fail here.
  return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The level a method byte stands for, as qpack writes them.
const char* MethodName(uint8_t method) {
  if (method == archive::kMethodStored) return "stored";
  // The stored method is tested first. A method byte that matches none of the three packing levels
  // is listed as "packed".
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    if (method == encode::MethodByte(level)) return LevelName(level);
  }
  return "packed";
}

// The width of the name column of bin list's entry lines.
constexpr std::size_t kListNameColumns = 14;

// The characters of a UTF-8 text: its bytes but the continuation bytes.
std::size_t LettersOf(std::string_view utf8) {
  // "é" is the two bytes 0xC3 0xA9. Only 0xA9 has the top bits 10, so the text counts as one
  // letter.
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Walks the blocks of an inner archive; calls visit for every file block. Returns "" when the
// walk reached the end, or why it could not.
template <typename Visit>
std::string WalkInnerArchive(const archive::ArchiveSource& source, Visit visit) {
  archive::BlockWalk walk;
  walk.reader.source = &source;
  walk.reader.file_size = source.size;
  // NextFileBlock returns false both at the end and on a fault. fault_text tells the two apart.
  while (archive::NextFileBlock(walk))
    visit(walk.reader);
  return walk.fault_text;
}

}  // namespace

int BinBuild(const std::string& manifest_path, const std::string& output_path, std::ostream& out,
             std::ostream& err, const std::string& level) {
  PackageManifest manifest;
  std::string error;
  BuildOptions options;
  if (!level.empty() && !LevelFromName(level, options.level)) {
    QpackUsageError(err, "bin build",
                    "unknown level " + FileText(level) + " (store, fast, normal or best)");
    return kQpackUsage;
  }
  // An empty word leaves the default level in place and marks it as not given.
  options.has_level = !level.empty();
  if (!ReadManifest(manifest_path, manifest, error)) return Refuse("bin build", error, err);
  uint64_t total = 0;
  for (const ManifestGroup& group : manifest.groups) {
    for (const ManifestFile& file : group.files)
      total += HostFileSize(file.source);
  }
  BuildProgress progress = StartProgress(err, total);
  options.progress = [&progress](uint64_t done) { UpdateProgress(progress, done); };
  uint64_t size = 0;
  const bool built = BuildPackageFile(manifest, output_path, size, error, options);
  // The progress display is ended before the result is checked, so it is closed on failure too.
  EndProgress(progress);
  if (!built) return Refuse("bin build", error, err);
  out << ShownPath(output_path) << ": " << manifest.groups.size() << " groups, " << size
      << " bytes\n";
  return kQpackOk;
}

int BinList(const std::string& package_path, std::ostream& out, std::ostream& err) {
  // Each group's lines as the walk passes it; printed once the whole package is found sound.
  std::vector<std::string> listings;
  std::vector<std::string> faults;  // why each group's inner archive is damaged, or ""
  PackageFile package;
  std::string error;
  decode::KeystreamAhead keystream;
  const bool opened = OpenPackage(
      package_path, package, error,
      [&](const StreamedGroup&, GroupSource& source) {
        std::string text;
        const std::string fault =
            WalkInnerArchive(source.source, [&](const archive::ArchiveReader& r) {
              const archive::FileBlockHeader& h = r.header;
              // The name is padded by the letters shown, not by the bytes of their UTF-8 form.
              const std::string name = ListedEntryName(r.entry_name, h);
              const std::size_t shown_letters = LettersOf(name);
              text +=
                  "    " + name +
                  std::string(
                      shown_letters < kListNameColumns ? kListNameColumns - shown_letters : 0, ' ');
              // snprintf cuts off anything past 159 characters, so an overlong line is truncated
              // rather than overflowing.
              char line[160];
              std::snprintf(line, sizeof line, " %10u %10u  %s  crc %s  v%u %-6s %5s\n",
                            h.unpacked_size, h.packed_size, StampText(h.stamp).c_str(),
                            HexText(h.file_crc, 8).c_str(), h.version, MethodName(h.method),
                            RatioText(h.packed_size, h.unpacked_size).c_str());
              text += line;
            });
        // The lines for blocks read before the fault are kept, followed by this note.
        if (!fault.empty()) text += "    (the inner archive is damaged)\n";
        listings.push_back(std::move(text));
        faults.push_back(fault);
      },
      &keystream);
  // Nothing gathered is printed when the package itself fails to open.
  if (!opened) return Refuse("bin list", error, err);
  out << ShownPath(package_path) << ": " << package.groups.size() << " groups, " << package.size
      << " bytes\n";
  for (size_t i = 0; i < package.groups.size(); ++i) {
    const archive::PackageGroup& group = package.groups[i].group;
    out << "group " << i + 1 << " at " << group.offset << ": " << ShownName(group.first_name)
        << "  lead " << ShownName(group.second_name) << "  ("
        << CodeText(archive::GroupCode(group.first_name)) << ")  " << group.data_size << " bytes\n"
        << listings[i];
  }
  // Faults are reported after the full listing. Any of them makes the exit status a failure.
  int status = kQpackOk;
  for (size_t i = 0; i < faults.size(); ++i) {
    if (faults[i].empty()) continue;
    QpackMessage(err, "bin list", package_path,
                 GroupLabel(static_cast<int>(i + 1), package.groups[i].group) + ": " + faults[i]);
    status = kQpackFailed;
  }
  ClosePackage(package);
  return status;
}

int BinVerify(const std::string& package_path, std::ostream& out, std::ostream& err,
              const std::string& control_path) {
  // Each group is verified as the walk passes it (it writes nothing); the verdicts are told once
  // the whole package is found sound.
  std::vector<GroupVerdict> verdicts;
  PackageFile package;
  std::string error;
  decode::KeystreamAhead keystream;
  const bool opened = OpenPackage(
      package_path, package, error,
      [&](const StreamedGroup& streamed, GroupSource& source) {
        verdicts.push_back(VerifyGroup(streamed.group, source.source));
      },
      &keystream);
  // The package is closed before anything is told; only package.groups is read afterwards.
  ClosePackage(package);
  if (!opened) return Refuse("bin verify", error, err);
  std::optional<hlp::FormSummary> form;
  if (!control_path.empty()) {
    std::string control;
    // err is passed as both streams, and the loader reports its own failure, so only the status is
    // returned here.
    if (hlp::LoadControlForCheck(control_path, "bin verify", control, err, err) !=
        hlp::ControlLoad::kLoaded) {
      return kQpackFailed;
    }
    // Without a control file, form stays empty and the warnings are asked for with nullptr.
    form = hlp::CheckControlFile(control).form;
  }
  int bad = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    const archive::PackageGroup& group = package.groups[i].group;
    const std::string label = GroupLabel(static_cast<int>(i + 1), group);
    for (const std::string& warning :
         hlp::ComponentWarnings(archive::GroupCode(group.first_name), form ? &*form : nullptr)) {
      // Warnings are printed but do not make a group count as bad.
      err << ShownPath(package_path) << ": " << label << ": warning: " << warning << "\n";
    }
    if (verdicts[i].problems.empty()) {
      out << label << ": ok\n";
    } else {
      ++bad;
      for (const std::string& p : verdicts[i].problems)
        err << ShownPath(package_path) << ": " << label << ": " << p << "\n";
    }
  }
  if (bad != 0) {
    // For example, "2 of 5 groups are not sound".
    QpackMessage(
        err, "bin verify", package_path,
        std::to_string(bad) + " of " + std::to_string(verdicts.size()) + " groups are not sound");
    return kQpackFailed;
  }
  out << ShownPath(package_path) << ": all " << verdicts.size() << " groups are sound\n";
  return kQpackOk;
}

namespace {

// What qpack prints names the directory as the author gave it; below it, the installer's names.
struct ExtractProgress {
  // Set through hooks.context and reached back from the static hooks by casting self.
  std::ostream* out;
  std::string shown;  // the directory as given, shown, with a separator at its end
  // A DOS-style name below the target as the author knows it; the part below the directory
  // comes from the package.
  std::string Shown(const os::ShortString& name) const {
    // The installer's backslashes become slashes, and the bytes are decoded as CP437:
    // "DOCUMENT\A.TXT" is shown as the directory followed by "DOCUMENT/A.TXT".
    std::string rest = name.str();
    for (char& c : rest)
      if (c == '\\') c = '/';
    return shown + os::ShownText(rest, os::TextCode::kCp437);
  }
  static void Started(void* self, const archive::PackageGroup& group, uint16_t code) {
    auto* p = static_cast<ExtractProgress*>(self);
    *p->out << "installing " << ShownName(group.first_name) << " (lead "
            << ShownName(group.second_name) << ") into "
            << p->Shown(archive::GroupDirectory({}, code)) << "\n";
  }
  static bool Export(void* self, const archive::DocumentLead& lead) {
    auto* p = static_cast<ExtractProgress*>(self);
    const control::DocumentConversion write =
        control::ExportDocumentAt(lead.target_fd, lead.source_fd, lead.name);
    // An unreadable documentation source is told and skipped by returning true. Only an incomplete
    // write returns false.
    if (write.source_size < 0) {
      *p->out << "cannot read the documentation source " << ShownName(lead.name) << "\n";
      return true;
    }
    if (!write.written) return false;
    *p->out << "exported " << p->Shown(control::DocumentOutputName({}, lead.name)) << "\n";
    return true;
  }
};

}  // namespace

int BinExtract(const std::string& package_path, const std::string& directory, std::ostream& out,
               std::ostream& err) {
  // The walk checks every group before anything is written; the keystream for unpacking them is
  // then computed ahead, side by side.
  PackageFile package;
  std::string error;
  decode::KeystreamAhead keystream;
  // An empty callback means no group is looked at during the walk. The keystream lets the opening
  // compute ahead for the unpacking that follows.
  if (!OpenPackage(package_path, package, error, {}, &keystream)) {
    return Refuse("bin extract", error, err);
  }
  const int target = os::OpenHostDirectory(directory);
  if (target < 0) {
    ClosePackage(package);
    QpackMessage(err, "bin extract", directory, "cannot create the directory");
    return kQpackFailed;
  }
  std::string shown = os::ShownText(directory, os::TextCode::kUtf8);
  // The trailing "/" lets names be appended directly to shown.
  if (!shown.empty() && shown.back() != '/') shown += '/';
  ExtractProgress progress{&out, shown};
  archive::InstallHooks hooks;
  hooks.context = &progress;
  hooks.group_started = ExtractProgress::Started;
  hooks.export_document = ExtractProgress::Export;
  archive::ComponentFlags all_on;
  // Every component is turned on, so no group is left out by its component.
  all_on.fill(true);
  // Declared outside the loop so the outcome of the group that stopped the loop is still there to
  // report.
  archive::InstallOutcome outcome;
  for (const StreamedGroup& streamed : package.groups) {
    GroupSource source;
    // The one keystream carries on from group to group, in package order.
    OpenGroupSource(package, streamed, source, &keystream);
    outcome = archive::InstallGroupFrom(streamed.group, source.source, target, all_on, hooks);
    // Groups installed before the failing one stay written.
    if (outcome.failure != archive::InstallFailure::kNone) break;
  }
  ClosePackage(package);
  ::close(target);
  if (outcome.failure == archive::InstallFailure::kNone) return kQpackOk;
  const archive::PackageGroup& g = outcome.group;
  // The failing group's directory below the target, used by the export and unpack messages.
  const os::ShortString where = archive::GroupDirectory({}, archive::GroupCode(g.first_name));
  const std::string failed = os::ShownText(outcome.failed_name, os::TextCode::kUtf8);
  std::ostringstream why;
  switch (outcome.failure) {
    case archive::InstallFailure::kCreate:
      why << "cannot create " << shown << failed
          << (outcome.link ? " (a symbolic link stands there; it is not followed)" : "");
      break;
    case archive::InstallFailure::kWrite:
      why << "cannot write " << shown << failed << " completely";
      break;
    case archive::InstallFailure::kExport:
      why << "cannot write the documentation "
          << progress.Shown(control::DocumentOutputName({}, where + g.second_name.view()))
          << " completely";
      break;
    case archive::InstallFailure::kUnpack:
      why << "cannot unpack it into " << progress.Shown(where) << " (result "
          << outcome.extract_result << ")";
      break;
    default:
      // Any other failure is reported as an unreadable group.
      why << "the group cannot be read";
  }
  QpackMessage(err, "bin extract", package_path,
               ShownName(g.first_name) + " (lead " + ShownName(g.second_name) + "): " + why.str());
  return kQpackFailed;
}

int RunBinBuildCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  // Index 0 is read without a check here, so the command table must supply this command's
  // operands.
  const FatalScope fatal("bin build", words.operands[0]);
  return BinBuild(words.operands[0], words.operands[1], out, err, words.Value("--level"));
}

int RunBinListCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const FatalScope fatal("bin list", words.operands[0]);
  return BinList(words.operands[0], out, err);
}

int RunBinVerifyCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const FatalScope fatal("bin verify", words.operands[0]);
  // The control file is optional; without it, an empty path skips the form check.
  return BinVerify(words.operands[0], out, err, words.operands.size() > 1 ? words.operands[1] : "");
}

int RunBinExtractCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const FatalScope fatal("bin extract", words.operands[0]);
  return BinExtract(words.operands[0], words.operands[1], out, err);
}

}  // namespace tools
