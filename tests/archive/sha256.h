#pragma once
// SHA-256 for checking extracted fixtures and built packages against their pinned digests,
// which are independent of the engine's own CRC-32. The digest is os/sha256.h's, itself held
// against the published FIPS 180 examples.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/sha256.h"

namespace archive_test {

// The digest of bytes as 64 lower-case hexadecimal digits.
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  return os::Sha256Text(os::Sha256Of(std::span<const uint8_t>(bytes.data(), bytes.size())));
}

}  // namespace archive_test
