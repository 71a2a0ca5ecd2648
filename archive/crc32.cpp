#include "archive/crc32.h"

#include <array>
#include <cstddef>

#include "archive/byte_order.h"

namespace archive {

namespace {

// Crc32Table (row 0): entry i is i shifted right eight times, XOR-ed with the polynomial after
// each shift that drops a 1 bit. Each further row carries the row before it on by one more zero
// byte, so that sixteen bytes are taken per step, still one table lookup per byte (slicing by
// sixteen). Built at compile time, so every run finds the tables ready.
constexpr int32_t kStepBytes = 16;
using Crc32Tables = std::array<std::array<uint32_t, 256>, kStepBytes>;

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

// One step of sixteen bytes. Every lookup of a step waits for the register of the step before,
// so a single register runs at the speed of that chain, not of the lookups.
inline uint32_t Step(uint32_t reg, const uint8_t* p) {
  const auto& t = kCrc32Tables;
  const uint32_t a = reg ^ LoadLe32(p);
  const uint32_t b = LoadLe32(p + 4);
  const uint32_t c = LoadLe32(p + 8);
  const uint32_t d = LoadLe32(p + 12);
  return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
         t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
         t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
         t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
}

// Long runs go in blocks of two lanes of kLaneBytes, each with a register of its own, so that two
// chains run side by side. The register is linear in its start and the bytes: running it over a
// lane equals running it over as many zero bytes, XOR-ed with the register that the same lane
// gives from 0. So the second lane starts from 0, and the first lane's register is carried past
// the second lane by kPastLaneTables (one lookup per register byte) and XOR-ed in.
constexpr int32_t kLaneBytes = 512;
static_assert(kLaneBytes % kStepBytes == 0);
using PastLaneTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr PastLaneTables MakePastLaneTables() {
  // Where each single register bit ends up after kLaneBytes zero bytes.
  std::array<uint32_t, 32> bit_after{};
  for (int bit = 0; bit < 32; ++bit) {
    uint32_t reg = uint32_t{1} << bit;
    for (int32_t n = 0; n < kLaneBytes; ++n)
      reg = kCrc32Tables[0][reg & 0xFF] ^ (reg >> 8);
    bit_after[bit] = reg;
  }
  PastLaneTables t{};
  for (std::size_t byte = 0; byte < t.size(); ++byte) {
    for (uint32_t value = 0; value < 256; ++value) {
      uint32_t reg = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if ((value >> bit) & 1) reg ^= bit_after[8 * byte + bit];
      }
      t[byte][value] = reg;
    }
  }
  return t;
}

constexpr PastLaneTables kPastLaneTables = MakePastLaneTables();

inline uint32_t PastLane(uint32_t reg) {
  const auto& t = kPastLaneTables;
  return t[0][reg & 0xFF] ^ t[1][(reg >> 8) & 0xFF] ^ t[2][(reg >> 16) & 0xFF] ^ t[3][reg >> 24];
}

}  // namespace

uint32_t Crc32Update(uint32_t reg, const uint8_t* bytes, int32_t count) {
  int32_t i = 0;
  for (; count - i >= 2 * kLaneBytes; i += 2 * kLaneBytes) {
    const uint8_t* first_lane = bytes + i;
    const uint8_t* second_lane = first_lane + kLaneBytes;
    uint32_t first = reg;
    uint32_t second = 0;
    for (int32_t j = 0; j < kLaneBytes; j += kStepBytes) {
      first = Step(first, first_lane + j);
      second = Step(second, second_lane + j);
    }
    reg = PastLane(first) ^ second;
  }
  for (; count - i >= kStepBytes; i += kStepBytes)
    reg = Step(reg, bytes + i);
  for (; i < count; ++i)
    reg = kCrc32Tables[0][(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

}  // namespace archive
