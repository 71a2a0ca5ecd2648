// Streams the encoder writes decode, through the installer's decoder, to the bytes they came
// from: at every level, alone and as solid streams, from inputs of every kind.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "encode_harness.h"

namespace encode_test {
namespace {

using encode::Level;

std::vector<uint8_t> Repeated(uint8_t value, size_t count) {
  return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> Random(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(rng());
  return bytes;
}

std::vector<uint8_t> Text(size_t count) {
  static const char* kWords[] = {"the ", "request ", "processor ", "file ", "is ", "a ",
                                 "of ",  "and\n",    "Quorvane ",  "to ",   "in ", "OS/2 "};
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    const std::string word = kWords[rng() % 12];
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(count);
  return bytes;
}

std::vector<uint8_t> Corpus(const char* name) {
  std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/tests/fixtures/corpus/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Input {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  return {
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"zeros, 70 KB", Repeated(0, 70000)},
      {"one byte value, 200 KB", Repeated(0x5A, 200000)},
      {"random, 100 KB", Random(100000, 1)},
      {"text, 300 KB", Text(300000)},
      {"readme.md", Corpus("readme.md")},
      {"boatmotor.wav", Corpus("boatmotor.wav")},
      {"gpl-3.txt", Corpus("gpl-3.txt")},
  };
}

const Level kLevels[] = {Level::kFast, Level::kNormal, Level::kBest};

TEST(RoundTrip, EveryInputAtEveryLevel) {
  for (const Input& input : Inputs()) {
    for (Level level : kLevels) {
      EXPECT_TRUE(RoundTrips({input.bytes}, level, false))
          << input.name << " at level " << static_cast<int>(level);
    }
  }
}

TEST(RoundTrip, SolidStreamsCarryTheWindowAcrossEntries) {
  const std::vector<std::vector<uint8_t>> entries = {
      Text(5000), Text(5000), Random(3000, 2), Repeated(1, 1), Text(90000), Corpus("readme.md")};
  for (Level level : kLevels) {
    EXPECT_TRUE(RoundTrips(entries, level, true)) << static_cast<int>(level);
    EXPECT_TRUE(RoundTrips(entries, level, false)) << static_cast<int>(level);
  }
}

TEST(RoundTrip, InputReadInSmallPiecesGivesTheSameStream) {
  const std::vector<uint8_t> text = Text(400000);
  const std::vector<uint8_t> whole = Encode(text, Level::kNormal);
  auto work = std::make_unique<encode::EncoderWork>();
  EXPECT_EQ(EncodeWith(*work, text, Level::kNormal, false, 777), whole);
  EXPECT_TRUE(RoundTrips({text}, Level::kNormal, false, 777));
}

TEST(RoundTrip, AnEntryAfterOthersIsPackedAsByAFreshEncoder) {
  // A packer keeps one encoder for many entries; what it gives for an entry that is not solid
  // must not depend on which entries it packed before, at which level, nor on where in its buffer
  // they ended.
  const std::vector<std::vector<uint8_t>> before = {Text(3000), Random(70001, 3), Text(150007),
                                                    Corpus("gpl-3.txt")};
  // Two bytes at the start that come back soon with another third byte: an encoder that takes
  // a table slot never written for the stream's first byte finds a match there that it finds
  // nowhere else.
  std::vector<uint8_t> entry = {'Q', 'Z', '1'};
  for (const std::vector<uint8_t>& part : {Text(100), {'Q', 'Z', '2'}, Text(60000)})
    entry.insert(entry.end(), part.begin(), part.end());
  for (Level level : kLevels) {
    const std::vector<uint8_t> fresh = Encode(entry, level);
    for (Level earlier : kLevels) {
      for (size_t n = 1; n <= before.size(); ++n) {
        auto work = std::make_unique<encode::EncoderWork>();
        for (size_t i = 0; i < n; ++i)
          EncodeWith(*work, before[i], earlier, false);
        EXPECT_EQ(EncodeWith(*work, entry, level, false), fresh)
            << "level " << static_cast<int>(level) << " after " << n << " entries at level "
            << static_cast<int>(earlier);
      }
    }
  }
}

TEST(RoundTrip, CompressibleInputShrinks) {
  EXPECT_LT(Encode(Text(100000), Level::kNormal).size(), 40000u);
  EXPECT_LT(Encode(Repeated(0, 70000), Level::kFast).size(), 200u);
}

}  // namespace
}  // namespace encode_test
