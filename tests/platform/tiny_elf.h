#pragma once
// The smallest ELF program file for the tests: a 64-bit little-endian header and one section
// header at the end (128 bytes, whose ELF image ends where the file ends), optionally with a
// PT_INTERP program header and the interpreter's path between them.

#include <cstdint>
#include <string>

namespace platform_test {

inline void Put(std::string& bytes, std::size_t at, uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A 64-bit little-endian ELF file: the header, then (with an interpreter) one program header of
// type PT_INTERP and the interpreter's path, then one section header at the end.
inline std::string TinyElf(const std::string& interpreter = "") {
  std::string bytes(64, '\0');
  bytes[0] = 0x7F;
  bytes[1] = 'E';
  bytes[2] = 'L';
  bytes[3] = 'F';
  bytes[4] = 2;  // 64-bit
  bytes[5] = 1;  // little-endian
  bytes[6] = 1;
  Put(bytes, 16, 2, 2);   // an executable
  Put(bytes, 52, 64, 2);  // e_ehsize
  Put(bytes, 54, 56, 2);  // e_phentsize
  Put(bytes, 58, 64, 2);  // e_shentsize
  Put(bytes, 60, 1, 2);   // e_shnum
  if (!interpreter.empty()) {
    Put(bytes, 32, 64, 8);  // e_phoff
    Put(bytes, 56, 1, 2);   // e_phnum
    std::string program(56, '\0');
    Put(program, 0, 3, 4);                        // PT_INTERP
    Put(program, 8, 64 + 56, 8);                  // p_offset
    Put(program, 32, interpreter.size() + 1, 8);  // p_filesz
    bytes += program + interpreter + '\0';
  }
  Put(bytes, 40, bytes.size(), 8);  // e_shoff: the section header table ends the file
  bytes += std::string(64, '\0');
  return bytes;
}

}  // namespace platform_test
