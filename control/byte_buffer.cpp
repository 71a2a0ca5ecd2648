/*
 * Linear search helpers over raw byte buffers, plus small string conversions. FindText and
 * FindTextNoCase share one template that differs only in whether bytes are folded with
 * platform::FoldAscii before comparing.
 */
#include "control/byte_buffer.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace control {
namespace {

// Tries every start from 0 to length - n and compares up to n bytes at each, so the first match
// wins. For example, buffer "xAbc" with pattern "ab" and case ignored gives 1.
template <bool kIgnoreCase>
int32_t Find(const uint8_t* buffer, int32_t length, const os::ShortString& pattern) {
  const auto n = static_cast<int32_t>(pattern.size());
  // The n > length check also covers a zero or negative length, so the loop never reads past the
  // buffer.
  if (n == 0 || n > length) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(pattern.chars.data());
  for (int32_t start = 0; start + n <= length; ++start) {
    int32_t i = 0;
    if constexpr (kIgnoreCase) {
      while (i < n && platform::FoldAscii(buffer[start + i]) == platform::FoldAscii(p[i]))
        ++i;
    } else {
      while (i < n && buffer[start + i] == p[i])
        ++i;
    }
    if (i == n) return start;
  }
  return -1;
}

}  // namespace

int32_t FindTextNoCase(const uint8_t* buffer, int32_t length, const os::ShortString& pattern) {
  return Find<true>(buffer, length, pattern);
}

int32_t FindText(const uint8_t* buffer, int32_t length, const os::ShortString& pattern) {
  return Find<false>(buffer, length, pattern);
}

int32_t FindByte(const uint8_t* buffer, int32_t count, uint8_t value) {
  if (count <= 0) return -1;
  const void* found = std::memchr(buffer, value, static_cast<std::size_t>(count));
  // The returned offset is memchr's hit pointer minus buffer.
  return found == nullptr ? -1 : static_cast<int32_t>(static_cast<const uint8_t*>(found) - buffer);
}

os::ShortString UpperCopy(const os::ShortString& text) {
  os::ShortString result = text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = platform::FoldAscii(result[i]);
  }
  return result;
}

// The terminating NUL lands at index size(), so destination must hold one byte more than the text.
void ToNulText(const os::ShortString& text, char* destination) {
  std::memcpy(destination, text.chars.data(), text.size());
  destination[text.size()] = '\0';
}

}  // namespace control
