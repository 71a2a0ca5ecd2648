#pragma once
// Letter case as the installer knows it: ASCII letters only. Names, section names, masks and
// typed paths compare a to z equal to A to Z; every other byte (code page 437 letters above
// 0x7F included) compares exactly.

#include <cstdint>

namespace platform {

// c with a to z replaced by A to Z; every other byte as it is.
constexpr uint8_t FoldAscii(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
constexpr char FoldAscii(char c) {
  return static_cast<char>(FoldAscii(static_cast<uint8_t>(c)));
}

}  // namespace platform
