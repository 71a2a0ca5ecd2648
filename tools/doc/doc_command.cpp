// qpack doc build.
#include "tools/doc/doc_command.h"

#include <string>
#include <vector>

#include "tools/bin/document_source.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"

namespace tools {

namespace {

constexpr char kDocUsage[] = "usage: qpack doc build SRC OUT";

}  // namespace

int DocBuild(const std::string& source_path, const std::string& output_path, std::ostream& out,
             std::ostream& err) {
  std::string text;
  if (!ReadWholeHostFile(source_path, text, "doc build", err)) return kQpackFailed;
  std::vector<uint8_t> scrambled;
  std::string error;
  if (!MakeDocumentSource(text, scrambled, error)) {
    err << "qpack: " << source_path << ": " << error << "\n";
    return kQpackFailed;
  }
  if (!WriteWholeHostFile(output_path, std::string(scrambled.begin(), scrambled.end()), "doc build",
                          err)) {
    return kQpackFailed;
  }
  out << output_path << ": " << scrambled.size() << " bytes\n";
  return kQpackOk;
}

int RunDocCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 3 && args[0] == "build") return DocBuild(args[1], args[2], out, err);
  err << kDocUsage << "\n";
  return kQpackUsage;
}

}  // namespace tools
