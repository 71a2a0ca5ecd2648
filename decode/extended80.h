#pragma once
// An 80-bit extended floating-point value in the x87 unit's memory form: the 64-bit significand
// with its explicit integer bit, then the sign bit and the 15-bit biased exponent, 10 bytes
// little-endian. The scrambler's constants and its accumulator are written down in this form.

#include <array>
#include <cstdint>

namespace decode {

struct Extended80 {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;

  friend constexpr bool operator==(const Extended80&, const Extended80&) = default;
};

inline constexpr int kExtended80Bytes = 10;
inline constexpr int kExtendedExponentBias = 0x3FFF;
inline constexpr uint16_t kExtendedExponentMask = 0x7FFF;
inline constexpr uint16_t kExtendedSignBit = 0x8000;

constexpr std::array<uint8_t, kExtended80Bytes> Extended80Bytes(Extended80 value) {
  std::array<uint8_t, kExtended80Bytes> bytes{};
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(value.significand >> (8 * i));
  bytes[8] = static_cast<uint8_t>(value.sign_exponent);
  bytes[9] = static_cast<uint8_t>(value.sign_exponent >> 8);
  return bytes;
}

constexpr Extended80 Extended80FromBytes(const std::array<uint8_t, kExtended80Bytes>& bytes) {
  Extended80 value;
  for (int i = 0; i < 8; ++i)
    value.significand |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  value.sign_exponent = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  return value;
}

}  // namespace decode
