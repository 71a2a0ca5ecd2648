#pragma once
// qpack's command table: every command's words, one-line summary, options, operands, help text
// and entry. To add a command, write its entry function `RunNameCommand` in its family's folder
// under tools/ (declared in that folder's *_command.h or *_commands.h) and add one row to the
// table in tools/qpack/command_table.cpp; help, per-command help, the reading of its command line
// (tools/qpack/command_words.h) and its usage errors come with it. A sub-command (`bin build`)
// is a row of its own, with its family's word in front.
//
// Exit codes, for every command: 0 success, 1 failure (input refused or damaged, a file that
// cannot be read or written), 2 a wrong command line. Results go to out; messages go to err as
// single lines starting with `qpack: ` (tools/qpack/qpack_message.h).

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

inline constexpr int kQpackOk = 0;
inline constexpr int kQpackFailed = 1;
inline constexpr int kQpackUsage = 2;

// words: the command line behind the command's name, read as the row says.
using QpackRunFn = int (*)(const CommandWords& words, std::ostream& out, std::ostream& err);

struct QpackCommand {
  const char* family;   // "" for a command of its own, else the first word ("bin")
  const char* name;     // the command's word ("build"; "scramble" when family is "")
  const char* summary;  // one line for `qpack --help`
  std::span<const QpackOption> options;
  // The operands as the usage line shows them: "MANIFEST OUT.BIN", "[FILE.BIN]" optional,
  // "FILE..." one or more; they say how many the command takes.
  const char* operands;
  // Which operand is the one output file that "-" may stand for (standard output), or -1.
  int output_operand;
  const char* details;  // the rest of `qpack help`, lines ending in "\n" (may be "")
  QpackRunFn run;
};

// Every command, in the order `qpack --help` lists them.
std::span<const QpackCommand> QpackCommands();

// The command's words as typed: "scramble", "bin build".
std::string CommandName(const QpackCommand& command);

// The command's full help: its usage line, then its details.
std::string CommandHelp(const QpackCommand& command);

// The command line behind the program name: "--help", "--version", "help [FAMILY] [NAME]",
// "... --help", or a command with its words. Returns the exit code.
int QpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
