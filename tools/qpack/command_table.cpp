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
#include "tools/scramble/scramble_command.h"
#include "tools/sfx/sfx_command.h"

namespace tools {
namespace {

constexpr std::array kCommands = {
    QpackCommand{"scramble", "scramble or descramble a whole file with the installer's keystream",
                 "usage: qpack scramble IN OUT\n"
                 "  XORs every byte of IN with the installer's keystream and writes OUT.\n"
                 "  The same operation scrambles and descrambles; IN and OUT may be the same.\n",
                 RunScrambleCommand},
    QpackCommand{
        "hlp", "build, check, dump and inspect control files (.HLP)",
        "usage: qpack hlp build [--no-check] SRC OUT.HLP\n"
        "       qpack hlp check SRC|IN.HLP\n"
        "       qpack hlp dump IN.HLP\n"
        "       qpack hlp sections IN.HLP\n"
        "  build     SRC is UTF-8 text whose first line reads exactly \"2.11-00-INST\";\n"
        "            every character becomes its code page 437 byte (box drawing and the\n"
        "            markup glyphs included), lines end in CR LF, the result is\n"
        "            scrambled into OUT.HLP. The check below runs first: its warnings\n"
        "            are printed, and an error writes nothing (--no-check: no check).\n"
        "  check     reads a control file (a source, or a built .HLP) as the installer\n"
        "            does and prints what would break a screen (error) or smear it\n"
        "            (warning), one per line as FILE:LINE: error|warning: TEXT;\n"
        "            exit 1 when there is an error.\n"
        "  dump      descrambles IN.HLP and prints it as UTF-8: CR LF as a line end,\n"
        "            TAB as TAB, every other byte as its glyph (so build gives it back).\n"
        "  sections  lists the section headers {Name} in file order with the offset of\n"
        "            each; a header that an earlier one of the same name hides is marked.\n",
        RunHlpCommand},
    QpackCommand{"bin", "build, list, verify and extract package archives (.BIN)",
                 "usage: qpack bin build [--level store|fast|normal|best] MANIFEST OUT.BIN\n"
                 "       qpack bin list IN.BIN\n"
                 "       qpack bin verify IN.BIN [CONTROL]   (or: bin check)\n"
                 "       qpack bin extract IN.BIN DIR\n"
                 "  verify    decodes every entry and checks every checksum; given the control\n"
                 "            file (a source or a built .HLP), also warns of each group that no\n"
                 "            toggle of its path form switches. A group of component 6 is\n"
                 "            always warned of: its switch is field 6's low number.\n"
                 "  build     packs every file at the manifest's level (normal unless a level\n"
                 "            line says otherwise); --level takes the place of the manifest's\n"
                 "            package-wide level, a group's own level line still wins.\n",
                 RunBinCommand},
    QpackCommand{"doc", "build a scrambled documentation source",
                 "usage: qpack doc build SRC OUT\n", RunDocCommand},
    QpackCommand{
        "preview", "show every screen of a package as the installer draws it",
        "usage: qpack preview FILE.HLP [FILE.BIN] [--screen NAME] [--html FILE] [--list] "
        "[--plain]\n"
        "  Runs the installer's own screens with this control file and package on a screen\n"
        "  in memory, with scripted keys and without writing any file, and shows every\n"
        "  screen an installation can show, each under its name: the banner and logo, the\n"
        "  licence, the path form (as it opens, with every toggle switched, with the\n"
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
        "sfx", "make a one-file installer: qinstall with its control file and package inside",
        "usage: qpack sfx [--stub FILE] CONTROL.HLP PACKAGE.BIN OUTPUT\n"
        "  Writes OUTPUT, one executable: a copy of the static qinstall (the one beside\n"
        "  qpack, or FILE) with CONTROL.HLP and PACKAGE.BIN appended and a trailer that\n"
        "  gives their offsets, lengths and SHA-256 digests. Started, OUTPUT needs nothing\n"
        "  beside it; it checks every digest before it writes anything and refuses a file\n"
        "  cut short or changed (exit code 4). OUTPUT --check checks it, OUTPUT --list\n"
        "  lists its components and files. The control file and the package are checked\n"
        "  as the installer loads them; a stub that carries a package already is refused,\n"
        "  a dynamically linked one warned of. OUTPUT gets mode 0755 less the umask.\n",
        RunSfxCommand},
    QpackCommand{"a", "write one inner archive from files and folders, packed at a level",
                 "usage: qpack a [--level store|fast|normal|best] [--solid] ARCHIVE FILE|DIR...\n"
                 "  Each FILE becomes one entry named by its base name (a Unix entry with its\n"
                 "  mode when the name is no 8.3 name or the file can be executed); each DIR\n"
                 "  every regular file below it, as Unix entries with their paths and modes.\n"
                 "  Entries are packed at the level\n"
                 "  (normal unless --level says otherwise); an entry that packing does not make\n"
                 "  smaller is stored. --solid makes the entries one solid stream (every entry\n"
                 "  is then packed, and empty ones come last). ARCHIVE is replaced when it\n"
                 "  exists. A name with more than one dot is refused: the installer's mask *.*\n"
                 "  would pass it over.\n",
                 RunAddCommand},
    QpackCommand{"l", "list the entries of one inner archive", "usage: qpack l ARCHIVE\n",
                 RunListCommand},
    QpackCommand{"x", "extract one inner archive with the installer's engine",
                 "usage: qpack x ARCHIVE DESTDIR [MASK]\n", RunExtractCommand},
    QpackCommand{"t", "test one inner archive (decode every entry, check its CRC)",
                 "usage: qpack t ARCHIVE\n", RunTestCommand},
};

void PrintOverview(std::ostream& out) {
  out << "usage: qpack COMMAND [ARGS...]\n"
         "       qpack help COMMAND | qpack COMMAND --help\n"
         "       qpack --version\n"
         "The package author's tool for Quorvane Install.\n\n"
         "commands:\n";
  for (const QpackCommand& command : kCommands) {
    std::string name = command.name;
    name.resize(10, ' ');
    out << "  " << name << command.summary << "\n";
  }
}

constexpr std::string_view kVersionWord = "--version";

bool IsHelpWord(std::string_view word) {
  return word == "--help" || word == "-h";
}

}  // namespace

std::span<const QpackCommand> QpackCommands() {
  return kCommands;
}

const QpackCommand* FindQpackCommand(std::string_view name) {
  for (const QpackCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int QpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "qpack: no command given (try 'qpack --help')\n";
    return kQpackUsage;
  }
  const std::string& first = args[0];
  if (IsHelpWord(first) || (first == "help" && args.size() == 1)) {
    PrintOverview(out);
    return kQpackOk;
  }
  if (first == kVersionWord) {
    if (args.size() > 1) {
      err << "qpack: --version takes no arguments\n";
      return kQpackUsage;
    }
    out << "qpack (Quorvane Install) " << platform::kProjectVersion << "\n";
    return kQpackOk;
  }
  if (first == "help") {
    const QpackCommand* command = FindQpackCommand(args[1]);
    if (command == nullptr || args.size() > 2) {
      err << "qpack: help: unknown command '" << args[1] << "' (try 'qpack --help')\n";
      return kQpackUsage;
    }
    out << command->usage;
    return kQpackOk;
  }
  const QpackCommand* command = FindQpackCommand(first);
  if (command == nullptr) {
    err << "qpack: unknown command '" << first << "' (try 'qpack --help')\n";
    return kQpackUsage;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const std::string& word : rest) {
    if (IsHelpWord(word)) {
      out << command->usage;
      return kQpackOk;
    }
  }
  // Commands that read a file name it in their own scope.
  const FatalScope fatal(command->name, "");
  return command->run(rest, out, err);
}

}  // namespace tools
