#pragma once
// SHA-256 (FIPS 180-4), fed in pieces of any size, so that a file of gibibytes is digested as it
// is read, in flat memory. The one-file installer carries the digests of its parts in its trailer
// (archive/one_file_layout.h); qpack writes them and qinstall checks them before it writes
// anything.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace os {

inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kSha256BlockSize = 64;

using Sha256Digest = std::array<uint8_t, kSha256Size>;

// A digest in progress.
struct Sha256 {
  std::array<uint32_t, 8> state{};
  std::array<uint8_t, kSha256BlockSize> pending{};  // bytes of a block not yet complete
  std::size_t pending_size = 0;
  uint64_t total = 0;  // bytes taken so far
};

Sha256 Sha256Start();
void Sha256Add(Sha256& digest, std::span<const uint8_t> bytes);
// The digest of everything added; digest is spent.
Sha256Digest Sha256Finish(Sha256& digest);

// The digest of bytes, at once.
Sha256Digest Sha256Of(std::span<const uint8_t> bytes);

// Where the processor has the SHA extensions (x86-64), the blocks are compressed with them, about
// ten times as fast, with the same digests. For tests: false takes the portable form; true takes
// the extensions where the processor has them. Returns whether they are used from now on.
bool Sha256UseExtensions(bool wanted);

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Text(const Sha256Digest& digest);

}  // namespace os
