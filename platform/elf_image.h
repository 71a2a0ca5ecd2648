#pragma once
// What an ELF program file says about itself: where its last part ends (so that bytes appended
// behind it can be found) and whether it names a program interpreter (a dynamically linked
// program, which runs only where its libraries are). The one-file installer is qinstall with its
// package appended behind that end; qpack checks the program it copies, and qinstall finds the
// start of what was appended when its trailer is missing.

#include <cstdint>
#include <string>

namespace platform {

struct ElfImage {
  bool is_elf = false;           // the ELF magic, a known class and byte order
  int64_t end = 0;               // the end of the furthest header table, segment or section
  bool has_interpreter = false;  // a PT_INTERP segment
  std::string interpreter;       // its path, when it lies inside the file
};

// Reads the ELF headers of the file open at fd, which is file_size bytes long. Parts that the
// headers place past file_size still count towards end (a file cut short ends before its end).
ElfImage ReadElfImage(int fd, int64_t file_size);

}  // namespace platform
