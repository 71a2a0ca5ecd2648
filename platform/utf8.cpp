/*
 * Decodes UTF-8 one character at a time and maps each character to code page 437, noting any that
 * has no equivalent.
 */
#include "platform/utf8.h"

#include <cstdint>

#include "platform/code_page_437.h"

namespace platform {

char32_t NextUtf8(std::string_view text, std::size_t& position) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(position);
  std::size_t extra;
  char32_t c;
  char32_t minimum;
  // For C3 A9, the lead byte gives 1 extra byte and the bits 3; then (3 << 6) | 0x29 makes U+00E9.
  if (lead < 0x80) {
    ++position;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++position;
    return kInvalidCodePoint;
  }
  // position + extra is the index of the last byte, so it must be below the size.
  if (position + extra >= text.size()) {
    ++position;
    return kInvalidCodePoint;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    const uint8_t next = byte(position + i);
    if ((next & 0xC0) != 0x80) {
      ++position;
      return kInvalidCodePoint;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms such as C0 80, which gives 0, below 0x80; it also rejects surrogates
  // and values above U+10FFFF.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++position;
    return kInvalidCodePoint;
  }
  position += extra + 1;
  return c;
}

bool Utf8ToCp437(std::string_view text, std::string& out, char replacement) {
  bool exact = true;
  out.clear();
  std::size_t position = 0;
  while (position < text.size()) {
    const char32_t c = NextUtf8(text, position);
    const int byte = c == kInvalidCodePoint ? -1 : Cp437FromUnicode(c);
    if (byte < 0) {
      out += replacement;
      exact = false;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return exact;
}

}  // namespace platform
