/*
 * Reads a command's words against its row. Options are matched by name, with a value given as
 * `--name=value` or as the next word, and every other word is an operand. The operand pattern text
 * is then turned into a minimum and maximum count, and the operands are counted against them. The
 * first problem found comes back as message text, which is empty when there is none.
 */
#include "tools/qpack/command_words.h"

#include <algorithm>

#include "os/shown_text.h"

namespace tools {
namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kRepeated = "...";

std::string Quoted(std::string_view word) {
  return "'" + os::ShownText(word, os::TextCode::kUtf8) + "'";
}

// A lone "-" is an operand, so it can stand for standard output.
bool LooksLikeOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-';
}

}  // namespace

bool CommandWords::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& option) { return option.first == name; });
}

// For an option that takes a value, "" here means it was not given, since ReadCommandWords never
// stores an empty value.
std::string CommandWords::Value(std::string_view name) const {
  for (const auto& [given, value] : options)
    if (given == name) return value;
  return "";
}

OperandShape ShapeOfOperands(std::string_view operands) {
  OperandShape shape;
  std::size_t at = 0;
  while (at < operands.size()) {
    const std::size_t end = std::min(operands.find(' ', at), operands.size());
    std::string_view word = operands.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    const bool optional = word.front() == '[';
    // Strips the brackets: "[CONTROL]" becomes "CONTROL".
    if (optional) word = word.substr(1, word.size() - 2);
    const bool repeated = word.size() > kRepeated.size() && word.ends_with(kRepeated);
    if (repeated) word.remove_suffix(kRepeated.size());
    shape.names.emplace_back(word);
    if (!optional) ++shape.min;
    // Once a repeated word sets max to -1 it stays there. "IN.BIN [CONTROL]" gives min 1 with two
    // names; "ARCHIVE FILE|DIR..." gives min 2 and no maximum.
    shape.max = repeated || shape.max < 0 ? -1 : shape.max + 1;
  }
  return shape;
}

std::string ReadCommandWords(const std::vector<std::string>& args,
                             std::span<const QpackOption> options, std::string_view operands,
                             CommandWords& words) {
  words = {};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_ended || !LooksLikeOption(word)) {
      words.operands.push_back(word);
      continue;
    }
    if (word == kEndOfOptions) {
      options_ended = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const QpackOption& o) { return name == o.name; });
    if (option == options.end()) return "unknown option " + Quoted(word);
    if (words.Has(name)) return name + " is given twice";
    std::string value;
    if (option->value == nullptr) {
      if (equals != std::string::npos) return name + " takes no value";
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken even when it begins with "-". An option with a value that comes
      // last, or is given as "--level=", ends with an empty value and the error below.
      value = args[++i];
    }
    if (option->value != nullptr && value.empty()) {
      return name + " needs a value (" + option->value + ")";
    }
    words.options.emplace_back(name, value);
  }
  const OperandShape shape = ShapeOfOperands(operands);
  const int given = static_cast<int>(words.operands.size());
  if (given < shape.min) {
    std::string missing;
    for (int k = given; k < shape.min; ++k)
      missing += (missing.empty() ? "" : " ") + shape.names[static_cast<std::size_t>(k)];
    return "missing " + missing;
  }
  if (shape.max >= 0 && given > shape.max) {
    return "unexpected operand " + Quoted(words.operands[static_cast<std::size_t>(shape.max)]);
  }
  return "";
}

}  // namespace tools
