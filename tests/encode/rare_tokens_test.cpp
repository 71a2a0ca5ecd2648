// The token kinds a parse chooses rarely, written by the token writer on purpose and decoded by
// the installer's decoder: far matches at both far thresholds, the far match and the switch of
// the short-code pair it needs, repeats and the single-bit repeat, literal mode with its
// matches and its end. Each script also builds the bytes it means, and the decoder must give
// exactly those.

#include <gtest/gtest.h>

#include <random>

#include "decode/token_model.h"
#include "encode/token_writer.h"
#include "encode_harness.h"

namespace encode_test {
namespace {

struct Script {
  encode::TokenWriter w;
  std::vector<uint8_t> expected;

  Script() { encode::StartEntry(w, false); }

  void Literal(uint8_t value) {
    encode::PutLiteral(w, value);
    expected.push_back(value);
  }
  void Literals(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
      Literal(b);
  }
  // A match as the decoder copies it: byte by byte, zeros from before the entry's start.
  void Match(uint32_t distance, uint32_t length) {
    ASSERT_TRUE(encode::CanSendMatch(w, distance, length)) << distance << " " << length;
    encode::PutMatch(w, distance, length);
    for (uint32_t i = 0; i < length; ++i) {
      const size_t size = expected.size();
      expected.push_back(size >= distance ? expected[size - distance] : 0);
    }
  }
  // Decodes the stream and compares.
  void ExpectDecodes() {
    encode::FinishEntry(w);
    decode_test::DecodeHarness decoder;
    ASSERT_EQ(decoder.Decode(w.out.bytes, static_cast<uint32_t>(expected.size())), 0);
    EXPECT_EQ(decoder.output, expected);
  }
};

std::vector<uint8_t> RandomBytes(size_t count, uint32_t alphabet, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>('a' + rng() % alphabet);
  return bytes;
}

TEST(RareTokens, NearThresholdGivesALongMatchAtItsDistanceOneMoreByte) {
  // Few distinct literals keep LiteralPlaceAvg low, so FarDistance stays 8193.
  Script s;
  s.Literals(RandomBytes(9000, 4, 1));
  ASSERT_EQ(s.w.state.FarDistance, decode::kFarDistanceNear);
  s.Match(8193, 10);  // long match: length symbol 6 + 3 + 1 (at the threshold)
  ASSERT_EQ(s.w.state.FarDistance, decode::kFarDistanceNear);
  s.Literals(RandomBytes(5, 4, 2));
  // A recent distance, but at the threshold itself other readers read a recent-distance match
  // one byte longer: a long match again.
  s.Match(8193, 12);
  s.Match(8192, 3);  // just below: the shortest long match
  s.Match(8194, 5);
  s.Match(8194, 7);  // beyond it a recent distance reads alike
  EXPECT_EQ(s.w.counts.long_matches, 4u);
  EXPECT_EQ(s.w.counts.recent_matches, 1u);
  s.ExpectDecodes();
}

TEST(RareTokens, FarThresholdAfterScatteredLiterals) {
  // Literals of every value push LiteralPlaceAvg up; the first long match then moves the far
  // threshold to 32512.
  Script s;
  s.Literals(RandomBytes(33000, 256, 3));
  s.Match(300, 20);  // ends literal mode: a long match
  ASSERT_EQ(s.w.state.FarDistance, decode::kFarDistanceFar);
  EXPECT_EQ(encode::ShortestMatch(s.w, 32511), 3u);
  EXPECT_EQ(encode::ShortestMatch(s.w, 32512), 4u);
  s.Match(32512, 4);
  s.Match(32511, 3);
  s.Match(32600, 8);
  EXPECT_EQ(s.w.counts.far_matches, 0u);
  s.ExpectDecodes();
}

TEST(RareTokens, FarMatchSwitchesTheShortCodesFirst) {
  Script s;
  s.Literals(RandomBytes(40000, 256, 4));
  s.Match(40000, 20);
  s.Match(32768, 5);    // the nearest far distance, the shortest far match
  s.Match(65535, 260);  // the farthest, the longest
  s.Match(4, 3);        // short symbol 1 has a longer code in the switched pair
  s.Match(7, 5);
  s.Literals(RandomBytes(10, 256, 5));
  s.Match(40001, 6);
  EXPECT_EQ(s.w.counts.variant_switches, 1u);
  EXPECT_EQ(s.w.counts.far_matches, 4u);
  EXPECT_EQ(s.w.state.ShortTableVariant, 1u);
  s.ExpectDecodes();
}

TEST(RareTokens, RepeatsAndTheSingleBitRepeat) {
  Script s;
  s.Literals({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
  for (int i = 0; i < 5; ++i)
    s.Match(8, 8);  // a short match, two repeats, then two single-bit repeats
  s.Literal('x');   // a literal between repeats keeps the repeat count
  s.Match(8, 8);
  s.Match(3, 4);  // another short-family token after two repeats: a 0 bit first
  s.Match(3, 4);
  s.Match(3, 4);
  s.Match(3, 4);
  EXPECT_EQ(s.w.counts.repeats, 4u);
  EXPECT_EQ(s.w.counts.repeat_bits, 4u);
  s.ExpectDecodes();
}

TEST(RareTokens, LiteralModeItsMatchesAndItsEnd) {
  Script s;
  // Literals with values 0-30 only, so that the value 255 stays at place 255.
  for (uint8_t b : RandomBytes(40, 31, 6))
    s.Literal(static_cast<uint8_t>(b - 'a'));
  ASSERT_EQ(s.w.state.LiteralMode, 1);
  s.Literal(255);  // place 255: place symbol 256
  s.Match(10, 3);  // literal-mode matches: distances 0-8191, lengths 3 and 4
  s.Match(41, 4);
  s.Literals(RandomBytes(3, 31, 7));
  s.Match(30, 14);  // a longer match ends literal mode first
  EXPECT_GT(s.w.counts.mode_literals, 4u);
  EXPECT_EQ(s.w.counts.mode_matches, 2u);
  EXPECT_EQ(s.w.counts.mode_ends, 1u);
  EXPECT_EQ(s.w.state.LiteralMode, 0);
  s.ExpectDecodes();
}

// The parses choose these kinds themselves on inputs that call for them.
TEST(RareTokens, ParsesChooseThemOnInputsThatCallForThem) {
  const std::vector<uint8_t> random = RandomBytes(40000, 256, 8);
  std::vector<uint8_t> twice = random;
  twice.insert(twice.end(), random.begin(), random.end());
  const std::vector<uint8_t> zeros(70000, 0);
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    auto work = std::make_unique<encode::EncoderWork>();
    EncodeWith(*work, twice, level, false);
    const encode::TokenCounts far = work->writer.counts;
    EXPECT_EQ(far.variant_switches, 1u) << static_cast<int>(level);
    EXPECT_GT(far.far_matches, 0u) << static_cast<int>(level);
    EXPECT_GT(far.mode_literals, 30000u) << static_cast<int>(level);
    EXPECT_GT(far.mode_ends, 0u) << static_cast<int>(level);
    EncodeWith(*work, zeros, level, false);
    EXPECT_GT(work->writer.counts.repeat_bits, 200u) << static_cast<int>(level);
    EXPECT_TRUE(RoundTrips({twice, zeros}, level, false));
  }
}

}  // namespace
}  // namespace encode_test
