#pragma once
// Helpers for control-file tests: make a text the loaded control file, or write it scrambled.

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "control/control_file.h"
#include "decode/scrambler.h"
#include "os/file_services.h"

namespace control_test {

// Makes text (already plain) the loaded control file.
inline void UseControlText(std::string_view text) {
  void* block = nullptr;
  os::MemAlloc(block, static_cast<uint32_t>(text.size()));
  std::memcpy(block, text.data(), text.size());
  control::AdoptControlFile(static_cast<uint8_t*>(block), static_cast<int32_t>(text.size()));
}

// Writes text scrambled to path, as qpack does.
inline void WriteScrambled(const std::string& path, std::string text) {
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(text.data()),
                         static_cast<int32_t>(text.size()));
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace control_test
