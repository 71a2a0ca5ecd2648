#include "os/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct KnownDigest {
  const char* name;
  std::string message;
  const char* digest;
};

// The examples of FIPS 180 (one block, two blocks, a million bytes) and the empty message.
TEST(Sha256Test, GivesTheFipsExampleDigests) {
  const std::vector<KnownDigest> cases = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The portable form, then the processor's SHA extensions where it has them.
  for (const bool extensions : {false, true}) {
    const bool used = os::Sha256UseExtensions(extensions);
    for (const KnownDigest& c : cases) {
      EXPECT_EQ(os::Sha256Text(os::Sha256Of(Bytes(c.message))), c.digest)
          << c.name << (used ? " (extensions)" : " (portable)");
    }
  }
  os::Sha256UseExtensions(true);
}

// The SHA extensions give the portable form's digest for every length and content (the
// schedule's words cross registers at every fourth round).
TEST(Sha256Test, TheExtensionsGiveThePortableDigests) {
  if (!os::Sha256UseExtensions(true)) GTEST_SKIP() << "the processor has no SHA extensions";
  std::vector<uint8_t> bytes(70000);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245 + 12345;
    b = static_cast<uint8_t>(x >> 24);
  }
  for (const std::size_t length : {0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 1000, 4096, 70000}) {
    const std::span<const uint8_t> message(bytes.data(), length);
    os::Sha256UseExtensions(false);
    const os::Sha256Digest portable = os::Sha256Of(message);
    os::Sha256UseExtensions(true);
    EXPECT_EQ(os::Sha256Of(message), portable) << length;
  }
}

// Pieces that end inside a block, on its edge and across several blocks, and messages whose
// padding needs a block of its own (55, 56, 63, 64 bytes), give the digest of the whole.
TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 1000; ++i)
    message += static_cast<char>((i * 131 + 7) & 0xFF);
  for (std::size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000}) {
    const std::string_view whole(message.data(), length);
    const os::Sha256Digest expected = os::Sha256Of(Bytes(whole));
    for (std::size_t piece : {1, 7, 63, 64, 65, 200}) {
      os::Sha256 digest = os::Sha256Start();
      for (std::size_t at = 0; at < length; at += piece)
        os::Sha256Add(digest, Bytes(whole.substr(at, piece)));
      EXPECT_EQ(os::Sha256Finish(digest), expected) << length << " bytes in pieces of " << piece;
    }
  }
  EXPECT_EQ(os::Sha256Text(os::Sha256Of(Bytes(std::string(56, 'a')))),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

}  // namespace
