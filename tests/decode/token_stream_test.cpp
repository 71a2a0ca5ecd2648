// Hand-built streams, one per token kind that real archives rarely show. Each stream starts a
// fresh (non-solid) entry: ShortLenAvg 0 (ShortCodeLow), LongLenAvg 0 (direct length form),
// LongDistPlaceAvg 0 (PlaceCode0), LiteralWeight = MatchWeight = 128 (flag 1 = literal,
// 01 = long match, 00 = short family), FarDistance 8193, an all-zero ring.

#include <gtest/gtest.h>

#include <string>

#include "decode/token_decoders.h"
#include "decode_harness.h"
#include "token_assembler.h"

namespace decode_test {
namespace {

using decode::CodeId;

std::string AsText(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Short-family fields.
void ShortSymbol(StreamBuilder& b, CodeId code, uint32_t symbol) {
  b.PutSymbol(code, symbol);
}
constexpr uint32_t kRepeat = 9;
constexpr uint32_t kRecentFirst = 10;
constexpr uint32_t kFar = 14;

Token Literal(const std::string& flags, uint8_t value) {
  return {flags, [value](StreamBuilder& b) { b.Literal(value); }};
}

// A short match of length symbol + 2 (ShortCodeLow) at a distance of 1 to 256.
Token ShortMatch(uint32_t symbol, uint32_t distance) {
  return {"00", [=](StreamBuilder& b) {
            ShortSymbol(b, CodeId::ShortCodeLow, symbol);  // length = symbol + 2
            b.ShortDistance(distance);                     // place in ShortDistOrder
          }};
}

Token Repeat() {
  return {"00", [](StreamBuilder& b) { ShortSymbol(b, CodeId::ShortCodeLow, kRepeat); }};
}
// After two repeats in a row: a single 1 bit repeats again.
Token RepeatBit() {
  return {"00", [](StreamBuilder& b) { b.Put(1, 1); }};
}

// A long match while LongLenAvg is below 64 (direct form) and LongDistPlaceAvg at most 1791
// (PlaceCode0): length symbol n in 16 bits, the distance's high part as a place, 7 low bits.
Token LongMatch(const std::string& flags, uint32_t n, uint32_t distance) {
  return {flags, [=](StreamBuilder& b) {
            b.Put(n, 16);                                           // direct form, n < 256
            b.LongDistanceHigh(CodeId::PlaceCode0, distance >> 7);  // distance bits 7-14
            b.Put(distance & 0x7F, 7);                              // distance bits 0-6
          }};
}

TEST(TokenStream, RepeatAndDoubleRepeat) {
  const std::vector<Token> tokens = {
      Literal("1", 'a'),
      Literal("1", 'b'),
      ShortMatch(0, 2),  // "ab": length 2, distance 2
      Repeat(),          // "ab", RepeatCount 1
      Repeat(),          // "ab", RepeatCount 2
      RepeatBit(),       // "ab" again from a single 1 bit; RepeatCount stays 2
      {"00",
       [](StreamBuilder& b) {
         b.Put(0, 1);                              // 0: RepeatCount 0, a short symbol follows
         ShortSymbol(b, CodeId::ShortCodeLow, 0);  // length 2
         b.ShortDistance(1);                       // distance 1: "bb"
       }},
      Repeat(),  // "bb", RepeatCount 1
      Repeat(),  // "bb", RepeatCount 2
  };
  DecodeHarness h;
  const std::string expected =
      "ababababab"
      "bbbbbb";
  ASSERT_EQ(h.Decode(Assemble(tokens), expected.size()), 0);
  EXPECT_EQ(AsText(h.output), expected);
  EXPECT_EQ(h.work->RepeatCount, 2u);
}

// A zero-length last match (right after a non-solid start) repeats as nothing.
TEST(TokenStream, RepeatBeforeAnyMatchProducesNothing) {
  const std::vector<Token> tokens = {Repeat(), Literal("1", 'z')};
  DecodeHarness h;
  ASSERT_EQ(h.Decode(Assemble(tokens), 1), 0);
  EXPECT_EQ(AsText(h.output), "z");
}

TEST(TokenStream, VariantSwitchEnablesTheFarMatch) {
  std::vector<Token> tokens = {
      Literal("1", 'X'),
      Literal("1", 'Y'),
      Literal("1", 'Z'),
      // Length symbol 255 at distance 1: 255 + 3 + 8 (distance <= 256) = 266 bytes of 'Z'.
      LongMatch("01", 255, 1),
  };
  // 123 repeats of the 266 bytes bring OutPos to 3 + 124 * 266 = 32987.
  tokens.push_back(Repeat());
  tokens.push_back(Repeat());
  for (int i = 0; i < 121; ++i)
    tokens.push_back(RepeatBit());
  constexpr uint32_t kOutPosBeforeFar = 3 + 124 * 266;
  // Variant switch: after two repeats, a 0 bit; recent-distance symbol 10 with LengthCodeA 255.
  tokens.push_back({"00", [](StreamBuilder& b) {
                      b.Put(0, 1);
                      ShortSymbol(b, CodeId::ShortCodeLow, kRecentFirst);
                      b.PutSymbol(CodeId::LengthCodeA, 255);
                    }});
  // Far match (ShortCodeLowAlt symbol 14): LengthCodeB symbol 0 (length 5), 15 bits of
  // distance - 32768. The distance reaches back to ring position 0: "XYZZZ".
  tokens.push_back({"00", [](StreamBuilder& b) {
                      ShortSymbol(b, CodeId::ShortCodeLowAlt, kFar);
                      b.PutSymbol(CodeId::LengthCodeB, 0);
                      b.Put(kOutPosBeforeFar - 32768, 15);
                    }});
  tokens.push_back(Literal("1", 'E'));
  // Switch back (symbol 10 is 1000 in both codes); then symbol 1 is 101 again, not 1010.
  tokens.push_back({"00", [](StreamBuilder& b) {
                      ShortSymbol(b, CodeId::ShortCodeLowAlt, kRecentFirst);
                      b.PutSymbol(CodeId::LengthCodeA, 255);
                    }});
  tokens.push_back({"00", [](StreamBuilder& b) {
                      ShortSymbol(b, CodeId::ShortCodeLow, 1);  // length 3
                      b.ShortDistance(3);                       // "ZZE"
                    }});

  std::string expected = "XYZ";
  expected.append(124 * 266, 'Z');
  expected.append(
      "XYZZZ"
      "E"
      "ZZE");
  DecodeHarness h;
  ASSERT_EQ(h.Decode(Assemble(tokens), expected.size()), 0);
  EXPECT_EQ(AsText(h.output), expected);
  EXPECT_EQ(h.work->State.ShortTableVariant, 0u);
  // The far match became the last match but did not enter the recent distances.
  EXPECT_EQ(h.work->State.RecentDistances[0], 1u);  // the long match
  EXPECT_EQ(h.work->State.RecentDistances[1], 3u);  // the short match
}

// A recent-distance match at exactly FarDistance gets no extra byte for it; a long match at the
// same distance does.
TEST(TokenStream, RecentDistanceAtFarDistanceGetsNoExtraByte) {
  const std::vector<Token> tokens = {
      Literal("1", 'M'),
      // n = 0 at distance 32512 (high part 254, low bits 0): 3 + 1 (32512 >= 8193) = 4 zeros.
      // With LiteralPlaceAvg above 10752 and LongLenAvg below 64, FarDistance becomes 32512.
      LongMatch("01", 0, 32512),
      // Again at 32512, now equal to FarDistance: 3 + 1 = 4 zeros.
      LongMatch("01", 0, 32512),
      // Symbol 10: the most recent distance, 32512; LengthCodeA symbol 0 gives 2, +1 for a
      // distance above 256, and nothing for FarDistance (not strictly greater): 3 zeros.
      {"00",
       [](StreamBuilder& b) {
         ShortSymbol(b, CodeId::ShortCodeLow, kRecentFirst);
         b.PutSymbol(CodeId::LengthCodeA, 0);
       }},
      // MatchWeight 160 now exceeds LiteralWeight 144: a literal takes the flags 01.
      Literal("01", 'N'),
  };
  std::string expected = "M";
  expected.append(4 + 4 + 3, '\0');
  expected.push_back('N');
  DecodeHarness h;
  ASSERT_EQ(h.Decode(Assemble(tokens), expected.size()), 0);
  EXPECT_EQ(AsText(h.output), expected);
  EXPECT_EQ(h.work->State.FarDistance, 32512);
}

TEST(TokenStream, LiteralModeMatchAndEnd) {
  const std::string run = "abcdefghijklmnopqrstuv";  // 22 literals
  std::vector<Token> tokens = {ShortMatch(0, 1)};    // two zero bytes; last match 2 at 1
  // Flag bits: 2 for the short match, then one per literal. The 22nd literal takes the last
  // bit of the third flag byte with 21 literals before it: it switches literal mode on and is
  // itself still decoded with the normal place numbering.
  for (char c : run)
    tokens.push_back(Literal("1", static_cast<uint8_t>(c)));
  tokens.push_back({"", [](StreamBuilder& b) {
                      b.SetLiteralMode(true);
                      b.Literal('w');   // symbol = place + 1
                      b.Literal(0xFF);  // place 255: symbol 256, the all-ones code
                      // Literal-mode match: escape, 0 bit, length bit 1 (4 bytes), PlaceCode2
                      // symbol 0 and 5 bits: distance 0 * 32 + 3.
                      b.Escape();
                      b.Put(0, 1);
                      b.Put(1, 1);
                      b.PutSymbol(CodeId::PlaceCode2, 0);
                      b.Put(3, 5);
                      b.Literal('x');
                      // Literal-mode end: escape and a 1 bit.
                      b.Escape();
                      b.Put(1, 1);
                      b.SetLiteralMode(false);
                    }});
  // The literal-mode match left the last match alone: this repeats 2 bytes at distance 1.
  tokens.push_back(Repeat());

  std::string expected(2, '\0');
  expected.append(run);
  expected.append(
      "w\xFF"
      "vw\xFFv"
      "x"
      "xx");
  DecodeHarness h;
  ASSERT_EQ(h.Decode(Assemble(tokens), expected.size()), 0);
  EXPECT_EQ(AsText(h.output), expected);
  EXPECT_EQ(h.work->State.LiteralMode, 0);
  EXPECT_EQ(h.work->State.LastLength, 2u);
  EXPECT_EQ(h.work->State.LastDistance, 1u);
}

// An entry longer than the ring: the output is handed over in a chunk that ends at the ring's
// end and one that starts at its beginning, and nothing is lost or reordered.
TEST(TokenStream, EntryLongerThanTheRingWrapsCleanly) {
  std::vector<Token> tokens;
  for (char c : std::string("0123456789"))
    tokens.push_back(Literal("1", c));
  tokens.push_back(LongMatch("01", 255, 10));  // 266 bytes continuing the pattern
  tokens.push_back(Repeat());
  tokens.push_back(Repeat());
  for (int i = 0; i < 270; ++i)
    tokens.push_back(RepeatBit());
  const uint32_t size = 10 + 266 * 273;  // 72628
  DecodeHarness h;
  ASSERT_EQ(h.Decode(Assemble(tokens), size), 0);
  ASSERT_EQ(h.output.size(), size);
  for (uint32_t i = 0; i < size; ++i) {
    ASSERT_EQ(h.output[i], '0' + i % 10) << "at " << i;
  }
  // First flush when fewer than 272 bytes were free, then the wrapped final flush.
  ASSERT_EQ(h.write_counts.size(), 3u);
  EXPECT_GT(h.write_counts[0], 65536 - 272);
  EXPECT_EQ(h.write_counts[0] + h.write_counts[1], 65536);
  EXPECT_EQ(h.write_counts[2], static_cast<int32_t>(size - 65536));
}

}  // namespace
}  // namespace decode_test
