/*
 * Converts UTF-8 documentation text to code page 437 bytes with no version line, then reseeds the
 * scrambler and scrambles the whole result from its first byte.
 */
#include "tools/bin/document_source.h"

#include "decode/scrambler.h"
#include "tools/hlp/control_source.h"

namespace tools {

bool MakeDocumentSource(const std::string& utf8, std::vector<uint8_t>& scrambled,
                        std::string& error) {
  std::string cp437;
  if (!HlpSourceToControl(utf8, cp437, error, /*version_line=*/false)) return false;
  scrambled.assign(cp437.begin(), cp437.end());
  decode::ScramblerSeed();
  decode::ScramblerApply(scrambled.data(), static_cast<int32_t>(scrambled.size()));
  return true;
}

}  // namespace tools
