#include "driver/unattended_install.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/package_check.h"
#include "archive/package_format.h"
#include "archive/package_install.h"
#include "control/control_file.h"
#include "control/document_file.h"
#include "control/document_output.h"
#include "control/form_layout.h"
#include "control/licence_layout.h"
#include "control/sections.h"
#include "driver/companion_files.h"
#include "driver/install_recording.h"
#include "driver/path_form.h"
#include "driver/plain_text.h"
#include "driver/run_log.h"
#include "os/directory_walk.h"
#include "os/file_services.h"
#include "os/install_record.h"
#include "os/shown_text.h"
#include "os/text_utils.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace driver {

namespace {

constexpr char kCannotReadText[] = "Can't read helpfile.";
constexpr char kWrongVersionText[] = "Illegal version of helpfile.";

// What the ways out of the process from inside (a missing section, a fatal runtime error) need.
struct UnattendedRun {
  std::ostream* err = nullptr;
  std::string control_path;
};

UnattendedRun& Run() {
  static UnattendedRun run;
  return run;
}

// A name or text of the package or the control file as it may go to the terminal or a log: no
// byte of it can steer the terminal (os/shown_text.h).
std::string Shown(const os::ShortString& name) {
  return os::ShownText(name.view(), os::TextCode::kCp437);
}

[[noreturn]] void ReportMissingSection(const os::ShortString& name) {
  *Run().err << "qinstall: " << Run().control_path
             << ": Controlfile is corrupt: it has no section {" << Shown(name) << "}\n";
  platform::Halt(kExitControlFile);
}

// One line on standard error: "qinstall: FILE: TEXT" with the box text of section name.
void ReportBox(std::ostream& err, const char* section, const std::string& file) {
  const control::MessageSection box = control::ReadMessageSection(section);
  const std::string line = file + ": " + PlainLine(box.text.text);
  err << "qinstall: " << line << "\n";
  LogLine("error: " + line);
}

// The component switches as the path form starts with them, from section IPath.
struct FormDefaults {
  int fields = 0;
  archive::ComponentFlags flags{};
};

FormDefaults ReadFormDefaults() {
  FormDefaults form;
  const control::FormLayout layout = control::ReadFormLayout();
  form.fields = static_cast<int>(layout.fields.size());
  for (int i = 1; i <= form.fields; ++i)
    form.flags[static_cast<std::size_t>(i)] =
        layout.fields[static_cast<std::size_t>(i - 1)].starts_on;
  form.flags[0] = true;
  return form;
}

// Blanks that only pad a line on the screen (and the places of dropped markup bytes) go.
std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : RightTrimmed(text.substr(first));
}

void PrintLicence(std::ostream& out) {
  // The lines the licence window shows, one per text row, whatever the count says.
  const control::LicenceLayout licence = control::ReadLicenceLayout();
  out << Trimmed(PlainText(licence.title.text)) << "\n\n";
  for (const control::SectionText& line : licence.lines)
    out << RightTrimmed(PlainText(line.text)) << "\n";
}

// The walk's view of the target: its handle, and DIR as the user wrote it, so that every name
// shown is the user's.
struct Target {
  int fd = -1;
  std::string host;  // DIR, ending with "/"

  // A DOS-style name below the target as the user's host path; the part below DIR comes from
  // the package.
  std::string Shown(const os::ShortString& name) const {
    std::string rest(name.view());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return os::ShownText(host, os::TextCode::kUtf8) + os::ShownText(rest, os::TextCode::kCp437);
  }
};

struct WalkReport {
  const Target* target = nullptr;
  const archive::PackageFile* package = nullptr;
  std::size_t group_index = 0;  // the group being installed or passed over
  bool installed = false;
  std::string exported;  // the .DOC file written for the group, as shown
  std::ostream* out = nullptr;

