#pragma once
// Documentation sources: the scrambled text files that the installer turns into .DOC files.
// qpack writes them from UTF-8 text by the control file's rules (tools/hlp/control_source.h: every
// character becomes its code page 437 byte, line ends become CR LF) with any first line, and
// scrambles the whole file with the keystream the installer descrambles.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The scrambled documentation source for a UTF-8 text. Returns false with "LINE:COLUMN: what"
// in error when the text holds malformed UTF-8 or a character code page 437 lacks.
bool MakeDocumentSource(const std::string& utf8, std::vector<uint8_t>& scrambled,
                        std::string& error);

}  // namespace tools
