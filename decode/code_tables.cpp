#include "decode/code_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace decode {
namespace {

// ---- The explicit codes ------------------------------------------------------------------------

// The list word of a code written as its bits, first bit first ("1101" -> 0xD004).
constexpr uint16_t CodeWord(const char* bits) {
  uint32_t code = 0;
  uint32_t length = 0;
  for (; bits[length] != '\0'; ++length)
    code = code * 2 + (bits[length] == '1' ? 1 : 0);
  return static_cast<uint16_t>((code << (kCodeWordBits - length)) | length);
}

constexpr uint32_t kShortListWords = kShortCodeSlots;  // up to 15 symbols and the end word
constexpr uint32_t kUnaryListWords = 10;               // 9 symbols and the end word
using ShortList = std::array<uint16_t, kShortListWords>;
using UnaryList = std::array<uint16_t, kUnaryListWords>;

// Symbols 0-8 are short matches of length 2-10, 9 repeats the last match, 10-13 reuse a recent
// distance and 14 (only in the two variants) is the far match.
constexpr ShortList kShortCodeLowList = {CodeWord("0"),
                                         CodeWord("101"),
                                         CodeWord("1101"),
                                         CodeWord("1110"),
                                         CodeWord("11110"),
                                         CodeWord("111110"),
                                         CodeWord("1111110"),
                                         CodeWord("11111110"),
                                         CodeWord("11111111"),
                                         CodeWord("1100"),
                                         CodeWord("1000"),
                                         CodeWord("10010"),
                                         CodeWord("100110"),
                                         CodeWord("100111"),
                                         0,
                                         0};
constexpr ShortList kShortCodeHighList = {CodeWord("00"),
                                          CodeWord("010"),
                                          CodeWord("011"),
                                          CodeWord("101"),
                                          CodeWord("1101"),
                                          CodeWord("1110"),
                                          CodeWord("11110"),
                                          CodeWord("111110"),
                                          CodeWord("111111"),
                                          CodeWord("1100"),
                                          CodeWord("1000"),
                                          CodeWord("10010"),
                                          CodeWord("100110"),
                                          CodeWord("100111"),
                                          0,
                                          0};
// The variants split the three-bit code 101 into 1010 (the same symbol) and 1011 (symbol 14).
constexpr ShortList kShortCodeLowAltList = {
    CodeWord("0"),        CodeWord("1010"),   CodeWord("1101"),    CodeWord("1110"),
    CodeWord("11110"),    CodeWord("111110"), CodeWord("1111110"), CodeWord("11111110"),
    CodeWord("11111111"), CodeWord("1100"),   CodeWord("1000"),    CodeWord("10010"),
    CodeWord("100110"),   CodeWord("100111"), CodeWord("1011"),    0};
constexpr ShortList kShortCodeHighAltList = {
    CodeWord("00"),     CodeWord("010"),    CodeWord("011"),   CodeWord("1010"),
    CodeWord("1101"),   CodeWord("1110"),   CodeWord("11110"), CodeWord("111110"),
    CodeWord("111111"), CodeWord("1100"),   CodeWord("1000"),  CodeWord("10010"),
    CodeWord("100110"), CodeWord("100111"), CodeWord("1011"),  0};
// Symbol k < 8: k zero bits and a one bit. Symbol 8 (eight zero bits) only completes the
// table: the unary code is consulted only when one of the top 8 bits is set.
constexpr UnaryList kUnaryCodeList = {CodeWord("1"),        CodeWord("01"),
                                      CodeWord("001"),      CodeWord("0001"),
                                      CodeWord("00001"),    CodeWord("000001"),
                                      CodeWord("0000001"),  CodeWord("00000001"),
                                      CodeWord("00000000"), 0};

// ---- The canonical codes -----------------------------------------------------------------------

constexpr uint32_t CanonicalIndexOf(CodeId code) {
  return static_cast<uint32_t>(code) - static_cast<uint32_t>(CodeId::LengthCodeA);
}

struct CountVector {
  uint32_t symbols;
  uint32_t width;                                   // lookup width of the code
  std::array<uint16_t, kLongestCodeLength> counts;  // counts[L - 1]: codes of length L
};

// In CodeId order from LengthCodeA on.
constexpr std::array<CountVector, kCanonicalCodeCount> kCountVectors = {{
    {kLengthCodeSlots, kWideCodeWidth, {0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224}},      // LengthCodeA
    {kLengthCodeSlots, kWideCodeWidth, {0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220}},      // LengthCodeB
    {kPlaceCodeSlots, kWideCodeWidth, {0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224}},       // PlaceCode0
    {kPlaceCodeSlots, kWideCodeWidth, {0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130}},   // PlaceCode1
    {kPlaceCodeSlots, kNarrowCodeWidth, {0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0}},  // PlaceCode2
    {kPlaceCodeSlots, kNarrowCodeWidth, {0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0}},   // PlaceCode3
    {kPlaceCodeSlots, kNarrowCodeWidth, {0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0}},     // PlaceCode4
}};

// Each count vector must name every symbol once, describe a complete code (Kraft sum exactly 1,
// so every lookup entry is defined) and fit its lookup width.
constexpr bool CountVectorIsSound(const CountVector& v) {
  uint32_t symbols = 0;
  uint32_t kraft = 0;  // in units of 2^-12
  for (uint32_t length = 1; length <= kLongestCodeLength; ++length) {
    const uint32_t n = v.counts[length - 1];
    if (n != 0 && length > v.width) return false;
    symbols += n;
    kraft += n << (kLongestCodeLength - length);
  }
  return symbols == v.symbols && kraft == (1u << kLongestCodeLength);
}
static_assert(CountVectorIsSound(kCountVectors[0]) && CountVectorIsSound(kCountVectors[1]) &&
              CountVectorIsSound(kCountVectors[2]) && CountVectorIsSound(kCountVectors[3]) &&
              CountVectorIsSound(kCountVectors[4]) && CountVectorIsSound(kCountVectors[5]) &&
              CountVectorIsSound(kCountVectors[6]));
static_assert(kCodeListCapacity >= kPlaceCodeSlots + 1);

// An explicit list must cover every W-bit index exactly once: prefix-free and complete.
template <size_t N>
constexpr bool ExplicitListIsSound(const std::array<uint16_t, N>& list, uint32_t width) {
  std::array<uint8_t, 1u << kShortCodeWidth> covered{};
  if (width != kShortCodeWidth) return false;
  size_t s = 0;
  for (; s < N && list[s] != 0; ++s) {
    const uint32_t length = list[s] & kCodeWordLengthMask;
    if (length == 0 || length > width) return false;
    const uint32_t first = list[s] >> (kCodeWordBits - width);
    for (uint32_t i = 0; i < (1u << (width - length)); ++i) {
      if (first + i >= covered.size() || covered[first + i] != 0) return false;
      covered[first + i] = 1;
    }
  }
  if (s == N) return false;  // no end word
  for (uint8_t c : covered) {
    if (c == 0) return false;
  }
  return true;
}
static_assert(ExplicitListIsSound(kShortCodeLowList, kShortCodeWidth));
static_assert(ExplicitListIsSound(kShortCodeHighList, kShortCodeWidth));
static_assert(ExplicitListIsSound(kShortCodeLowAltList, kShortCodeWidth));
static_assert(ExplicitListIsSound(kShortCodeHighAltList, kShortCodeWidth));
static_assert(ExplicitListIsSound(kUnaryCodeList, kShortCodeWidth));
static_assert(kUnaryListWords - 1 <= kUnaryCodeSlots && kShortListWords - 1 <= kShortCodeSlots);

// The canonical widths are recorded twice (count vector, table size): they must agree.
constexpr bool TableFits(size_t table_size, CodeId code) {
  return table_size == (size_t{1} << kCountVectors[CanonicalIndexOf(code)].width);
}
static_assert(TableFits(sizeof(DecodeTables::LengthCodeA), CodeId::LengthCodeA));
static_assert(TableFits(sizeof(DecodeTables::LengthCodeB), CodeId::LengthCodeB));
static_assert(TableFits(sizeof(DecodeTables::PlaceCode0), CodeId::PlaceCode0));
static_assert(TableFits(sizeof(DecodeTables::PlaceCode1), CodeId::PlaceCode1));
static_assert(TableFits(sizeof(DecodeTables::PlaceCode2), CodeId::PlaceCode2));
static_assert(TableFits(sizeof(DecodeTables::PlaceCode3), CodeId::PlaceCode3));
static_assert(TableFits(sizeof(DecodeTables::PlaceCode4), CodeId::PlaceCode4));
static_assert(sizeof(DecodeTables::PlaceCode4Lengths) == kCountVectors[6].symbols);

// ---- Symbol tables, built by the compiler ------------------------------------------------------

using CodeListWords = std::array<uint16_t, kCodeListCapacity>;

// The code list of a count vector: what BuildCodeLists writes, as a value.
constexpr CodeListWords ExpandCountVector(const CountVector& vector) {
  CodeListWords list{};
  uint32_t code = 0;
  uint32_t s = 0;
  for (uint32_t length = 1; length <= kLongestCodeLength; ++length) {
    code *= 2;
    for (uint32_t n = 0; n < vector.counts[length - 1]; ++n) {
      list[s++] = static_cast<uint16_t>((code << (kCodeWordBits - length)) | length);
      ++code;
    }
  }
  return list;
}

// Fills one symbol table from a code list the way FillLookupTable fills a lookup table, with
// the length of the stored symbol byte beside it.
template <size_t Entries, size_t Words>
constexpr void FillSymbolTable(uint16_t (&table)[Entries],
                               const std::array<uint16_t, Words>& list) {
  constexpr uint32_t width = std::countr_zero(Entries);
  static_assert(Entries == (size_t{1} << width));
  for (uint32_t s = 0; list[s] != 0; ++s) {
    const uint32_t length = list[s] & kCodeWordLengthMask;
    const uint32_t stored = s & kSymbolByteMask;
    const uint32_t stored_length = list[stored] & kCodeWordLengthMask;
    const uint32_t first = list[s] >> (kCodeWordBits - width);
    for (uint32_t i = 0; i < (1u << (width - length)); ++i)
      table[first + i] = static_cast<uint16_t>(stored | (stored_length << kSymbolLengthShift));
  }
}

constexpr SymbolTables MakeSymbolTables() {
  SymbolTables t{};
  FillSymbolTable(t.ShortCodeLow, kShortCodeLowList);
  FillSymbolTable(t.ShortCodeHigh, kShortCodeHighList);
  FillSymbolTable(t.ShortCodeLowAlt, kShortCodeLowAltList);
  FillSymbolTable(t.ShortCodeHighAlt, kShortCodeHighAltList);
  FillSymbolTable(t.UnaryCode, kUnaryCodeList);
  FillSymbolTable(t.LengthCodeA, ExpandCountVector(kCountVectors[0]));
  FillSymbolTable(t.LengthCodeB, ExpandCountVector(kCountVectors[1]));
  FillSymbolTable(t.PlaceCode0, ExpandCountVector(kCountVectors[2]));
  FillSymbolTable(t.PlaceCode1, ExpandCountVector(kCountVectors[3]));
  FillSymbolTable(t.PlaceCode2, ExpandCountVector(kCountVectors[4]));
  FillSymbolTable(t.PlaceCode3, ExpandCountVector(kCountVectors[5]));
  FillSymbolTable(t.PlaceCode4, ExpandCountVector(kCountVectors[6]));
  return t;
}

// Process-wide: the expanded canonical codes. They never change once built.
uint16_t gCanonicalLists[kCanonicalCodeCount][kCodeListCapacity];

// Where each code's table and length array lie in DecodeTables, with its lookup width.
struct TablePlace {
  uint8_t* table;
  uint8_t* lengths;
  uint32_t width;
};

template <size_t TableSize, size_t Slots>
TablePlace PlaceOf(uint8_t (&table)[TableSize], uint8_t (&lengths)[Slots]) {
  static_assert((TableSize & (TableSize - 1)) == 0, "lookup tables hold 2^W entries");
  uint32_t width = 0;
  while ((size_t{1} << width) < TableSize)
    ++width;
  return {table, lengths, width};
}

}  // namespace

