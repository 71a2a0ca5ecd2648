#pragma once
// One reading of every qpack command line, driven by the command's row of the table: options
// anywhere among the operands (as tar and git read them), `--name VALUE` or `--name=VALUE`,
// `--` ends the options (every word after it is an operand, "-x" too), and a lone `-` is an
// operand (standard output where the command writes one file).

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

struct QpackOption {
  const char* name;   // "--level"
  const char* value;  // what its value is, for the usage line ("store|fast|normal|best"); nullptr
                      // for a switch that takes none
};

// A command line as read: the operands in order, and the options given with their values.
struct CommandWords {
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a switch)

  bool Has(std::string_view name) const;
  // The option's value, or "" when it is not given.
  std::string Value(std::string_view name) const;
};

// How many operands an operand text ("ARCHIVE DESTDIR [MASK]", "ARCHIVE FILE...") allows:
// at least min, at most max (-1: no limit); names holds each one's word, brackets and dots off.
struct OperandShape {
  int min = 0;
  int max = 0;
  std::vector<std::string> names;
};
OperandShape ShapeOfOperands(std::string_view operands);

// Reads args by the options and operands given. Returns "" or what is wrong with the command
// line ("unknown option '--x'", "--level needs a value", "missing OUT.BIN", "unexpected
// operand 'X'").
std::string ReadCommandWords(const std::vector<std::string>& args,
                             std::span<const QpackOption> options, std::string_view operands,
                             CommandWords& words);

}  // namespace tools
