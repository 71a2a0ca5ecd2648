#pragma once
// ShortString: the text type that names, paths, tokens and texts travel in between the
// subsystems. It holds a length byte and at most 255 single-byte (code page 437) characters;
// anything that would make it longer is cut at 255, never an error.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

inline constexpr std::size_t kShortStringCapacity = 255;

struct ShortString {
  uint8_t length = 0;
  std::array<char, kShortStringCapacity> chars{};

  ShortString() = default;
  // Takes at most the first 255 characters of text.
  ShortString(std::string_view text) { Append(text); }  // NOLINT: implicit on purpose
  ShortString(const char* text) : ShortString(std::string_view(text)) {}

  std::string_view view() const { return {chars.data(), length}; }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  // 0-based, like every index in C++; where the installer counts positions from 1 (NameBounds),
  // position p is [p - 1].
  char operator[](std::size_t index) const { return chars[index]; }
  char& operator[](std::size_t index) { return chars[index]; }

  // Appends what fits; the rest is cut.
  ShortString& Append(std::string_view text) {
    std::size_t room = kShortStringCapacity - length;
    std::size_t n = std::min(room, text.size());
    std::copy_n(text.data(), n, chars.data() + length);
    length = static_cast<uint8_t>(length + n);
    return *this;
  }
  ShortString& Append(char c) { return Append(std::string_view(&c, 1)); }
  ShortString& operator+=(std::string_view text) { return Append(text); }
  ShortString& operator+=(char c) { return Append(c); }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const char* b) {
    return a.view() == std::string_view(b);
  }
};

inline ShortString operator+(ShortString a, std::string_view b) {
  return a.Append(b);
}

}  // namespace os
