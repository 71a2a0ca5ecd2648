/*
 * Backs --check and --list, which run without a screen. Both first go through LoadCompanions,
 * which loads the control file and the package archive and, on a failure, writes one line to err
 * and sets the exit code. WalkGroups then walks each group's inner archive block by block, calling
 * one callback per group and one per entry, and stops at the first damaged group. RunCheck only
 * counts groups and files. RunList prints the path form's switches and each group's target and
 * contents. A missing control-file section is reported through a shared static report, which
 * LoadCompanions fills in before the control file's sections are read.
 */
#include "driver/package_listing.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_source.h"
#include "archive/block_walk.h"
#include "archive/package_check.h"
#include "archive/package_format.h"
#include "archive/package_install.h"
#include "archive/package_reader.h"
#include "control/control_file.h"
#include "control/form_layout.h"
#include "control/sections.h"
#include "decode/keystream_ahead.h"
#include "driver/command_line.h"
#include "driver/companion_files.h"
#include "driver/plain_text.h"
#include "os/file_services.h"
#include "os/shown_text.h"
#include "platform/code_page_437.h"
#include "platform/runtime.h"

namespace driver {

namespace {

// A section the control file lacks ends the run from inside, as in the installation.
struct MissingSectionReport {
  // Null until LoadCompanions fills it in, in the same step that installs ReportMissingSection as
  // the control file's missing-section handler.
  std::ostream* err = nullptr;
  std::string file;
};
// A function-local static, so that ReportMissingSection, which receives only the section's name,
// can reach the stream and the shown file name.
MissingSectionReport& MissingReport() {
  static MissingSectionReport report;
  return report;
}
// The section name is converted from code page 437 to UTF-8 for the message, and the run halts
// with kExitControlFile instead of returning to the reader that found the gap.
[[noreturn]] void ReportMissingSection(const os::ShortString& name) {
  *MissingReport().err << "qinstall: " << MissingReport().file
                       << ": Controlfile is corrupt: it has no section {"
                       << platform::Cp437ToUtf8(name.view()) << "}\n";
  platform::Halt(kExitControlFile);
}

// Loads the control file and the package archive; false with one line on err.
bool LoadCompanions(const std::string& executable, archive::PackageFile& package, std::ostream& err,
                    int& code) {
  const CompanionPlace control_place = FindCompanion(executable, kControlExtension);
  switch (LoadControlCompanion(executable)) {
    case control::ControlLoadResult::kCannotRead:
      err << "qinstall: " << control_place.shown << ": Can't read helpfile.\n";
      code = kExitControlFile;
      return false;
    case control::ControlLoadResult::kWrongVersion:
      err << "qinstall: " << control_place.shown << ": Illegal version of helpfile.\n";
      code = kExitControlFile;
      return false;
    case control::ControlLoadResult::kLoaded:
      break;
  }
  // Filled in before the handler is installed on the next line, so the handler never reads a null
  // stream.
  MissingReport() = MissingSectionReport{&err, control_place.shown};
  control::Control().missing_section = ReportMissingSection;

  const CompanionPlace package_place = FindCompanion(executable, kPackageExtension);
  const archive::PackageOpen opened = OpenPackageCompanion(executable, package);
  // kTooLarge shares the cannot-read message, and kGroupRefused carries the check's own fault as
  // text. Every failure leaves the switch and sets kExitPackage.
  switch (opened.fault) {
    case archive::PackageOpenFault::kNone:
      return true;
    case archive::PackageOpenFault::kCannotRead:
    case archive::PackageOpenFault::kTooLarge:
      err << "qinstall: " << package_place.shown << ": cannot read the package archive\n";
      break;
    case archive::PackageOpenFault::kSignature:
      err << "qinstall: " << package_place.shown
          << ": not a package archive (its signature is wrong)\n";
      break;
    case archive::PackageOpenFault::kGroupRefused:
      err << "qinstall: " << package_place.shown << ": the package archive is damaged: "
          << archive::DescribePackageFault(opened.check.fault) << "\n";
      break;
  }
  code = kExitPackage;
  return false;
}

// Calls visit for each group with its code; for each of its entries, entry. Returns "" or why
// an inner archive cannot be walked (naming the group).
using EntryVisit = std::function<void(const archive::ArchiveReader& reader)>;
using GroupVisit = std::function<void(int number, const archive::PackageGroup& group)>;
// Groups are numbered from 1 in package order. The walk of a group ends when NextFileBlock stops
// or an entry's data runs past its source. A group whose walk recorded a fault ends the whole
// walk, so later groups are neither visited nor checked. The result reads like "group 2 (NAME): "
// followed by the walk's fault text.
std::string WalkGroups(const archive::PackageFile& package, const GroupVisit& group_visit,
                       const EntryVisit& entry_visit) {
  // The inner archives are read in place; the keystream over them is computed ahead.
  decode::KeystreamAhead ahead;
  // A single keystream, computed ahead over the whole package size, is shared by every group's
  // source.
  decode::StartKeystreamAhead(ahead, package.size);
  int number = 0;
  for (const archive::StreamedGroup& streamed : package.groups) {
    const archive::PackageGroup& group = streamed.group;
    ++number;
    group_visit(number, group);
    archive::GroupSource group_source;
    archive::OpenGroupSource(package, streamed, group_source, &ahead);
    const archive::ArchiveSource& source = group_source.source;
    archive::BlockWalk walk;
    walk.reader.source = &source;
    walk.reader.file_size = source.size;
    // An entry whose data runs past the end is not visited: the walk stops at it first.
    while (archive::NextFileBlock(walk) && !archive::StopWhereDataRunsPast(walk))
      entry_visit(walk.reader);
    // The fault is looked at only after the walk, so the entries read before it have already gone
    // to entry_visit.
    if (walk.fault != archive::WalkFault::kNone) {
      return "group " + std::to_string(number) + " (" +
             os::ShownText(group.first_name.view(), os::TextCode::kCp437) + "): " + walk.fault_text;
    }
  }
  return {};
}

// A form label without the dots and colon that lead the eye to its switch on the screen.
std::string LabelText(const os::ShortString& label) {
  std::string text = PlainText(label);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == ':'))
    text.pop_back();
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

struct ComponentSwitch {
  int number = 0;
  bool on = false;
  std::string label;
};

// Field numbers are the form's 1-based positions. The directory field is skipped but keeps its
// number, so the switch numbers after it leave a gap.
std::vector<ComponentSwitch> ReadComponentSwitches() {
  std::vector<ComponentSwitch> fields;
  const control::FormLayout layout = control::ReadFormLayout();
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (number != control::kDirectoryField) {
      const control::FormFieldLayout& field = layout.fields[i];
      fields.push_back(ComponentSwitch{number, field.starts_on, LabelText(field.label.text)});
    }
  }
  return fields;
}

