#pragma once
// Reading UTF-8, the encoding of host file names and of qpack's text sources, back into code
// page 437, the installer's own single-byte character set. (Writing UTF-8 is in
// platform/code_page_437.h: AppendUtf8 and Cp437ToUtf8.)

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the character that starts at text[position] and advances position past it. A byte
// sequence that is not well-formed UTF-8 (overlong, surrogate, cut short, above U+10FFFF) gives
// kInvalidCodePoint and advances by one byte. REQUIRES: position < text.size().
char32_t NextUtf8(std::string_view text, std::size_t& position);

// UTF-8 to code page 437. A character without an equivalent (or a malformed sequence) becomes
// replacement; returns false when that happened at least once.
bool Utf8ToCp437(std::string_view text, std::string& out, char replacement = '?');

}  // namespace platform