  static void Started(void* self, const archive::PackageGroup&, uint16_t) {
    static_cast<WalkReport*>(self)->installed = true;
  }
  static bool Export(void* self, const archive::DocumentLead& lead) {
    auto* report = static_cast<WalkReport*>(self);
    const control::DocumentConversion write =
        control::ExportDocumentAt(lead.target_fd, lead.source_fd, lead.name);
    if (write.source_size < 0) return true;  // no source, no document, as on the screen
    report->exported = report->target->Shown(control::DocumentOutputName({}, lead.name));
    if (write.written) RecordExportedDocument(lead.target_fd, lead.name);
    return write.written;
  }
  // After every group, in the package's order: one line for the group just done.
  static void Progress(void* self, int32_t /*next*/, int32_t /*size*/) {
    auto* report = static_cast<WalkReport*>(self);
    if (report->group_index < report->package->groups.size()) {
      const archive::PackageGroup& group = report->package->groups[report->group_index].group;
      const uint16_t code = archive::GroupCode(group.first_name);
      std::string line;
      if (report->installed) {
        line = "installed " + Shown(group.second_name) + " (" + Shown(group.first_name) +
               ") into " + report->target->Shown(archive::GroupDirectory({}, code));
        if (!report->exported.empty()) line += ", documentation " + report->exported;
      } else {
        line = "skipped " + Shown(group.second_name) + " (" + Shown(group.first_name) +
               "): component " + std::to_string(archive::GroupComponent(code)) + " is off";
      }
      *report->out << line << "\n";
      LogLine(line);
    }
    ++report->group_index;
    report->installed = false;
    report->exported.clear();
  }
};

int Fail(std::ostream& out, int code, const std::string& result) {
  out << "not installed: " << result << "\n";
  LogLine("not installed: " + result + " (exit code " + std::to_string(code) + ")");
  return code;
}

// The walk over the open package into target; reports each group and a failure.
int InstallGroups(const archive::PackageFile& package, const Target& target,
                  const std::string& package_path, const archive::ComponentFlags& flags,
                  std::ostream& out, std::ostream& err) {
  WalkReport report;
  report.target = &target;
  report.package = &package;
  report.out = &out;
  const archive::InstallHooks hooks{&report,
                                    WalkReport::Started,
                                    nullptr,
                                    WalkReport::Export,
                                    WalkReport::Progress,
                                    RecordFilesCommitted,
                                    RecordFolderCreated};
  const archive::InstallOutcome outcome =
      archive::InstallPackageFileAt(package, target.fd, flags, hooks);
  const RecordingResult recording = FinishRecording();
  const std::string record_name =
      os::ShownText(target.host + os::kInstallRecordName, os::TextCode::kUtf8);
  if (recording.replaced) {
    err << "qinstall: " << record_name
        << ": the install record standing there was damaged; it was written anew\n";
  }
  if (!recording.written) {
    err << "qinstall: " << record_name << ": the install record cannot be written\n";
    if (outcome.failure == archive::InstallFailure::kNone)
      return Fail(out, kExitFileFailed, "the install record cannot be written");
  }
  if (outcome.failure == archive::InstallFailure::kNone) {
    const std::string line = "installed into " + os::ShownText(target.host, os::TextCode::kUtf8);
    out << line << "\n";
    LogLine(line);
    return kExitInstalled;
  }
  const archive::PackageGroup& group = outcome.group;
  const os::ShortString directory =
      archive::GroupDirectory({}, archive::GroupCode(group.first_name));
  const std::string failed = os::ShownText(target.host + outcome.failed_name, os::TextCode::kUtf8);
  const std::string group_file = package_path + " (" + Shown(group.first_name) + ")";
  const std::string stopped = "the installation stopped at " + Shown(group.second_name) + " (" +
                              Shown(group.first_name) + ")";
  switch (outcome.failure) {
    case archive::InstallFailure::kCreate:
      ReportBox(err, "CrErr", failed);
      if (outcome.link) {
        err << "qinstall: " << failed << ": a symbolic link stands there; it is not followed\n";
      }
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kWrite:
      ReportBox(err, "WrErr", failed);
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kExport:
      ReportBox(
          err, "WrErr",
          target.Shown(control::DocumentOutputName({}, directory + group.second_name.view())));
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kUnpack:
      ReportBox(err, "UnpErr", group_file);
      return Fail(out, kExitUnpackFailed, stopped);
    default:
      ReportBox(err, "BadBin", group_file);
      return Fail(out, kExitPackage, stopped);
  }
}

