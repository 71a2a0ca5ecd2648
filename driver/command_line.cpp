/*
 * Turns qinstall's argument list into one CommandLine. ParseCommandLine walks the arguments once
 * and stops at the first mode switch (--help, --version, --check, --list) or the first usage
 * error; it hands each --components value to ParseComponentList. A flag per value option catches
 * repeats, and after the walk the set of options given decides the mode. Every failure is built by
 * UsageError, so an error result carries only its mode and message, not the fields filled before
 * it.
 */
#include "driver/command_line.h"

#include <string_view>

#include "platform/project_version.h"

namespace driver {

namespace {

// The components the path form switches: field 6 is the target directory, component 0 is
// always installed.
bool IsSwitchable(int number) {
  return (number >= 1 && number <= 5) || number == 7;
}

// A separate argument that cannot be a directory given after --target: an option, or "-" and
// other names that begin like one (the form --target=-x takes them as written).
bool IsOptionLike(const std::string& value) {
  return value.starts_with("-");
}

// Starts from a fresh CommandLine, so target, log, components and accept_licence are all at their
// defaults in an error result.
CommandLine UsageError(std::string error) {
  CommandLine line;
  line.mode = CommandMode::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

bool ParseComponentList(const std::string& list, std::vector<ComponentChoice>& choices,
                        std::string& error) {
  // Cleared first, so the vector holds only this list; on failure it keeps the entries accepted
  // before the bad one.
  choices.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // The item runs to the next comma or to the end; an empty item, from "2,,3" or a trailing
    // comma, reaches the size check below empty and fails there.
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::string_view digits = item;
    ComponentChoice choice;
    choice.on = true;
    // The sign is optional and defaults to on: "+4" and "4" both give component 4 on, "-4" gives
    // it off.
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      choice.on = digits[0] == '+';
      digits.remove_prefix(1);
    }
    // Exactly one character must remain; a non-digit such as 'x' gives a number far outside 1 to 7
    // and is refused like "0", "6" or "12".
    if (digits.size() != 1 || !IsSwitchable(digits[0] - '0')) {
      error = "--components: \"" + item +
              "\" is not a component that can be switched (1 to 5 or 7, with - before it "
              "to switch it off)";
      return false;
    }
    choice.number = digits[0] - '0';
    // Duplicates are judged by number alone, so "2,-2" fails as well as "2,2"; with six switchable
    // numbers the linear scan stays short.
    for (const ComponentChoice& earlier : choices) {
      if (earlier.number == choice.number) {
        error = "--components: component " + std::to_string(choice.number) + " is named twice";
        return false;
      }
    }
    choices.push_back(choice);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // No arguments at all keeps the default mode, the full-screen installer.
  if (args.empty()) return line;
  bool target_given = false;
  bool components_given = false;
  bool uninstall_given = false;
  bool log_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // These four modes win where they are met: later arguments, even faulty ones, are never looked
    // at, while an error in an earlier argument has already returned.
    if (arg == "--help") {
      line.mode = CommandMode::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.mode = CommandMode::kVersion;
      return line;
    }
    if (arg == "--check" || arg == "--list") {
      line.mode = arg == "--check" ? CommandMode::kCheck : CommandMode::kList;
      return line;
    }
    if (arg == "--accept-licence") {
      line.accept_licence = true;
      continue;
    }
    // An option with a value takes it from the next argument or after "=".
    std::string name = arg;
    std::string value;
    bool has_value = false;
    // Only an argument that begins with '-' is split, at its first '=': "--target=a=b" gives the
    // value "a=b", and a bare "x=y" stays whole and is reported as an unexpected argument.
    if (const std::size_t equals = arg.find('='); equals != std::string::npos && arg[0] == '-') {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    if (name != "--target" && name != "--components" && name != "--uninstall" && name != "--log") {
      // A mode switch with a value attached, such as "--help=x", also ends here as an unknown
      // option, since only the four value options are matched by name.
      if (arg.empty() || arg[0] != '-') return UsageError("unexpected argument \"" + arg + "\"");
      return UsageError("unknown option \"" + arg + "\"");
    }
    // The checks below apply only to a value taken from the next argument; after '=' the value is
    // kept as written, so "--target=-x" sets target to "-x".
    if (!has_value) {
      if (i + 1 == args.size()) return UsageError(name + " needs a value");
      value = args[++i];
      // An option where the value belongs means the value was left out: taken as the value,
      // "--target --accept-licence" would install into ./--accept-licence without accepting.
      if ((name == "--target" || name == "--uninstall" || name == "--log") && IsOptionLike(value)) {
        return UsageError(name + " needs a " + (name == "--log" ? "file" : "directory") +
                          ", and \"" + value + "\" looks like an option (for a " +
                          (name == "--log" ? "file" : "directory") + " of that name, write ./" +
                          value + ")");
      }
      // A LIST is refused only for a leading "--", because a single '-' starts a valid entry:
      // "--components -3" switches component 3 off.
      if (name == "--components" && value.starts_with("--")) {
        return UsageError("--components needs a list, and \"" + value + "\" is an option");
      }
    }
    if (name == "--log") {
      if (log_given) return UsageError("--log is given twice");
      // An empty value, from "--log=" or an empty next argument, passes the checks above and is
      // refused here, per option.
      if (value.empty()) return UsageError("--log needs a file");
      log_given = true;
      line.log = value;
    } else if (name == "--uninstall") {
      if (uninstall_given) return UsageError("--uninstall is given twice");
      if (value.empty()) return UsageError("--uninstall needs a directory");
      uninstall_given = true;
      // --uninstall fills the same target field as --target; the pair is refused after the loop,
      // so no result carries one overwritten by the other.
      line.target = value;
    } else if (name == "--target") {
      if (target_given) return UsageError("--target is given twice");
      if (value.empty()) return UsageError("--target needs a directory");
      target_given = true;
      line.target = value;
    } else {
      if (components_given) return UsageError("--components is given twice");
      if (value.empty()) return UsageError("--components needs a list");
      components_given = true;
      std::string error;
      // The first bad entry ends the parse, its message passed up unchanged.
      if (!ParseComponentList(value, line.components, error)) return UsageError(error);
    }
  }
  // --log may go with --uninstall; any installing option with it is an error, in whatever order
  // they came.
  if (uninstall_given) {
    if (target_given || components_given || line.accept_licence)
      return UsageError("--uninstall takes no --target, --components or --accept-licence");
    line.mode = CommandMode::kUninstall;
    return line;
  }
  // --log alone: the full-screen installer, logging.
  if (log_given && !target_given && !components_given && !line.accept_licence) return line;
  // From here the run is unattended: --accept-licence or --components without --target is an
  // error, while --target without --accept-licence still gives kUnattended, with accept_licence
  // false.
  if (!target_given) return UsageError("--target is missing");
  line.mode = CommandMode::kUnattended;
  return line;
}

// The exit codes in this text are written out as numbers, not taken from the kExit constants, so a
// change to one must be made to the other by hand.
std::string UsageText() {
  return "usage: qinstall                     the full-screen installer (needs a terminal)\n"
         "       qinstall --target DIR --accept-licence [--components LIST]\n"
         "                                    installs without a terminal\n"
         "       qinstall --target DIR        prints the licence and installs nothing\n"
         "       qinstall --uninstall DIR     removes what the installation into DIR put there\n"
         "       qinstall --check             checks the package, installs nothing\n"
         "       qinstall --list              lists the components and the files\n"
         "       qinstall --help | --version\n"
         "\n"
         "Installs the package inside qinstall (a one-file installer made by qpack sfx) or\n"
         "beside it (qinstall.HLP and qinstall.BIN) into DIR, a host path, created as\n"
         "needed; nothing is written anywhere else. A group goes in whole or not at all: a\n"
         "group that fails leaves the files it would replace as they were. Without\n"
         "--components, the components are those the form starts with. LIST is a\n"
         "comma-separated list of component numbers (1 to 5, 7): N or +N switches\n"
         "component N on, -N switches it off; e.g. --components 2,-3. Component 0 is\n"
         "always installed.\n"
         "\n"
         "Every installation lists what it put in place in DIR/.quorvane-install; --uninstall\n"
         "removes the files listed there whose contents are unchanged and the folders it made\n"
         "that are then empty, and keeps (and lists) every other. --log FILE (any mode but\n"
         "--help) writes one line per decision and per file into FILE, replacing it.\n"
         "\n"
         "Exit codes of an installation without a terminal:\n"
         "  0  installed\n"
         "  2  usage: an unknown option, a missing value, a bad LIST\n"
         "  3  the control file (qinstall.HLP) is missing or damaged\n"
         "  4  the package archive (qinstall.BIN) is missing or damaged, or the one-file\n"
         "     installer is cut short or changed (nothing is written then)\n"
         "  5  a file cannot be created or written (a read-only target, a full disk)\n"
         "  6  a group cannot be unpacked (the package is damaged)\n"
         "  7  the licence was not accepted (no --accept-licence)\n"
         "  8  --uninstall: something recorded was kept (changed, a link, a folder not empty)\n"
         "  9  --uninstall: DIR holds no install record, or a damaged one (nothing removed)\n"
         "  100-103, 203, 216  fatal runtime errors, as in the full-screen installer\n";
}

std::string VersionText() {
  return "qinstall (Quorvane Install) " + std::string(platform::kProjectVersion) + "\n";
}

}  // namespace driver
