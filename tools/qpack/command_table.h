#pragma once
// qpack's command table: every command's name, one-line summary, usage text and entry. To add
// a command, write its entry function `RunNameCommand` in its family's folder under tools/
// (declared in that folder's *_command.h or *_commands.h) and add one row to the table in
// tools/qpack/command_table.cpp; help, per-command help and usage errors come with it.
//
// Exit codes, for every command: 0 success, 1 failure (input refused or damaged, a file that
// cannot be read or written), 2 a wrong command line. Results go to out; messages go to err as
// single lines starting with "qpack: ".

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

inline constexpr int kQpackOk = 0;
inline constexpr int kQpackFailed = 1;
inline constexpr int kQpackUsage = 2;

// args: the words behind the command's name.
using QpackRunFn = int (*)(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err);

struct QpackCommand {
  const char* name;     // the first word on the command line
  const char* summary;  // one line for `qpack --help`
  const char* usage;    // the full help of `qpack help NAME`, lines ending in "\n"
  QpackRunFn run;
};

// Every command, in the order `qpack --help` lists them.
std::span<const QpackCommand> QpackCommands();

// The command called name, or nullptr.
const QpackCommand* FindQpackCommand(std::string_view name);

// The whole command line behind the program name: "--help", "--version", "help [NAME]",
// "NAME --help", or a command with its arguments. Returns the exit code.
int QpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
