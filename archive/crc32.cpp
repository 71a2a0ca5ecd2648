#include "archive/crc32.h"

#include <array>
#include <cstddef>

#include "archive/byte_order.h"

namespace archive {

namespace {

// Crc32Table (row 0): entry i is i shifted right eight times, XOR-ed with the polynomial after
// each shift that drops a 1 bit. Rows 1-7 carry row 0 on by one more zero byte each, so that
// eight bytes are taken per step, still one table lookup per byte (slicing by eight). Built at
// compile time, so every run finds the tables ready.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeCrc32Tables() {
  Crc32Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? (c >> 1) ^ kCrc32Polynomial : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (std::size_t row = 1; row < t.size(); ++row) {
      t[row][i] = (t[row - 1][i] >> 8) ^ t[0][t[row - 1][i] & 0xFF];
    }
  }
  return t;
}

constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();
static_assert(kCrc32Tables[0][1] == 0x77073096 && kCrc32Tables[0][128] == kCrc32Polynomial);

}  // namespace

uint32_t Crc32Update(uint32_t reg, const uint8_t* bytes, int32_t count) {
  const auto& t = kCrc32Tables;
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint32_t low = reg ^ LoadLe32(bytes + i);
    uint32_t high = LoadLe32(bytes + i + 4);
    reg = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; i < count; ++i)
    reg = t[0][(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

}  // namespace archive
