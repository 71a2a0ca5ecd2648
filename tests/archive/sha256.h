#pragma once
// SHA-256 (FIPS 180-4) for checking extracted fixtures against their published digests, which
// are independent of the engine's own CRC-32.

#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

// The digest of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace archive_test
