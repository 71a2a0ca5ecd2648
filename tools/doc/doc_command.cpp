// qpack doc build.
#include "tools/doc/doc_command.h"

#include <string>
#include <vector>

#include "tools/bin/document_source.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

// Reads the source text whole, turns it into bytes with MakeDocumentSource and writes them to
// output_path. Each failing step returns kQpackFailed: the read and write helpers are handed err
// and the command name, and a conversion error is reported here with the source path. On success
// out gets the shown output path and the byte count.
int DocBuild(const std::string& source_path, const std::string& output_path, std::ostream& out,
             std::ostream& err) {
  std::string text;
  if (!ReadWholeHostFile(source_path, text, "doc build", err)) return kQpackFailed;
  std::vector<uint8_t> scrambled;
  std::string error;
  if (!MakeDocumentSource(text, scrambled, error)) {
    QpackMessage(err, "doc build", source_path, error);
    return kQpackFailed;
  }
  if (!WriteWholeHostFile(output_path, std::string(scrambled.begin(), scrambled.end()), "doc build",
                          err)) {
    return kQpackFailed;
  }
  out << ShownPath(output_path) << ": " << scrambled.size() << " bytes\n";
  return kQpackOk;
}

// Operands 0 and 1 are indexed without a check, so the command table's row must always supply at
// least two.
int RunDocBuildCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  return DocBuild(words.operands[0], words.operands[1], out, err);
}

}  // namespace tools
