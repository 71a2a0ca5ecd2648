/*
 * Holds the table of qpack's commands and dispatches a command line through it. QpackMain handles
 * overview help, --version and the `help` words itself. It then finds the row from one word, or
 * from two when the first is a family word, and prints that row's help if a help word comes before
 * "--". Otherwise it reads the remaining words with ReadCommandWords against the row's options and
 * operands and runs the row's entry, through RunToStandardOutput when the output operand is the
 * standard-output word. The overview, family help and per-command help are all generated from the
 * same rows.
 */
#include "tools/qpack/command_table.h"

#include <array>

#include "platform/project_version.h"
#include "tools/archive/add_command.h"
#include "tools/archive/archive_commands.h"
#include "tools/bin/bin_commands.h"
#include "tools/doc/doc_command.h"
#include "tools/hlp/hlp_command.h"
#include "tools/preview/preview_command.h"
#include "tools/qpack/fatal_report.h"
#include "tools/qpack/qpack_message.h"
#include "tools/qpack/standard_output.h"
#include "tools/scramble/scramble_command.h"
#include "tools/sfx/sfx_command.h"

namespace tools {
namespace {

// For rows that take no options; any word that looks like an option is then refused as unknown.
constexpr std::array<QpackOption, 0> kNoOptions{};
constexpr std::array kLevelOption = {QpackOption{"--level", "store|fast|normal|best"}};
// A null value marks an option that takes no value, so "--solid=x" is refused while "--level"
// needs one.
constexpr std::array kAddOptions = {QpackOption{"--level", "store|fast|normal|best"},
                                    QpackOption{"--solid", nullptr}};
constexpr std::array kNoCheckOption = {QpackOption{"--no-check", nullptr}};
// Two of the preview's options take a value (a screen name, an output file) and two are flags.
constexpr std::array kPreviewOptions = {
    QpackOption{"--screen", "NAME"}, QpackOption{"--html", "FILE"}, QpackOption{"--list", nullptr},
    QpackOption{"--plain", nullptr}};
constexpr std::array kSfxOptions = {QpackOption{"--stub", "FILE"}};

// Shared by "bin verify" and "bin check", which run the same entry, so both show the same help.
constexpr char kVerifyDetails[] =
    "  Decodes every entry and checks every checksum; given the control file (a\n"
    "  source or a built .HLP), also warns of each group that no toggle of its path\n"
    "  form switches. A group of component 6 is always warned of: its switch is field\n"
    "  6's low number.\n";

// Help lists rows in this order. Lookup is a linear scan on family and name, so of two rows with
// the same family and name only the first could be reached.
constexpr std::array kCommands = {
    QpackCommand{"", "scramble",
                 "scramble or descramble a whole file with the installer's keystream", kNoOptions,
                 "IN OUT", 1,
                 "  XORs every byte of IN with the installer's keystream and writes OUT (- for\n"
                 "  standard output). The same operation scrambles and descrambles; IN and OUT\n"
                 "  may be the same.\n",
                 RunScrambleCommand},
    QpackCommand{"hlp", "build", "build a control file (.HLP) from its UTF-8 source",
                 kNoCheckOption, "SRC OUT.HLP", 1,
                 "  SRC is UTF-8 text whose first line reads exactly \"2.11-00-INST\"; every\n"
                 "  character becomes its code page 437 byte (box drawing and the markup glyphs\n"
                 "  included), lines end in CR LF, the result is scrambled into OUT.HLP (- for\n"
                 "  standard output). The check of 'qpack hlp check' runs first: its warnings are\n"
                 "  printed, and an error writes nothing (--no-check: no check).\n",
                 RunHlpBuildCommand},
    QpackCommand{"hlp", "check", "say what in a control file would break or smear a screen",
                 kNoOptions, "SRC|IN.HLP", -1,
                 "  Reads a control file (a source, or a built .HLP) as the installer does and\n"
                 "  prints what would break a screen (error) or smear it (warning), one per line\n"
                 "  as FILE:LINE: error|warning: TEXT; exit 1 when there is an error.\n",
                 RunHlpCheckCommand},
    QpackCommand{"hlp", "dump", "print a control file (.HLP) as its UTF-8 source", kNoOptions,
                 "IN.HLP", -1,
                 "  Descrambles IN.HLP and prints it as UTF-8: CR LF as a line end, TAB as TAB,\n"
                 "  every other byte as its glyph (so 'qpack hlp build' gives it back).\n",
                 RunHlpDumpCommand},
    QpackCommand{"hlp", "sections", "list the section headers of a control file (.HLP)", kNoOptions,
                 "IN.HLP", -1,
                 "  Lists the section headers {Name} in file order with the offset of each; a\n"
                 "  header that an earlier one of the same name hides is marked.\n",
                 RunHlpSectionsCommand},
    QpackCommand{"bin", "build", "build a package archive (.BIN) from a manifest", kLevelOption,
                 "MANIFEST OUT.BIN", 1,
                 "  Packs every file at the manifest's level (normal unless a level line says\n"
                 "  otherwise); --level takes the place of the manifest's package-wide level, a\n"
                 "  group's own level line still wins. OUT.BIN may be - (standard output).\n",
                 RunBinBuildCommand},
    QpackCommand{"bin", "list", "list the groups, codes and entries of a package archive",
                 kNoOptions, "IN.BIN", -1, "", RunBinListCommand},
    QpackCommand{"bin", "verify", "decode every entry of a package archive, check every checksum",
                 kNoOptions, "IN.BIN [CONTROL]", -1, kVerifyDetails, RunBinVerifyCommand},
    QpackCommand{"bin", "check", "the same as 'qpack bin verify'", kNoOptions, "IN.BIN [CONTROL]",
                 -1, kVerifyDetails, RunBinVerifyCommand},
    QpackCommand{"bin", "extract", "install every group of a package archive, without a screen",
                 kNoOptions, "IN.BIN DIR", -1,
                 "  Installs every group into DIR (created as needed) as the installer does, the\n"
                 "  documentation written out as .DOC files.\n",
                 RunBinExtractCommand},
    QpackCommand{"doc", "build", "build a scrambled documentation source", kNoOptions, "SRC OUT", 1,
                 "  SRC is UTF-8 text; OUT (- for standard output) is the source the installer\n"
                 "  writes out as a .DOC file.\n",
                 RunDocBuildCommand},
    QpackCommand{
        "", "preview", "show every screen of a package as the installer draws it", kPreviewOptions,
        "FILE.HLP [FILE.BIN]", -1,
        "  Runs the installer's own screens with this control file (built, or its source) and\n"
        "  package on a screen in memory, with scripted keys and without writing any file, and\n"
        "  shows every screen an installation can show, each under its name: the banner and\n"
        "  logo, the licence, the path form (as it opens, with every toggle switched, with the\n"
        "  directory being typed), the help window of every field, every message box\n"
        "  (start-up, NoBin, BadBin, NoPth, InCan, the abort question, CrErr, WrErr,\n"
        "  UnpErr, DoX, Done, F1 in a box) and the run window at its start, half-way and\n"
        "  at its end. Without FILE.BIN the run screens show a small built-in package.\n"
        "  Screens that this control file or package cannot show are named on standard\n"
        "  error with the reason.\n"
        "  --screen NAME  only that screen (an unknown NAME lists the names)\n"
        "  --html FILE    write one self-contained HTML page (every screen, or NAME)\n"
        "                 instead of showing the screens on the terminal\n"
        "  --list         the names of the screens and what each shows, one per line\n"
        "  --plain        the characters only, without colours\n",
        RunPreviewCommand},
    QpackCommand{
        "", "sfx", "make a one-file installer: qinstall with its control file and package inside",
        kSfxOptions, "CONTROL.HLP PACKAGE.BIN OUTPUT", -1,
        "  Writes OUTPUT, one executable: a copy of the static qinstall (the one beside\n"
        "  qpack, or FILE) with CONTROL.HLP and PACKAGE.BIN appended and a trailer that\n"
        "  gives their offsets, lengths and SHA-256 digests. Started, OUTPUT needs nothing\n"
        "  beside it; it checks every digest before it writes anything and refuses a file\n"
        "  cut short or changed (exit code 4). OUTPUT --check checks it, OUTPUT --list\n"
        "  lists its components and files. The control file and the package are checked\n"
        "  as the installer loads them; a stub that carries a package already is refused,\n"
        "  a dynamically linked one warned of. OUTPUT gets mode 0755 less the umask.\n",
        RunSfxCommand},
    QpackCommand{"", "a", "write one inner archive from files and folders, packed at a level",
                 kAddOptions, "ARCHIVE FILE|DIR...", 0,
                 "  Each FILE becomes one entry named by its base name (a Unix entry with its\n"
                 "  mode when the name is no 8.3 name or the file can be executed); each DIR\n"
                 "  every regular file below it, as Unix entries with their paths and modes.\n"
                 "  Entries are packed at the level\n"
                 "  (normal unless --level says otherwise); an entry that packing does not make\n"
                 "  smaller is stored. --solid makes the entries one solid stream (every entry\n"
                 "  is then packed, and empty ones come last). ARCHIVE is replaced when it\n"
                 "  exists; - writes it to standard output.\n",
                 RunAddCommand},
    QpackCommand{"", "l", "list the entries of one inner archive", kNoOptions, "ARCHIVE", -1, "",
                 RunListCommand},
    QpackCommand{"", "x", "extract one inner archive with the installer's engine", kNoOptions,
                 "ARCHIVE DESTDIR [MASK]", -1, "", RunExtractCommand},
    QpackCommand{"", "t", "test one inner archive (decode every entry, check its CRC)", kNoOptions,
                 "ARCHIVE", -1, "", RunTestCommand},
};

constexpr std::string_view kVersionWord = "--version";
constexpr std::string_view kHelpCommand = "help";
// Command names are padded to this width in the overview: "scramble" gets six spaces so the
// summaries line up, and a name of 14 or more characters gets a single space.
constexpr std::size_t kNameColumns = 14;

// These words are also looked for among a command's own words, up to the "--" that ends options.
bool IsHelpWord(std::string_view word) {
  return word == "--help" || word == "-h";
}

bool IsFamily(std::string_view word) {
  for (const QpackCommand& command : kCommands)
    if (word == command.family) return !word.empty();
  return false;
}

// The row of family's command name, or nullptr.
const QpackCommand* FindCommand(std::string_view family, std::string_view name) {
  // With family "" only stand-alone rows match, so "build" on its own finds nothing and must
  // follow its family word.
  for (const QpackCommand& command : kCommands) {
    if (family == command.family && name == command.name) return &command;
  }
  return nullptr;
}

// "build, list, verify, check or extract": the command words of family.
std::string FamilyWords(std::string_view family) {
  std::vector<std::string> words;
  for (const QpackCommand& command : kCommands)
    if (family == command.family) words.emplace_back(command.name);
  std::string text;
  // Joins with ", " and a final " or ": the hlp family gives "build, check, dump or sections", and
  // a single word stands alone.
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

void PrintOverview(std::ostream& out) {
  out << "usage: qpack COMMAND [ARGS...]\n"
         "       qpack help COMMAND | qpack COMMAND --help\n"
         "       qpack --version\n"
         "The package author's tool for Quorvane Install. Options may stand anywhere among\n"
         "the operands; -- ends them.\n\n"
         "commands:\n";
  // Rows print in table order, family commands under their two-word names.
  for (const QpackCommand& command : kCommands) {
    std::string name = CommandName(command);
    name.resize(std::max(name.size() + 1, kNameColumns), ' ');
    out << "  " << name << command.summary << "\n";
  }
}

void PrintFamilyHelp(std::ostream& out, std::string_view family) {
  for (const QpackCommand& command : kCommands)
    if (family == command.family) out << CommandHelp(command);
}

std::string UsageLine(const QpackCommand& command) {
  std::string line = "usage: qpack " + CommandName(command);
  // Each option appears in brackets with its value word when it takes one: "usage: qpack bin build
  // [--level store|fast|normal|best] MANIFEST OUT.BIN".
  for (const QpackOption& option : command.options) {
    line += std::string(" [") + option.name;
    if (option.value != nullptr) line += std::string(" ") + option.value;
    line += "]";
  }
  return line + " " + command.operands + "\n";
}

// Only called with "help" as args[0] and at least one more word, so args[1] exists.
int Help(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string wanted = args[1];
  const QpackCommand* command = nullptr;
  // "help bin" prints every bin row's help and "help bin build" that one row's help; four or more
  // words leave command null.
  if (IsFamily(args[1])) {
    if (args.size() == 2) {
      PrintFamilyHelp(out, args[1]);
      return kQpackOk;
    }
    wanted += " " + args[2];
    if (args.size() == 3) command = FindCommand(args[1], args[2]);
  } else if (args.size() == 2) {
    command = FindCommand("", args[1]);
  }
  // The message quotes what was looked up, such as "bin frob" or the lone word, and the exit code
  // is the usage code.
  if (command == nullptr) {
    QpackMessage(err, kHelpCommand, "",
                 "unknown command " + FileText(wanted) + " (try 'qpack --help')");
    return kQpackUsage;
  }
  out << CommandHelp(*command);
  return kQpackOk;
}

}  // namespace

std::span<const QpackCommand> QpackCommands() {
  return kCommands;
}

std::string CommandName(const QpackCommand& command) {
  return *command.family == '\0' ? command.name : std::string(command.family) + " " + command.name;
}

// Usage line first, then the row's details, which may be empty so that the help is the usage line
// alone.
std::string CommandHelp(const QpackCommand& command) {
  return UsageLine(command) + command.details;
}

int QpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // An empty command line is a usage error, not the overview.
  if (args.empty()) {
    QpackMessage(err, "", "", "no command given (try 'qpack --help')");
    return kQpackUsage;
  }
  const std::string& first = args[0];
  // "--help" or "-h" as the first word, or "help" on its own, prints the overview; "help" followed
  // by more words goes to Help below.
  if (IsHelpWord(first) || (first == kHelpCommand && args.size() == 1)) {
    PrintOverview(out);
    return kQpackOk;
  }
  if (first == kVersionWord) {
    // "--version" must be the only word: "qpack --version x" is a usage error.
    if (args.size() > 1) {
      QpackMessage(err, "", "", "--version takes no arguments");
      return kQpackUsage;
    }
    out << "qpack (Quorvane Install) " << platform::kProjectVersion << "\n";
    return kQpackOk;
  }
  if (first == kHelpCommand) return Help(args, out, err);
  std::size_t rest_at = 1;
  const QpackCommand* command = nullptr;
  if (IsFamily(first)) {
    // A family word alone is a usage error that lists the family's words, while a family word
    // followed by a help word prints the help of every row in that family.
    if (args.size() < 2 || IsHelpWord(args[1])) {
      if (args.size() >= 2) {
        PrintFamilyHelp(out, first);
        return kQpackOk;
      }
      QpackUsageError(err, first, "expected " + FamilyWords(first));
      return kQpackUsage;
    }
    // The second word picks the row; an unknown word is named, along with the words the family
    // does have.
    command = FindCommand(first, args[1]);
    if (command == nullptr) {
      QpackUsageError(err, first,
                      "unknown command " + FileText(args[1]) + ": expected " + FamilyWords(first));
      return kQpackUsage;
    }
    // The command's own words start after both the family word and the command word.
    rest_at = 2;
  } else {
    command = FindCommand("", first);
    if (command == nullptr) {
      QpackMessage(err, "", "", "unknown command " + FileText(first) + " (try 'qpack --help')");
      return kQpackUsage;
    }
  }
  const std::string name = CommandName(*command);
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(rest_at),
                                      args.end());
  // A help word anywhere before "--" prints the command's help even when the other words are
  // wrong, as in "qpack bin build x --help"; after "--" it would be an operand.
  for (const std::string& word : rest) {
    if (word == "--") break;
    if (IsHelpWord(word)) {
      out << CommandHelp(*command);
      return kQpackOk;
    }
  }
  CommandWords words;
  // Empty text means the words fit the row; any other text is the first problem found, reported as
  // a usage error under the command's name.
  const std::string wrong = ReadCommandWords(rest, command->options, command->operands, words);
  if (!wrong.empty()) {
    QpackUsageError(err, name, wrong);
    return kQpackUsage;
  }
  // Commands that read a file name it in their own scope.
  const FatalScope fatal(name, "");
  // The operand at this index always exists here: ReadCommandWords has already required every
  // operand up to the minimum, and each row with an output operand names a required one there ("IN
  // OUT" has index 1, "ARCHIVE FILE|DIR..." index 0).
  if (command->output_operand >= 0 &&
      words.operands[static_cast<std::size_t>(command->output_operand)] == kStandardOutputWord) {
    return RunToStandardOutput(*command, words, out, err);
  }
  // Otherwise the row's entry runs with the words as read, and its return value becomes the exit
  // code.
  return command->run(words, out, err);
}

}  // namespace tools
