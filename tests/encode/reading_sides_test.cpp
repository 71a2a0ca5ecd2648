// Streams the encoder writes read the same in every reader: no token lands where readers of the
// format take different sides of a threshold rule (tests/encode/side_reader.h names the two).
// The second reader takes the other side of both and counts every token on a split; it is first
// held against the installer's decoder on a hand-built stream that has one token on each split.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "decode/token_assembler.h"
#include "encode_harness.h"
#include "side_reader.h"

namespace encode_test {
namespace {

using decode::CodeId;
using decode_test::StreamBuilder;
using decode_test::Token;

// A fresh entry: LongLenAvg 0 (direct length form), LongDistPlaceAvg 0 (PlaceCode0), ShortLenAvg
// 0 (ShortCodeLow), equal weights (flags 1 literal, 01 long match, 00 short family).
Token Literal(const std::string& flags, uint8_t value) {
  return {flags, [value](StreamBuilder& b) { b.Literal(value); }};
}
Token LongMatch(uint32_t n, uint32_t distance) {
  return {"01", [=](StreamBuilder& b) {
            b.Put(n, 16);
            b.LongDistanceHigh(CodeId::PlaceCode0, distance >> 7);
            b.Put(distance & 0x7F, 7);
          }};
}
Token MostRecentDistance(uint32_t length_symbol) {
  return {"00", [=](StreamBuilder& b) {
            b.PutSymbol(CodeId::ShortCodeLow, decode::kShortSymbolRecentFirst);
            b.PutSymbol(CodeId::LengthCodeA, length_symbol);
          }};
}

TEST(SideReader, ReadsTheTwoSplitTokensOnEitherSide) {
  // After the literal, LiteralPlaceAvg is above 0x2A00 and LongLenAvg below 64, so the first
  // long match leaves the far threshold 32512: at 32512 its distance lies beyond the threshold
  // before it (8193) and within the one after it (the near-count split). The second long match
  // reads alike; the recent-distance match at 32512 then lands on FarDistance itself.
  const std::vector<uint8_t> packed =
      decode_test::Assemble({Literal("1", 'M'), LongMatch(0, 32512), LongMatch(0, 32512),
                             MostRecentDistance(0), Literal("01", 'N')});
  std::string model = "M";
  model.append(4 + 4 + 3, '\0');
  model.push_back('N');
  std::string other = "M";
  other.append(4 + 4 + 4, '\0');
  other.push_back('N');

  decode_test::DecodeHarness decoder;
  ASSERT_EQ(decoder.Decode(packed, static_cast<uint32_t>(model.size())), 0);
  ASSERT_EQ(std::string(decoder.output.begin(), decoder.output.end()), model);

  std::vector<uint8_t> out;
  SideReader ours(kModelSides);
  ASSERT_TRUE(ReadEntry(ours, packed, static_cast<uint32_t>(model.size()), false, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), model);
  EXPECT_EQ(ours.split_tokens, 2u);
  EXPECT_EQ(ours.state.NearMatchAvg, decoder.work->State.NearMatchAvg);

  SideReader theirs(kOtherSides);
  ASSERT_TRUE(ReadEntry(theirs, packed, static_cast<uint32_t>(other.size()), false, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), other);
  EXPECT_EQ(theirs.split_tokens, 2u);
  EXPECT_EQ(theirs.state.NearMatchAvg, decoder.work->State.NearMatchAvg + 1);
}

std::vector<uint8_t> Corpus(const char* name) {
  std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/tests/fixtures/corpus/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 8193 bytes of eight letters, their first 60 again with one letter changed, then a run: the
// normal level sent a recent-distance match at exactly 8193 here.
std::vector<uint8_t> RecentAtNearThreshold() {
  std::mt19937 rng(1);
  std::vector<uint8_t> t(8193);
  for (uint8_t& b : t)
    b = static_cast<uint8_t>("abcdefgh"[rng() % 8]);
  std::vector<uint8_t> bytes = t;
  for (size_t i = 0; i < 60; ++i)
    bytes.push_back(i == 20 ? 'z' : t[i]);
  bytes.resize(bytes.size() + 8, 'z');
  return bytes;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs = {{"recent at 8193", RecentAtNearThreshold()}};
  for (const char* name : {"readme.md", "gpl-3.txt", "curses.h", "boatmotor.wav", "tmux.elf"})
    inputs.push_back({name, Corpus(name)});
  return inputs;
}

// Every level, each input alone and all of them as one solid stream.
TEST(ReadingSides, EveryLevelSendsNoTokenThatReadersReadApart) {
  const std::vector<Input> inputs = Inputs();
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    for (bool solid : {false, true}) {
      auto work = std::make_unique<encode::EncoderWork>();
      SideReader reader(kOtherSides);
      for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        const bool continued = solid && i > 0;
        const std::vector<uint8_t> packed = EncodeWith(*work, input.bytes, level, continued);
        const uint64_t splits_before = reader.split_tokens;
        std::vector<uint8_t> out;
        const std::string label = input.name + ", level " +
                                  std::to_string(static_cast<int>(level)) +
                                  (solid ? ", solid" : "");
        ASSERT_TRUE(
            ReadEntry(reader, packed, static_cast<uint32_t>(input.bytes.size()), continued, out))
            << label;
        EXPECT_EQ(reader.split_tokens - splits_before, 0u) << label;
        EXPECT_TRUE(out == input.bytes) << label;
      }
    }
  }
}

}  // namespace
}  // namespace encode_test
