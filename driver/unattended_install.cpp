#include "driver/unattended_install.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/package_check.h"
#include "archive/package_format.h"
#include "archive/package_install.h"
#include "control/control_file.h"
#include "control/document_file.h"
#include "control/form_layout.h"
#include "control/licence_layout.h"
#include "control/sections.h"
#include "driver/companion_files.h"
#include "driver/path_form.h"
#include "driver/plain_text.h"
#include "os/file_services.h"
#include "os/short_alias.h"
#include "platform/code_page_437.h"
#include "platform/runtime.h"
#include "platform/video.h"

namespace driver {

namespace {

constexpr char kAliasLetter = 't';
constexpr char kCannotReadText[] = "Can't read helpfile.";
constexpr char kWrongVersionText[] = "Illegal version of helpfile.";

// What the ways out of the process from inside (a missing section, a fatal runtime error) need.
struct UnattendedRun {
  std::ostream* err = nullptr;
  std::string control_path;
  os::ShortAlias alias;  // noted among the files in progress: a signal takes it along
  platform::ExitProc kept_exit_proc = nullptr;
};

UnattendedRun& Run() {
  static UnattendedRun run;
  return run;
}

void RemoveTargetAlias() {
  os::RemoveShortAlias(Run().alias);
}

// On the exit chain while the run lasts: an end from inside leaves no alias under /tmp.
void UnattendedExitProc() {
  platform::Runtime().exit_proc = Run().kept_exit_proc;
  RemoveTargetAlias();
}

[[noreturn]] void ReportMissingSection(const os::ShortString& name) {
  *Run().err << "qinstall: " << Run().control_path
             << ": Controlfile is corrupt: it has no section {"
             << platform::Cp437ToUtf8(name.view()) << "}\n";
  platform::Halt(kExitControlFile);
}

// One line on standard error: "qinstall: FILE: TEXT" with the box text of section name.
void ReportBox(std::ostream& err, const char* section, const std::string& file) {
  const control::MessageSection box = control::ReadMessageSection(section);
  err << "qinstall: " << file << ": " << PlainLine(box.text.text) << "\n";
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

// The walk's view of the target: the alias the engine is given, and DIR as the user wrote it,
// so that every name shown is the user's.
struct Target {
  os::ShortString engine;  // the alias, ending with "/"
  std::string host;        // DIR, ending with "/"

  // A name below engine as the user's host path.
  std::string Shown(const os::ShortString& name) const {
    std::string rest(name.view().substr(std::min(engine.size(), name.size())));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return host + platform::Cp437ToUtf8(rest);
  }
};

struct WalkReport {
  const Target* target = nullptr;
  const uint8_t* image = nullptr;
  int32_t size = 0;
  int32_t offset = 0;  // where the group being installed starts
  bool installed = false;
  std::string exported;  // the .DOC file written for the group, as shown
  std::ostream* out = nullptr;

  static void Started(void* self, const archive::PackageGroup&, uint16_t) {
    static_cast<WalkReport*>(self)->installed = true;
  }
  static bool Export(void* self, const os::ShortString& lead_path) {
    auto* report = static_cast<WalkReport*>(self);
    const os::ShortString output = control::DocumentOutputName(report->target->engine, lead_path);
    const control::DocumentWrite write = control::WriteDocumentFile(lead_path, output);
    if (write.source_size < 0) return true;  // no source, no document, as on the screen
    report->exported = report->target->Shown(output);
    return write.written;
  }
  // After every group: one line for the group that ends at next.
  static void Progress(void* self, int32_t next, int32_t /*size*/) {
    auto* report = static_cast<WalkReport*>(self);
    archive::PackageGroup group;
    if (archive::ReadPackageGroup(report->image, report->size, report->offset, group)) {
      const uint16_t code = archive::GroupCode(group.first_name);
      std::ostream& out = *report->out;
      if (report->installed) {
        out << "installed " << platform::Cp437ToUtf8(group.second_name.view()) << " ("
            << platform::Cp437ToUtf8(group.first_name.view()) << ") into "
            << report->target->Shown(archive::GroupDirectory(report->target->engine, code));
        if (!report->exported.empty()) out << ", documentation " << report->exported;
        out << "\n";
      } else {
        out << "skipped " << platform::Cp437ToUtf8(group.second_name.view()) << " ("
            << platform::Cp437ToUtf8(group.first_name.view()) << "): component "
            << static_cast<int>(archive::GroupComponent(code)) << " is off\n";
      }
    }
    report->offset = next;
    report->installed = false;
    report->exported.clear();
  }
};

int Fail(std::ostream& out, int code, const std::string& result) {
  out << "not installed: " << result << "\n";
  return code;
}

// The walk over the loaded package into target; reports each group and a failure.
int InstallGroups(const uint8_t* image, int32_t size, const Target& target,
                  const archive::ComponentFlags& flags, std::ostream& out, std::ostream& err) {
  WalkReport report;
  report.target = &target;
  report.image = image;
  report.size = size;
  report.offset = archive::kPackageSignatureSize;
  report.out = &out;
  const archive::InstallHooks hooks{&report, WalkReport::Started, nullptr, WalkReport::Export,
                                    WalkReport::Progress};
  const archive::InstallOutcome outcome = archive::InstallPackageGroups(
      image, size, archive::kPackageSignatureSize, target.engine, flags, hooks);
  if (outcome.failure == archive::InstallFailure::kNone) {
    out << "installed into " << target.host << "\n";
    return kExitInstalled;
  }
  const archive::PackageGroup& group = outcome.group;
  const os::ShortString directory =
      archive::GroupDirectory(target.engine, archive::GroupCode(group.first_name));
  const std::string archive_file = target.Shown(directory + group.first_name.view());
  const std::string stopped = "the installation stopped at " +
                              platform::Cp437ToUtf8(group.second_name.view()) + " (" +
                              platform::Cp437ToUtf8(group.first_name.view()) + ")";
  switch (outcome.failure) {
    case archive::InstallFailure::kCreate:
      ReportBox(err, "CrErr", archive_file);
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kWrite:
      ReportBox(err, "WrErr", archive_file);
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kExport:
      ReportBox(err, "WrErr",
                target.Shown(control::DocumentOutputName(target.engine,
                                                         directory + group.second_name.view())));
      return Fail(out, kExitFileFailed, stopped);
    case archive::InstallFailure::kUnpack:
      ReportBox(err, "UnpErr", archive_file);
      return Fail(out, kExitUnpackFailed, stopped);
    default:
      ReportBox(err, "BadBin", archive_file);
      return Fail(out, kExitPackage, stopped);
  }
}

// Makes DIR and its alias; false (with the CrErr text on err) when either cannot be made.
bool PrepareTarget(const std::string& directory, Target& target, std::ostream& err) {
  UnattendedRun& run = Run();
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  std::string error;
  if (!std::filesystem::is_directory(directory, ec) ||
      !os::MakeShortAlias(directory, kAliasLetter, run.alias, error)) {
    ReportBox(err, "CrErr", directory);
    if (!error.empty()) err << "qinstall: " << error << "\n";
    return false;
  }
  target.engine = run.alias.name;
  target.engine += '/';
  target.host = directory;
  if (target.host.back() != '/') target.host += '/';
  return true;
}

int Unattended(const CommandLine& command, const std::string& executable_path, std::ostream& out,
               std::ostream& err) {
  switch (control::LoadControlFile(Run().control_path)) {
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

  const std::string package_path = CompanionPath(executable_path, kPackageExtension);
  uint8_t* image = nullptr;
  const int32_t size = control::LoadScrambledHostFile(package_path, image);
  if (size < 0) {
    ReportBox(err, "NoBin", package_path);
    return Fail(out, kExitPackage, "no package archive");
  }
  const bool sound = archive::HasPackageSignature(image, size) &&
                     archive::CheckPackageGroups(image, size).fault == archive::PackageFault::kNone;
  if (!sound) {
    os::MemFree(image);
    ReportBox(err, "BadBin", package_path);
    return Fail(out, kExitPackage, "the package archive is damaged");
  }

  if (!command.accept_licence) {
    os::MemFree(image);
    PrintLicence(out);
    err << "qinstall: the licence was not accepted; add --accept-licence to accept it and "
           "install\n";
    return kExitLicenceRefused;
  }

  Target target;
  int code = kExitFileFailed;
  if (PrepareTarget(command.target, target, err)) {
    code = InstallGroups(image, size, target, form.flags, out, err);
  } else {
    Fail(out, code, "the target directory cannot be made");
  }
  RemoveTargetAlias();
  os::MemFree(image);
  return code;
}

}  // namespace

int RunUnattended(const CommandLine& command, const std::string& executable_path, std::ostream& out,
                  std::ostream& err) {
  UnattendedRun& run = Run();
  run.err = &err;
  run.control_path = CompanionPath(executable_path, kControlExtension);
  platform::RuntimeState& runtime = platform::Runtime();
  run.kept_exit_proc = runtime.exit_proc;
  runtime.exit_proc = UnattendedExitProc;
  control::ControlContext& control_state = control::Control();
  const control::MissingSectionHandler kept_handler = control_state.missing_section;
  control_state.missing_section = ReportMissingSection;

  const int code = Unattended(command, executable_path, out, err);

  control_state.missing_section = kept_handler;
  runtime.exit_proc = run.kept_exit_proc;
  return code;
}

}  // namespace driver
