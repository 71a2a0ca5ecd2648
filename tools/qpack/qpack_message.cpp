#include "tools/qpack/qpack_message.h"

#include "os/shown_text.h"

namespace tools {
namespace {

constexpr std::string_view kProgram = "qpack: ";

}  // namespace

std::ostream& StartQpackMessage(std::ostream& err, std::string_view command,
                                std::string_view file) {
  err << kProgram;
  if (!command.empty()) err << command << ": ";
  if (!file.empty()) err << FileText(file) << ": ";
  return err;
}

std::string FileText(std::string_view path) {
  return "'" + os::ShownText(path, os::TextCode::kUtf8) + "'";
}

void QpackMessage(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text) {
  StartQpackMessage(err, command, file);
  err << text << "\n";
}

void QpackWarning(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text) {
  StartQpackMessage(err, command, file);
  err << "warning: " << text << "\n";
}

void QpackUsageError(std::ostream& err, std::string_view command, std::string_view text) {
  StartQpackMessage(err, command, "");
  if (command.empty()) {
    err << text << " (try 'qpack --help')\n";
  } else {
    err << text << " (try 'qpack help " << command << "')\n";
  }
}

}  // namespace tools