// An empty subdirectory name means the group lands directly in the target directory. Otherwise the
// name's last character is overwritten with '/' for display.
std::string DirectoryText(uint16_t code) {
  const auto sub = static_cast<std::size_t>(archive::GroupSubDirectory(code));
  std::string name = archive::kGroupSubDirNames[sub];
  if (name.empty()) return "the target directory";
  name.back() = '/';
  return name;
}

}  // namespace

// The one-file installer's part sizes and digests are printed first, the program part's size being
// the control file's offset. That report stays on out even when loading or the walk fails
// afterwards. Only entries without the directory attribute count as files.
int RunCheck(const std::string& executable, const archive::OneFile& found, std::ostream& out,
             std::ostream& err) {
  if (found.state == archive::OneFileState::kSound) {
    const archive::OneFileLayout& l = found.layout;
    out << os::ShownText(executable, os::TextCode::kUtf8) << ": a one-file installer of "
        << l.file_length << " bytes; every SHA-256 matches\n"
        << "  program        " << l.control_offset << " bytes  sha256 "
        << os::Sha256Text(l.head_digest) << "\n"
        << "  control file   " << l.control_length << " bytes  sha256 "
        << os::Sha256Text(l.control_digest) << "\n"
        << "  package        " << l.package_length << " bytes  sha256 "
        << os::Sha256Text(l.package_digest) << "\n";
  }
  archive::PackageFile package;
  int code = kExitInstalled;
  if (!LoadCompanions(executable, package, err, code)) return code;
  out << "control file: " << control::kControlVersion << "\n";
  int groups = 0;
  int files = 0;
  const std::string fault = WalkGroups(
      package, [&](int, const archive::PackageGroup&) { ++groups; },
      [&](const archive::ArchiveReader& reader) {
        if ((reader.header.attributes & os::kAttrDirectory) == 0) ++files;
      });
  if (!fault.empty()) {
    err << "qinstall: " << FindCompanion(executable, kPackageExtension).shown
        << ": the package archive is damaged: " << fault << "\n";
    return kExitPackage;
  }
  out << "package archive: " << groups << " groups, " << files << " files, " << package.size
      << " bytes\n"
      << "sound; nothing was installed\n";
  return kExitInstalled;
}

// Group and entry lines collect in text and are written only after the walk. On a fault,
// everything read before the damage therefore reaches out before the error line goes to err.
int RunList(const std::string& executable, std::ostream& out, std::ostream& err) {
  archive::PackageFile package;
  int code = kExitInstalled;
  if (!LoadCompanions(executable, package, err, code)) return code;
  out << "components (--components N switches one on, -N off):\n"
      << "  0       always installed\n";
  for (const ComponentSwitch& field : ReadComponentSwitches()) {
    out << "  " << field.number << (field.on ? "  on   " : "  off  ") << field.label << "\n";
  }
  std::string text;
  const std::string fault = WalkGroups(
      package,
      [&](int number, const archive::PackageGroup& group) {
        // The group's code comes from its first name and gives its component, its subdirectory and
        // whether it is documentation. The second name is what is shown after that word.
        const uint16_t code = archive::GroupCode(group.first_name);
        text += "group " + std::to_string(number) + ": component " +
                std::to_string(archive::GroupComponent(code)) + ", into " + DirectoryText(code) +
                (archive::GroupIsDocumentation(code) ? ", documentation " : ", lead ") +
                os::ShownText(group.second_name.view(), os::TextCode::kCp437) + "\n";
      },
      [&](const archive::ArchiveReader& reader) {
        std::string stored(reader.entry_name.view());
        // Backslashes in stored names become slashes before the code page 437 bytes are shown as
        // UTF-8.
        std::replace(stored.begin(), stored.end(), '\\', '/');
        const std::string name = os::ShownText(stored, os::TextCode::kCp437);
        const bool directory = (reader.header.attributes & os::kAttrDirectory) != 0;
        text +=
            "    " + name +
            (directory ? "/\n" : "  " + std::to_string(reader.header.unpacked_size) + " bytes\n");
      });
  out << text;
  if (!fault.empty()) {
    err << "qinstall: " << FindCompanion(executable, kPackageExtension).shown
        << ": the package archive is damaged: " << fault << "\n";
    return kExitPackage;
  }
  return kExitInstalled;
}

}  // namespace driver