// Makes DIR and opens it; false (with the CrErr text on err) when it cannot be had.
bool PrepareTarget(const std::string& directory, Target& target, std::ostream& err) {
  target.host = directory;
  if (target.host.back() != '/') target.host += '/';
  target.fd = os::OpenHostDirectory(directory);
  if (target.fd < 0) {
    ReportBox(err, "CrErr", os::ShownText(directory, os::TextCode::kUtf8));
    return false;
  }
  return true;
}

int Unattended(const CommandLine& command, const std::string& executable_path, std::ostream& out,
               std::ostream& err) {
  switch (LoadControlCompanion(executable_path)) {
    case control::ControlLoadResult::kCannotRead:
      err << "qinstall: " << Run().control_path << ": " << kCannotReadText << "\n";
      return Fail(out, kExitControlFile, "no control file");
    case control::ControlLoadResult::kWrongVersion:
      err << "qinstall: " << Run().control_path << ": " << kWrongVersionText << "\n";
      return Fail(out, kExitControlFile, "the control file is of another version");
    case control::ControlLoadResult::kLoaded:
      break;
  }

  FormDefaults form = ReadFormDefaults();
  for (const ComponentChoice& choice : command.components) {
    if (choice.number > form.fields || choice.number == kDirectoryField) {
      err << "qinstall: --components: component " << choice.number
          << " has no switch on this package's form\n";
      return kExitUsage;
    }
    form.flags[static_cast<std::size_t>(choice.number)] = choice.on;
  }

  const std::string package_path = FindCompanion(executable_path, kPackageExtension).shown;
  // Every group header is checked here, before the target is made: a damaged group anywhere in
  // the package is refused before anything is written. The groups' bytes are read as each one
  // is installed.
  archive::PackageFile package;
  const archive::PackageOpen opened = OpenPackageCompanion(executable_path, package);
  if (opened.fault == archive::PackageOpenFault::kCannotRead ||
      opened.fault == archive::PackageOpenFault::kTooLarge) {
    ReportBox(err, "NoBin", package_path);
    return Fail(out, kExitPackage, "no package archive");
  }
  if (opened.fault != archive::PackageOpenFault::kNone) {
    ReportBox(err, "BadBin", package_path);
    return Fail(out, kExitPackage, "the package archive is damaged");
  }

  if (!command.accept_licence) {
    PrintLicence(out);
    err << "qinstall: the licence was not accepted; add --accept-licence to accept it and "
           "install\n";
    return kExitLicenceRefused;
  }

  std::string chosen = "components: 0";
  for (int i = 1; i < archive::kComponentCount; ++i)
    if (form.flags[static_cast<std::size_t>(i)] && i <= form.fields && i != kDirectoryField)
      chosen += "," + std::to_string(i);
  LogLine(chosen + " on; target " + os::ShownText(command.target, os::TextCode::kUtf8));
  Target target;
  int code = kExitFileFailed;
  if (PrepareTarget(command.target, target, err)) {
    code = InstallGroups(package, target, package_path, form.flags, out, err);
    ::close(target.fd);
  } else {
    Fail(out, code, "the target directory cannot be made");
  }
  return code;
}

}  // namespace

int RunUnattended(const CommandLine& command, const std::string& executable_path, std::ostream& out,
                  std::ostream& err) {
  UnattendedRun& run = Run();
  run.err = &err;
  run.control_path = FindCompanion(executable_path, kControlExtension).shown;
  control::ControlContext& control_state = control::Control();
  const control::MissingSectionHandler kept_handler = control_state.missing_section;
  control_state.missing_section = ReportMissingSection;

  const int code = Unattended(command, executable_path, out, err);

  control_state.missing_section = kept_handler;
  return code;
}

}  // namespace driver
