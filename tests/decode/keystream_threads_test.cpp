#include "decode/keystream_threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/keystream_marks.h"
#include "decode/scrambler.h"

namespace {

// A loaded image descrambled on several threads, each stretch from its mark, must be byte for
// byte what one thread stepping from the first byte gives: at stretch edges, with a short last
// stretch, and with more stretches than threads.
TEST(KeystreamThreadsTest, MatchesTheSequentialKeystreamAcrossStretchEdges) {
  constexpr int64_t kSpacing = decode::kKeystreamMarkSpacing;
  const int64_t sizes[] = {1,
                           17,
                           kSpacing - 1,
                           kSpacing,
                           kSpacing + 1,
                           2 * kSpacing,
                           3 * kSpacing + 17,
                           9 * kSpacing - 5};
  for (const int64_t size : sizes) {
    std::vector<uint8_t> image(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < image.size(); ++i)
      image[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    std::vector<uint8_t> expected = image;
    decode::ScramblerSeed();
    decode::ScramblerApply(expected.data(), static_cast<int32_t>(expected.size()));
    decode::ScrambleOnThreads(image.data(), size);
    ASSERT_EQ(image, expected) << "size " << size;
  }
}

}  // namespace