constexpr SymbolTables kSymbolTables = MakeSymbolTables();

void BuildCodeLists() {
  for (uint32_t c = 0; c < kCanonicalCodeCount; ++c) {
    const CodeListWords list = ExpandCountVector(kCountVectors[c]);  // ends in 0 words
    std::copy(list.begin(), list.end(), gCanonicalLists[c]);
  }
}

void FillLookupTable(uint32_t width, uint8_t* lengths, uint8_t* table, const uint16_t* list) {
  for (uint32_t s = 0; list[s] != 0; ++s) {
    const uint32_t word = list[s];
    const uint32_t length = word & kCodeWordLengthMask;
    lengths[s] = static_cast<uint8_t>(length);
    const uint32_t first = word >> (kCodeWordBits - width);
    std::memset(table + first, static_cast<int>(s & 0xFF), size_t{1} << (width - length));
  }
}

const uint16_t* CodeList(CodeId code) {
  switch (code) {
    case CodeId::ShortCodeLow:
      return kShortCodeLowList.data();
    case CodeId::ShortCodeHigh:
      return kShortCodeHighList.data();
    case CodeId::ShortCodeLowAlt:
      return kShortCodeLowAltList.data();
    case CodeId::ShortCodeHighAlt:
      return kShortCodeHighAltList.data();
    case CodeId::UnaryCode:
      return kUnaryCodeList.data();
    default:
      return gCanonicalLists[CanonicalIndexOf(code)];
  }
}

