// The decoder's symbol tables, built by the compiler, against the lookup tables and length
// arrays that BuildDecodeTables fills in the work block: every entry of every code must give
// the same symbol byte and the same consumed length, or the decoder would part from the
// tables its behaviour is defined by.

#include <gtest/gtest.h>

#include "decode/code_tables.h"
#include "decode_harness.h"

namespace decode_test {
namespace {

TEST(SymbolTables, EveryEntryHoldsTheLookupSymbolAndItsLength) {
  DecodeHarness h;
  const decode::DecodeTables& t = h.work->Tables;
  const decode::SymbolTables& s = decode::kSymbolTables;
  struct Pair {
    const char* name;
    const uint16_t* symbols;
    const uint8_t* table;
    const uint8_t* lengths;
    uint32_t entries;
  };
  const Pair pairs[] = {
      {"ShortCodeLow", s.ShortCodeLow, t.ShortCodeLow, t.ShortCodeLowLengths, 256},
      {"ShortCodeHigh", s.ShortCodeHigh, t.ShortCodeHigh, t.ShortCodeHighLengths, 256},
      {"ShortCodeLowAlt", s.ShortCodeLowAlt, t.ShortCodeLowAlt, t.ShortCodeLowAltLengths, 256},
      {"ShortCodeHighAlt", s.ShortCodeHighAlt, t.ShortCodeHighAlt, t.ShortCodeHighAltLengths, 256},
      {"UnaryCode", s.UnaryCode, t.UnaryCode, t.UnaryCodeLengths, 256},
      {"LengthCodeA", s.LengthCodeA, t.LengthCodeA, t.LengthCodeALengths, 4096},
      {"LengthCodeB", s.LengthCodeB, t.LengthCodeB, t.LengthCodeBLengths, 4096},
      {"PlaceCode0", s.PlaceCode0, t.PlaceCode0, t.PlaceCode0Lengths, 4096},
      {"PlaceCode1", s.PlaceCode1, t.PlaceCode1, t.PlaceCode1Lengths, 4096},
      {"PlaceCode2", s.PlaceCode2, t.PlaceCode2, t.PlaceCode2Lengths, 1024},
      {"PlaceCode3", s.PlaceCode3, t.PlaceCode3, t.PlaceCode3Lengths, 1024},
      {"PlaceCode4", s.PlaceCode4, t.PlaceCode4, t.PlaceCode4Lengths, 1024},
  };
  for (const Pair& p : pairs) {
    for (uint32_t i = 0; i < p.entries; ++i) {
      const uint32_t symbol = p.table[i];
      ASSERT_EQ(p.symbols[i] & 0xFF, symbol) << p.name << " entry " << i;
      ASSERT_EQ(p.symbols[i] >> 8, p.lengths[symbol]) << p.name << " entry " << i;
    }
  }
}

// The all-ones index of a place code is symbol 256's code: its entry reads as symbol 0 with
// symbol 0's length, like the lookup table does, not with the 12- or 10-bit length of symbol 256.
TEST(SymbolTables, SymbolTwoHundredFiftySixReadsAsSymbolZero) {
  DecodeHarness h;
  const decode::DecodeTables& t = h.work->Tables;
  const decode::SymbolTables& s = decode::kSymbolTables;
  EXPECT_EQ(s.PlaceCode0[4095], t.PlaceCode0Lengths[0] << 8);
  EXPECT_EQ(s.PlaceCode4[1023], t.PlaceCode4Lengths[0] << 8);
  EXPECT_NE(t.PlaceCode0Lengths[0], t.PlaceCode0Lengths[256]);
}

}  // namespace
}  // namespace decode_test
