/*
 * Formats and parses numbers held in short strings, and splits file names. SplitFileName does the
 * splitting on views. NameBounds turns its parts into 1-based positions, and StripExtension and
 * BaseName cut the name at those positions.
 */
#include "os/text_utils.h"

#include <string>

namespace os {

ShortString PadText(const ShortString& text, char fill, uint16_t width) {
  ShortString result = text;
  // d counts the fill characters still missing. It is signed, so a text longer than width gives d
  // <= 0 and no loop. The capacity check stops at a full string.
  for (int32_t d = static_cast<int32_t>(width) - static_cast<int32_t>(text.size()); d > 0; --d) {
    if (result.size() == kShortStringCapacity) break;
    result += fill;
  }
  return result;
}

ShortString IntToDec(int32_t value, int32_t width) {
  // The magnitude in 64 bits, so that -2147483648 has one too.
  int64_t magnitude = value;
  const bool negative = magnitude < 0;
  if (negative) magnitude = -magnitude;
  std::string digits;
  // A do-while, so that 0 still yields the digit "0". Digits are put in front, least significant
  // first.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits.insert(digits.begin(), '-');
  // Example: -42 with width 5 gives "-42", then two blanks in front, "  -42".
  if (width > static_cast<int32_t>(digits.size())) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return ShortString(digits);
}

ShortString IntToHex(uint32_t value, int32_t digits) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  ShortString result;
  for (int32_t k = digits - 1; k >= 0; --k) {
    // Digit k takes bits 4k to 4k+3. For example, 0x1A with 4 digits takes k = 3, 2, 1, 0 as 0, 0,
    // 1, a and gives "001a".
    result += kHexDigits[k < 8 ? (value >> (4 * k)) & 0xF : 0];
  }
  return result;
}

int32_t TextToInt(const ShortString& text, int32_t fallback) {
  constexpr uint64_t kDecimalLimit = 2147483647;
  constexpr uint64_t kHexLimit = 0xFFFFFFFF;
  const std::string_view s = text.view();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ')
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  if (i == s.size()) return fallback;  // empty, blanks only, or nothing after the sign or "$"
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fallback;
    }
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // This is checked after every digit, so value never exceeds the limit before the next multiply
    // and stays far inside 64 bits. The decimal limit makes "-2147483648" give fallback, while
    // "-$80000000" gives -2147483648.
    if (value > (hex ? kHexLimit : kDecimalLimit)) return fallback;
  }
  auto result = static_cast<uint32_t>(value);
  // Negation modulo 2^32: "-$FFFFFFFF" gives 0 - 0xFFFFFFFF = 1.
  if (negative) result = 0u - result;
  return static_cast<int32_t>(result);
}

SplitName SplitFileName(std::string_view path) {
  std::size_t directory_end = path.find_last_of(":\\/");
  // Example: C:\APPS\SETUP.EXE has its last "\" at index 7, so directory_end is 8 and the
  // directory part is "C:\APPS\". With no separator, directory_end is 0.
  directory_end = directory_end == std::string_view::npos ? 0 : directory_end + 1;
  const std::size_t dot = path.rfind('.');
  // A dot inside the directory part is no extension: A.B\FILE gives the name FILE and an empty
  // extension.
  const std::size_t extension_start =
      (dot == std::string_view::npos || dot < directory_end) ? path.size() : dot;
  return {path.substr(0, directory_end),
          path.substr(directory_end, extension_start - directory_end),
          path.substr(extension_start)};
}

NameSplit NameBounds(const ShortString& name) {
  const SplitName parts = SplitFileName(name.view());
  const auto directory_end = static_cast<int32_t>(parts.directory.size());
  // The directory's length equals the 1-based position of its last separator. C:\APPS\SETUP.EXE
  // gives 8, and 8 + 5 + 1 = 14 for the extension.
  return {directory_end, directory_end + static_cast<int32_t>(parts.name.size()) + 1};
}

ShortString StripExtension(const ShortString& name) {
  const NameSplit split = NameBounds(name);
  // extension_start - 1 is the length up to the extension, 13 for C:\APPS\SETUP.EXE.
  return ShortString(name.view().substr(0, static_cast<std::size_t>(split.extension_start - 1)));
}

ShortString BaseName(const ShortString& name) {
  const NameSplit split = NameBounds(name);
  const auto start = static_cast<std::size_t>(split.directory_end);
  const auto count = static_cast<std::size_t>(split.extension_start - 1 - split.directory_end);
  return ShortString(name.view().substr(start, count));
}

}  // namespace os
