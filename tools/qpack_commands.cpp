/*
 * Holds the table of qpack commands and routes a command line to one of them. Each row carries a
 * name, a one-line summary, the usage text and the function that runs it. QpackMain checks the
 * first word in a fixed order: a help word alone, then "help COMMAND", then a command name. Before
 * running a command, it scans the remaining words for a help word. The table is a constexpr array,
 * so FindQpackCommand returns pointers that stay valid for the whole run.
 */
#include "tools/qpack_commands.h"

#include <array>

#include "tools/qpack_add.h"
#include "tools/qpack_archive.h"
#include "tools/qpack_bin.h"

namespace tools {
namespace {

// Row order is the order PrintOverview lists the commands in. When two rows shared a name,
// FindQpackCommand would return the first.
constexpr std::array kCommands = {
    QpackCommand{"scramble", "scramble or descramble a whole file with the installer's keystream",
                 "usage: qpack scramble IN OUT\n"
                 "  XORs every byte of IN with the installer's keystream and writes OUT.\n"
                 "  The same operation scrambles and descrambles; IN and OUT may be the same.\n",
                 RunScrambleCommand},
    QpackCommand{
        "hlp", "build, dump and inspect control files (.HLP)",
        "usage: qpack hlp build SRC OUT.HLP\n"
        "       qpack hlp dump IN.HLP\n"
        "       qpack hlp sections IN.HLP\n"
        "  build     SRC is UTF-8 text whose first line reads exactly \"2.11-00-INST\";\n"
        "            every character becomes its code page 437 byte (box drawing and the\n"
        "            markup glyphs included), lines end in CR LF, the result is\n"
        "            scrambled into OUT.HLP.\n"
        "  dump      descrambles IN.HLP and prints it as UTF-8: CR LF as a line end,\n"
        "            TAB as TAB, every other byte as its glyph (so build gives it back).\n"
        "  sections  lists the section headers {Name} in file order with the offset of\n"
        "            each; a header that an earlier one of the same name hides is marked.\n",
        RunHlpCommand},
    QpackCommand{"bin", "build, list, verify and extract package archives (.BIN)",
                 "usage: qpack bin build [--level store|fast|normal|best] MANIFEST OUT.BIN\n"
                 "       qpack bin list IN.BIN\n"
                 "       qpack bin verify IN.BIN\n"
                 "       qpack bin extract IN.BIN DIR\n"
                 "  build packs every file at the manifest's level (normal unless a level line\n"
                 "  says otherwise); --level takes the place of the manifest's package-wide\n"
                 "  level, a group's own level line still wins.\n",
                 RunBinCommand},
    QpackCommand{"doc", "build a scrambled documentation source",
                 "usage: qpack doc build SRC OUT\n", RunDocCommand},
    QpackCommand{"a", "write one inner archive from files, packed at a level",
                 "usage: qpack a [--level store|fast|normal|best] [--solid] ARCHIVE FILE...\n"
                 "  Each FILE becomes one entry named by its base name, packed at the level\n"
                 "  (normal unless --level says otherwise); an entry that packing does not make\n"
                 "  smaller is stored. --solid makes the entries one solid stream (every entry\n"
                 "  is then packed, and empty ones come first). ARCHIVE is replaced when it\n"
                 "  exists.\n",
                 QpackAdd},
    QpackCommand{"l", "list the entries of one inner archive", "usage: qpack l ARCHIVE\n",
                 QpackList},
    QpackCommand{"x", "extract one inner archive with the installer's engine",
                 "usage: qpack x ARCHIVE DESTDIR [MASK]\n", QpackExtract},
    QpackCommand{"t", "test one inner archive (decode every entry, check its CRC)",
                 "usage: qpack t ARCHIVE\n", QpackTest},
};

void PrintOverview(std::ostream& out) {
  out << "usage: qpack COMMAND [ARGS...]\n"
         "       qpack help COMMAND | qpack COMMAND --help\n"
         "The package author's tool for Quorvane Install.\n\n"
         "commands:\n";
  for (const QpackCommand& command : kCommands) {
    std::string name = command.name;
    // Pads the name to a ten-column field so the summaries line up; "bin" becomes "bin" plus seven
    // spaces. A name longer than ten would be cut.
    name.resize(10, ' ');
    out << "  " << name << command.summary << "\n";
  }
}

bool IsHelpWord(std::string_view word) {
  // Only these exact words count; "--HELP" or "-help" are passed through to the command.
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
  // "qpack", "qpack -h", "qpack --help" and a bare "qpack help" all print the overview to out and
  // succeed. No arguments at all is a usage error instead.
  if (IsHelpWord(first) || (first == "help" && args.size() == 1)) {
    PrintOverview(out);
    return kQpackOk;
  }
  if (first == "help") {
    const QpackCommand* command = FindQpackCommand(args[1]);
    // Any third word after "help" is reported as an unknown command, naming args[1] even when that
    // word is a known command.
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
  // The command sees its arguments without its own name, so args[0] of rest is its first operand.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // A help word anywhere after the command name prints that command's usage and runs nothing. For
  // example, "qpack a -h x" shows the usage of a rather than packing a file named -h.
  for (const std::string& word : rest) {
    if (IsHelpWord(word)) {
      out << command->usage;
      return kQpackOk;
    }
  }
  return command->run(rest, out, err);
}

}  // namespace tools
