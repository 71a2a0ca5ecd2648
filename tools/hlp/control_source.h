#pragma once
// Control files (.HLP) for qpack: the conversion between an author's UTF-8 source and the
// installer's code page 437 bytes, and the section listing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The control-file bytes (not yet scrambled) for a UTF-8 source. Every character becomes its
// code page 437 byte; TAB, the other C0 controls and DEL stay as they are; a line end (LF or
// CR LF) becomes CR LF, a lone CR stays a CR. The first line must read exactly "2.11-00-INST".
// (Documentation sources follow the same rules with any first line: version_line false.)
// On failure returns false and sets error to "LINE:COLUMN: what" or "1: what" (1-based, columns
// in characters).
bool HlpSourceToControl(std::string_view source, std::string& control, std::string& error,
                        bool version_line = true);

// The UTF-8 text for control-file bytes (descrambled): CR LF as "\n", TAB as TAB, NUL as NUL,
// every other byte as its code page 437 glyph. HlpSourceToControl gives the bytes back.
std::string ControlToHlpSource(std::string_view control);

struct HlpSection {
  int32_t offset;     // of the "{"
  std::string name;   // code page 437 bytes, between the braces
  int32_t hidden_by;  // offset of an earlier header with the same name, else -1
};

// Every "{Name}" in the bytes, in file order: a name of 1 to 253 bytes, none of them a brace or
// a control byte. hidden_by compares names as the installer's search does (ASCII letters in
// either case).
std::vector<HlpSection> ListHlpSections(std::string_view control);

}  // namespace tools
