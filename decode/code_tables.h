#pragma once
// The twelve static prefix codes of the version-15 method, and how their lookup tables are
// built.
//
// A code list is the intermediate form of one code: one 16-bit word per symbol, in symbol
// order, holding the code bits left-aligned (the first code bit in bit 15) and the code length
// in the low 4 bits; a word 0 ends the list.
//
//     bit 15                         4 3     0
//         [ code bits, first bit on top | 0.. ][ length ]
//
// The five explicit codes are constant lists; the seven canonical codes are kept as count
// vectors (how many codes of each length 1-12) and expanded by BuildCodeLists.

#include <cstdint>

#include "decode/decoder_work.h"

namespace decode {

// The codes in the order of their tables in DecodeTables.
enum class CodeId : uint8_t {
  ShortCodeLow,
  ShortCodeHigh,
  ShortCodeLowAlt,
  ShortCodeHighAlt,
  UnaryCode,
  LengthCodeA,
  LengthCodeB,
  PlaceCode0,
  PlaceCode1,
  PlaceCode2,
  PlaceCode3,
  PlaceCode4,
};
inline constexpr uint32_t kCodeCount = 12;
inline constexpr uint32_t kCanonicalCodeCount = 7;  // LengthCodeA to PlaceCode4
inline constexpr uint32_t kCodeListCapacity = 258;  // 257 symbols and the end word

inline constexpr uint32_t kCodeWordLengthMask = 0x000F;
inline constexpr uint32_t kCodeWordBits = 16;

// Expands the seven count vectors into code lists (process-wide, built once per run).
void BuildCodeLists();

// Fills the lookup table (2^width entries) and the length array of one code from its list.
// REQUIRES: every code in list is at most width bits long and the code is prefix-free.
void FillLookupTable(uint32_t width, uint8_t* lengths, uint8_t* table, const uint16_t* list);

// Fills all twelve lookup tables and length arrays of work, in table order.
// REQUIRES: BuildCodeLists() has run in this process.
void BuildDecodeTables(DecoderWork& work);

// The code list of a code (an explicit list, or the list BuildCodeLists made).
const uint16_t* CodeList(CodeId code);

// ---- Symbol tables ----------------------------------------------------------------------------
//
// The decoder's form of the twelve lookup tables: the same 2^W entries, each holding the lookup
// table's symbol byte and, beside it, the length the decoder consumes for that byte (the
// length-array entry of the symbol byte):
//
//     bit  15   12 11    8 7             0
//         [  0   ][length ][ symbol & 0xFF ]
//
// so one load gives both, where the tables in DecoderWork need a second load, dependent on the
// first, for the length. The codes are constants, so these tables are built when the program
// is compiled; entry i of a code equals table[i] | lengths[table[i]] << 8 of its DecodeTables
// pair. Where the two differ for the 257-symbol place codes (symbol 256 reads as symbol 0 with
// symbol 0's length), the decoder's literal mode goes back to the length arrays.
inline constexpr uint32_t kSymbolLengthShift = 8;
inline constexpr uint32_t kSymbolByteMask = 0xFF;

struct SymbolTables {
  uint16_t ShortCodeLow[kShortCodeEntries];
  uint16_t ShortCodeHigh[kShortCodeEntries];
  uint16_t ShortCodeLowAlt[kShortCodeEntries];
  uint16_t ShortCodeHighAlt[kShortCodeEntries];
  uint16_t UnaryCode[kShortCodeEntries];
  uint16_t LengthCodeA[kWideCodeEntries];
  uint16_t LengthCodeB[kWideCodeEntries];
  uint16_t PlaceCode0[kWideCodeEntries];
  uint16_t PlaceCode1[kWideCodeEntries];
  uint16_t PlaceCode2[kNarrowCodeEntries];
  uint16_t PlaceCode3[kNarrowCodeEntries];
  uint16_t PlaceCode4[kNarrowCodeEntries];
};

extern const SymbolTables kSymbolTables;

}  // namespace decode
