#pragma once
// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320), the file checksum of
// every archive entry. The register starts at kCrc32Start and is not inverted at the end: a
// correct entry leaves the bitwise inverse of its stored checksum in the register.

#include <cstdint>

namespace archive {

inline constexpr uint32_t kCrc32Polynomial = 0xEDB88320;
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFF;

// Runs register over count bytes, one table lookup per byte (and four per kilobyte to join two
// lanes, see crc32.cpp), and returns the new register.
uint32_t Crc32Update(uint32_t reg, const uint8_t* bytes, int32_t count);

}  // namespace archive
