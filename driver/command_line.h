#pragma once
// qinstall's command line. Without arguments it is the full-screen installer. With them it is
// one of: --help, --version, --check, --list (driver/package_listing.h), or an unattended
// installation (driver/unattended_install.h):
//
//   qinstall --target DIR --accept-licence [--components LIST] [--log FILE]
//   qinstall --uninstall DIR [--log FILE]     (driver/uninstall_run.h)
//   qinstall --log FILE                        (the full-screen installer, with a log)
//
// LIST is a comma-separated list of component numbers that the form switches (1 to 5 and 7):
// "N" or "+N" switches component N on, "-N" switches it off; components not named keep the
// form's default from the control file. "2,-3" is: templates on, registration forms off.
// A value follows its option as the next argument or after "=". As the next argument, a DIR that
// begins with "-" and a LIST that begins with "--" are taken for a forgotten value (a usage
// error): "--target --accept-licence" must not install into ./--accept-licence.
//
// The exit codes of an unattended run are listed here, so that the usage text, the manual page
// and the program agree. They stay clear of the fatal runtime error numbers (100 to 103, 203,
// 216), which keep their meaning, and of 1, which the full-screen installer uses when it cannot
// take the terminal over.

#include <string>
#include <vector>

namespace driver {

inline constexpr int kExitInstalled = 0;
inline constexpr int kExitUsage = 2;           // unknown option, missing argument, bad LIST
inline constexpr int kExitControlFile = 3;     // the control file is missing or damaged
inline constexpr int kExitPackage = 4;         // the package archive is missing or damaged
inline constexpr int kExitFileFailed = 5;      // a file cannot be created or written
inline constexpr int kExitUnpackFailed = 6;    // a group cannot be unpacked
inline constexpr int kExitLicenceRefused = 7;  // run without --accept-licence
inline constexpr int kExitKept = 8;            // --uninstall: something recorded was kept
inline constexpr int kExitNoRecord = 9;        // --uninstall: no install record, or a damaged one

enum class CommandMode {
  kInteractive,  // no arguments: the full-screen installer
  kHelp,
  kVersion,
  kUnattended,
  kUsageError,  // error holds the one line that says why
  kCheck,       // --check: checks the control file and the package, installs nothing
  kList,        // --list: the components and the files of each group
  kUninstall,   // --uninstall DIR: removes what the install record of DIR lists
};

// One entry of LIST.
struct ComponentChoice {
  int number = 0;
  bool on = false;
};

struct CommandLine {
  CommandMode mode = CommandMode::kInteractive;
  std::string target;  // host path, as given (--target, or --uninstall's DIR)
  std::string log;     // --log FILE, host path as given; empty for none
  bool accept_licence = false;
  std::vector<ComponentChoice> components;
  std::string error;
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Parses LIST into choices; false with error set when an entry is not a switchable component or
// a component is named twice.
bool ParseComponentList(const std::string& list, std::vector<ComponentChoice>& choices,
                        std::string& error);

// The text of --help: synopsis, options, LIST and the exit codes.
std::string UsageText();
// The line of --version.
std::string VersionText();

}  // namespace driver