void BuildDecodeTables(DecoderWork& work) {
  DecodeTables& t = work.Tables;
  // Slots past a code's last symbol are never read; clear them so the block has no loose bytes.
  std::memset(&t, 0, sizeof t);
  const TablePlace places[kCodeCount] = {
      PlaceOf(t.ShortCodeLow, t.ShortCodeLowLengths),
      PlaceOf(t.ShortCodeHigh, t.ShortCodeHighLengths),
      PlaceOf(t.ShortCodeLowAlt, t.ShortCodeLowAltLengths),
      PlaceOf(t.ShortCodeHighAlt, t.ShortCodeHighAltLengths),
      PlaceOf(t.UnaryCode, t.UnaryCodeLengths),
      PlaceOf(t.LengthCodeA, t.LengthCodeALengths),
      PlaceOf(t.LengthCodeB, t.LengthCodeBLengths),
      PlaceOf(t.PlaceCode0, t.PlaceCode0Lengths),
      PlaceOf(t.PlaceCode1, t.PlaceCode1Lengths),
      PlaceOf(t.PlaceCode2, t.PlaceCode2Lengths),
      PlaceOf(t.PlaceCode3, t.PlaceCode3Lengths),
      PlaceOf(t.PlaceCode4, t.PlaceCode4Lengths),
  };
  for (uint32_t c = 0; c < kCodeCount; ++c) {
    FillLookupTable(places[c].width, places[c].lengths, places[c].table,
                    CodeList(static_cast<CodeId>(c)));
  }
  // Packed bytes that were never delivered can still be peeked at by damaged data; a cleared
  // buffer makes such input decode the same way on every run.
  std::memset(work.InputBuffer, 0, sizeof work.InputBuffer);
  // Whatever the block held before: the first fresh stream clears the whole ring.
  work.RingDirty = kHistoryRingSize;
}

}  // namespace decode
