// The static codes: canonical code assignment, the explicit codes' distinguishing prefixes,
// and that every lookup table resolves every code of its code.

#include <gtest/gtest.h>

#include <string>

#include "decode/code_tables.h"
#include "decode_harness.h"

namespace decode_test {
namespace {

using decode::CodeId;

// Turns a code word into its bit string. The low 4 bits give the length and the code sits
// left-aligned from bit 15, so 0xA003 reads "101".
std::string Bits(uint16_t word) {
  std::string s;
  for (uint32_t i = 0; i < (word & 15u); ++i)
    s += (word >> (15 - i)) & 1 ? '1' : '0';
  return s;
}

// Canonical order: each next code is the previous one plus 1, shifted left when the length grows.
// From "01", 01 + 1 = 10 becomes "100", and 100 + 1 = 101 becomes "1010".
TEST(CodeTables, CanonicalCodesFollowTheCountVector) {
  decode::BuildCodeLists();
  const uint16_t* a = decode::CodeList(CodeId::LengthCodeA);
  EXPECT_EQ(Bits(a[0]), "00");
  EXPECT_EQ(Bits(a[1]), "01");
  EXPECT_EQ(Bits(a[2]), "100");
  EXPECT_EQ(Bits(a[3]), "1010");
  EXPECT_EQ(Bits(a[4]), "1011");
  EXPECT_EQ(Bits(a[32]), "111100100000");
  EXPECT_EQ(Bits(a[255]), "111111111111");
  // A zero word ends each list; the symbol loop in the lookup test stops on it.
  EXPECT_EQ(a[256], 0);
  for (CodeId code : {CodeId::PlaceCode0, CodeId::PlaceCode1, CodeId::PlaceCode2,
                      CodeId::PlaceCode3, CodeId::PlaceCode4}) {
    // Symbol 256 is the last code of each place code, so it must be all ones at its length.
    const std::string last = Bits(decode::CodeList(code)[256]);
    EXPECT_EQ(last, std::string(last.size(), '1')) << static_cast<int>(code);
    EXPECT_EQ(decode::CodeList(code)[257], 0);
  }
}

// Every symbol's code, looked up with any bits after it, yields that symbol (low 8 bits) and
// its length.
TEST(CodeTables, EveryCodeResolvesInOneLookup) {
  DecodeHarness h;
  const decode::DecodeTables& t = h.work->Tables;
  struct Table {
    CodeId code;
    const uint8_t* table;
    const uint8_t* lengths;
    uint32_t width;
  };
  const Table tables[] = {
      {CodeId::ShortCodeLow, t.ShortCodeLow, t.ShortCodeLowLengths, 8},
      {CodeId::ShortCodeHigh, t.ShortCodeHigh, t.ShortCodeHighLengths, 8},
      {CodeId::ShortCodeLowAlt, t.ShortCodeLowAlt, t.ShortCodeLowAltLengths, 8},
      {CodeId::ShortCodeHighAlt, t.ShortCodeHighAlt, t.ShortCodeHighAltLengths, 8},
      {CodeId::UnaryCode, t.UnaryCode, t.UnaryCodeLengths, 8},
      {CodeId::LengthCodeA, t.LengthCodeA, t.LengthCodeALengths, 12},
      {CodeId::LengthCodeB, t.LengthCodeB, t.LengthCodeBLengths, 12},
      {CodeId::PlaceCode0, t.PlaceCode0, t.PlaceCode0Lengths, 12},
      {CodeId::PlaceCode1, t.PlaceCode1, t.PlaceCode1Lengths, 12},
      {CodeId::PlaceCode2, t.PlaceCode2, t.PlaceCode2Lengths, 10},
      {CodeId::PlaceCode3, t.PlaceCode3, t.PlaceCode3Lengths, 10},
      {CodeId::PlaceCode4, t.PlaceCode4, t.PlaceCode4Lengths, 10},
  };
  // Each test starts from a harness whose tables BuildDecodeTables has filled.
  for (const Table& table : tables) {
    const uint16_t* list = decode::CodeList(table.code);
    uint32_t covered = 0;
    for (uint32_t s = 0; list[s] != 0; ++s) {
      const uint32_t length = list[s] & 15;
      // The code's bits, taken at the table's width, give the first index it owns. Every index
      // that begins with those bits must give back the symbol.
      const uint32_t first = list[s] >> (16 - table.width);
      // A code of length 3 in an 8-bit table owns 2^(8-3) = 32 consecutive entries.
      for (uint32_t i = 0; i < (1u << (table.width - length)); ++i) {
        // Entries are bytes, so symbol 256 is stored as 0.
        ASSERT_EQ(table.table[first + i], s & 0xFF) << static_cast<int>(table.code) << " " << s;
      }
      ASSERT_EQ(table.lengths[s], length);
      covered += 1u << (table.width - length);
    }
    // The owned ranges must add up to exactly the table size. Any other total means the codes
    // leave some index unresolved.
    EXPECT_EQ(covered, 1u << table.width) << static_cast<int>(table.code);
  }
}

// The prefix 1011 is symbol 1 of ShortCodeLow, symbol 3 of ShortCodeHigh, and symbol 14 of
// both variants.
TEST(CodeTables, ShortCodeVariantsSplitOnePrefix) {
  DecodeHarness h;
  const decode::DecodeTables& t = h.work->Tables;
  // 1011 followed by zero bits, as an 8-bit index. The plain variants match only its first three
  // bits, while the Alt variants use all four.
  const uint32_t index = 0b10110000;
  EXPECT_EQ(t.ShortCodeLow[index], 1);
  EXPECT_EQ(t.ShortCodeLowLengths[1], 3);
  EXPECT_EQ(t.ShortCodeHigh[index], 3);
  EXPECT_EQ(t.ShortCodeHighLengths[3], 3);
  EXPECT_EQ(t.ShortCodeLowAlt[index], 14);
  EXPECT_EQ(t.ShortCodeHighAlt[index], 14);
  EXPECT_EQ(t.ShortCodeLowAltLengths[14], 4);
}

}  // namespace
}  // namespace decode_test
