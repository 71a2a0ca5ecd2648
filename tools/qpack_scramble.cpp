// qpack scramble IN OUT: the installer's keystream over a whole file.
#include <cstdint>
#include <limits>

#include "decode/scrambler.h"
#include "tools/qpack_commands.h"
#include "tools/qpack_files.h"

namespace tools {

// Returns kQpackUsage for a wrong operand count and kQpackFailed for read, size or write failures.
// OUT is written only after the whole of IN is in memory, so IN and OUT may be one path.
int RunScrambleCommand(const std::vector<std::string>& args, std::ostream& /*out*/,
                       std::ostream& err) {
  if (args.size() != 2) {
    err << "qpack: scramble: expected IN OUT (try 'qpack help scramble')\n";
    return kQpackUsage;
  }
  std::string bytes;
  if (!ReadWholeHostFile(args[0], bytes, "scramble", err)) return kQpackFailed;
  // ScramblerApply takes an int32_t count, so anything above INT32_MAX bytes is refused before the
  // cast.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    err << "qpack: scramble: '" << args[0] << "' is larger than the installer can load\n";
    return kQpackFailed;
  }
  // The keystream is seeded, then run over the whole buffer in a single call.
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(bytes.data()),
                         static_cast<int32_t>(bytes.size()));
  return WriteWholeHostFile(args[1], bytes, "scramble", err) ? kQpackOk : kQpackFailed;
}

}  // namespace tools
