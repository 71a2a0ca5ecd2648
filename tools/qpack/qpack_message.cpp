/*
 * Builds qpack's standard-error lines from one prefix made by MessageStart: "qpack: ", then the
 * command and the quoted file when given, each followed by ": ". The printing functions add the
 * text and a line end; QpackMessageLine returns the line without one.
 */
#include "tools/qpack/qpack_message.h"

#include "os/shown_text.h"

namespace tools {
namespace {

constexpr std::string_view kProgram = "qpack: ";

// "qpack: COMMAND: 'FILE': ", the start of every line.
std::string MessageStart(std::string_view command, std::string_view file) {
  std::string start(kProgram);
  if (!command.empty()) start.append(command).append(": ");
  // A file name passes through ShownPath, so its control bytes become escapes before it is quoted.
  if (!file.empty()) start.append(FileText(file)).append(": ");
  return start;
}

}  // namespace

std::ostream& StartQpackMessage(std::ostream& err, std::string_view command,
                                std::string_view file) {
  return err << MessageStart(command, file);
}

std::string QpackMessageLine(std::string_view command, std::string_view file,
                             std::string_view text) {
  return MessageStart(command, file).append(text);
}

std::string FileText(std::string_view path) {
  return "'" + ShownPath(path) + "'";
}

std::string ShownPath(std::string_view path) {
  return os::ShownText(path, os::TextCode::kUtf8);
}

void QpackMessage(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text) {
  StartQpackMessage(err, command, file);
  err << text << "\n";
}

void QpackWarning(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text) {
  StartQpackMessage(err, command, file);
  // The warning mark comes after the file and before the text.
  err << "warning: " << text << "\n";
}

void QpackUsageError(std::ostream& err, std::string_view command, std::string_view text) {
  StartQpackMessage(err, command, "");
  // With no command there is no command help to name, so the hint points at the general help.
  if (command.empty()) {
    err << text << " (try 'qpack --help')\n";
  } else {
    err << text << " (try 'qpack help " << command << "')\n";
  }
}

}  // namespace tools
