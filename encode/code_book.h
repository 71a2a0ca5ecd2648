#pragma once
// The twelve static codes seen from the writing side: for every symbol of every code its bits
// (right-aligned, the first bit highest) and its length, taken from the code lists the decoder
// builds its lookup tables from (decode/code_tables.h), so both directions use one definition.

#include <cstdint>

#include "decode/code_tables.h"

namespace encode {

inline constexpr uint32_t kCodeBookSlots = 257;  // the largest code: the 257-symbol place codes

struct CodeBook {
  uint16_t bits[decode::kCodeCount][kCodeBookSlots];
  uint8_t length[decode::kCodeCount][kCodeBookSlots];  // 0 for a symbol the code does not have
};

// The process-wide code book, built on first use.
const CodeBook& Codes();

inline uint32_t CodeLength(const CodeBook& book, decode::CodeId code, uint32_t symbol) {
  return book.length[static_cast<uint32_t>(code)][symbol];
}

}  // namespace encode
