// Scrambled files read and written in pieces: every way through them gives the bytes that one
// keystream run over the whole file gives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "decode/keystream_ahead.h"
#include "decode/keystream_marks.h"
#include "decode/scrambled_input.h"
#include "decode/scrambler.h"
#include "tools/qpack/scrambled_output.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(i * 31 + i / 977);
  return bytes;
}

std::vector<uint8_t> ScrambledWhole(std::vector<uint8_t> bytes) {
  decode::ScramblerState state = decode::ScramblerStart();
  decode::ScramblerApplyFrom(state, bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

class ScrambledFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_scrambled_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// Headers filled in after the bytes behind them, a cut back to a mark, with marks before and
// after a piece went to disk.
TEST_F(ScrambledFile, OutputMarksPatchesAndCutsAsIfScrambledWhole) {
  const size_t kSize = (size_t{5} << 20) / 2;  // two and a half pieces
  const std::vector<uint8_t> plain = Pattern(kSize);
  const fs::path path = dir_ / "out.bin";
  ScrambledOutput out;
  ASSERT_TRUE(OpenScrambledOutput(path.string(), out));
  const std::vector<uint8_t> zeros(16, 0);
  const uint64_t first = MarkScrambledOutput(out);  // at 0
  ASSERT_TRUE(AppendScrambledOutput(out, zeros.data(), zeros.size()));
  ASSERT_TRUE(AppendScrambledOutput(out, plain.data() + 16, 1000));
  const uint64_t inner = MarkScrambledOutput(out);  // a header in the first piece
  ASSERT_TRUE(AppendScrambledOutput(out, zeros.data(), 8));
  const uint64_t cut = MarkScrambledOutput(out);
  // Bytes that are cut off again, reaching well past a piece.
  const std::vector<uint8_t> junk(3 << 20, 0xAB);
  ASSERT_TRUE(AppendScrambledOutput(out, junk.data(), junk.size()));
  ASSERT_TRUE(TruncateScrambledOutput(out, cut));
  ASSERT_TRUE(AppendScrambledOutput(out, plain.data() + cut, kSize - cut));
  ASSERT_TRUE(PatchScrambledOutput(out, inner, plain.data() + inner, 8));
  ASSERT_TRUE(PatchScrambledOutput(out, first, plain.data(), 16));
  ASSERT_TRUE(CommitScrambledOutput(out)) << out.error;
  EXPECT_TRUE(ReadAll(path) == ScrambledWhole(plain));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "no temporary file stays";
}

// Reads forward, back, far ahead and across pieces, from a stretch that starts inside the file,
// with the keystream stepped along or computed ahead.
TEST_F(ScrambledFile, InputReadsAnyStretchInAnyOrder) {
  const int64_t kSize = (int64_t{7} << 20) / 2 + 333;
  const std::vector<uint8_t> plain = Pattern(static_cast<size_t>(kSize));
  const std::vector<uint8_t> scrambled = ScrambledWhole(plain);
  const fs::path path = dir_ / "in.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(scrambled.data()), kSize);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);

  const int64_t kStart = 100001;  // the stretch
  decode::ScramblerState at_start = decode::ScramblerStart();
  decode::ScramblerSkip(at_start, kStart);
  decode::KeystreamAhead ahead;
  decode::StartKeystreamAhead(ahead, kSize);

  struct Read {
    int64_t position;
    int32_t count;
  };
  const Read reads[] = {{0, 10},
                        {5, 2000000},
                        {1048000, 100},
                        {3000000, 5000},
                        {20, 30},
                        {2999990, 9},
                        {kSize - kStart - 50, 100}};
  for (decode::KeystreamAhead* with : {static_cast<decode::KeystreamAhead*>(nullptr), &ahead}) {
    SCOPED_TRACE(with != nullptr ? "computed ahead" : "stepped along");
    decode::ScrambledInput input;
    decode::OpenScrambledInput(input, fd, kStart, kSize - kStart, at_start, with);
    for (const Read& read : reads) {
      std::vector<uint8_t> got(static_cast<size_t>(read.count));
      const int32_t n = decode::ReadScrambledInput(input, read.position, got.data(), read.count);
      const int64_t expected = std::min<int64_t>(read.count, kSize - kStart - read.position);
      ASSERT_EQ(n, expected) << read.position;
      got.resize(static_cast<size_t>(n));
      EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin() + kStart + read.position))
          << read.position;
    }
  }
  decode::StopKeystreamAhead(ahead);
  ::close(fd);
}

// The keystream computed ahead is the stepped one anywhere: across a chunk's end, past the last
// keystream mark (where chunks start from states found on the way), and back again.
TEST(KeystreamAheadTest, AnyStretchIsTheSteppedKeystream) {
  constexpr int64_t kPastMarks = decode::kKeystreamMarkCount * decode::kKeystreamChunk;
  struct Stretch {
    int64_t offset;
    int64_t count;
  };
  const Stretch stretches[] = {{0, 10},
                               {decode::kKeystreamChunk - 5, 10},
                               {kPastMarks - 7, 20},
                               {kPastMarks + decode::kKeystreamChunk + 3, 100},
                               {kPastMarks + 2 * decode::kKeystreamChunk - 1, 2},
                               {kPastMarks + 5, 9},
                               {3 * decode::kKeystreamChunk + 11, 4000}};
  decode::KeystreamAhead ahead;
  decode::StartKeystreamAhead(ahead, decode::kKeystreamUnbounded);
  for (const Stretch& stretch : stretches) {
    SCOPED_TRACE(stretch.offset);
    std::vector<uint8_t> expected(static_cast<size_t>(stretch.count), 0);
    decode::ScramblerState state = decode::ScramblerStateAt(stretch.offset);
    decode::ScramblerApplyFrom(state, expected.data(), static_cast<int32_t>(stretch.count));
    std::vector<uint8_t> got(static_cast<size_t>(stretch.count), 0);
    decode::ApplyKeystreamAhead(ahead, stretch.offset, got.data(), stretch.count);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace tools
