// qpack scramble IN OUT: the installer's keystream over a whole file.
#include "tools/scramble/scramble_command.h"

#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"

namespace tools {

int RunScrambleCommand(const std::vector<std::string>& args, std::ostream& /*out*/,
                       std::ostream& err) {
  if (args.size() != 2) {
    err << "qpack: scramble: expected IN OUT (try 'qpack help scramble')\n";
    return kQpackUsage;
  }
  std::string bytes;
  if (!ReadWholeHostFile(args[0], bytes, "scramble", err)) return kQpackFailed;
  if (!ScrambleHostBytes(bytes, args[0], "scramble", err)) return kQpackFailed;
  return WriteWholeHostFile(args[1], bytes, "scramble", err) ? kQpackOk : kQpackFailed;
}

}  // namespace tools
