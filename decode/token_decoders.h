#pragma once
// The token decoders: a flag byte, a literal (or, in literal mode, an escape), a long match,
// and one token of the short family (short match, repeat, recent-distance match, variant
// switch, far match). They read symbols with the static codes, translate places through the
// ranking tables, keep the running averages and weights that choose the codes of the symbols
// that follow, and produce output into the HistoryRing.
//
// Tokens in stream order of their fields:
//   literal               literal place
//   long match            length symbol, long-distance place, 7 distance bits
//   short match           short symbol 0-8, short-distance place
//   repeat                short symbol 9; after two repeats in a row a single 1 bit
//   recent-distance match short symbol 10-13, LengthCodeA symbol
//   variant switch        short symbol 10 with LengthCodeA symbol 255
//   far match             short symbol 14, LengthCodeB symbol, 15 distance bits
//   literal-mode match    place symbol 0, a 0 bit, a length bit, PlaceCode2 place, 5 bits
//   literal-mode end      place symbol 0, a 1 bit

#include <cstdint>

#include "decode/bit_input.h"
#include "decode/decoder_context.h"
#include "decode/decoder_state.h"
#include "decode/rank_tables.h"
#include "decode/token_model.h"

namespace decode {

inline constexpr uint32_t kTopBit = 0x8000;     // bit 15 of a peek: the next stream bit
inline constexpr uint32_t kSecondBit = 0x4000;  // bit 14: the one after it
// Literal-mode match: bits 13-4 of the peek that saw the 0 bit index PlaceCode2.
inline constexpr uint32_t kEscapeIndexShift = 4;
inline constexpr uint32_t kEscapeIndexMask = kNarrowCodeEntries - 1;

// The length array of a place code in the work block's tables.
QV_DECODER_INLINE const uint8_t* PlaceCodeLengths(const DecodeTables& t, CodeId code) {
  switch (code) {
    case CodeId::PlaceCode4:
      return t.PlaceCode4Lengths;
    case CodeId::PlaceCode3:
      return t.PlaceCode3Lengths;
    case CodeId::PlaceCode2:
      return t.PlaceCode2Lengths;
    case CodeId::PlaceCode1:
      return t.PlaceCode1Lengths;
    default:
      return t.PlaceCode0Lengths;
  }
}

// ---- ReadFlagByte -----------------------------------------------------------------------------

QV_DECODER_INLINE void ReadFlagByte(Decoder& d) {
  const uint32_t place = ReadSymbol(d, kSymbolTables.PlaceCode2);
  d.FlagWord = FullFlagWord(TakeFlagByte(*d.State, place));
}

// ---- DecodeLiteral ----------------------------------------------------------------------------

// The symbol-table entry of the literal place that the peek v starts with, in the place code
// the literal place average picks.
QV_DECODER_INLINE uint32_t LookUpLiteral(uint32_t v, CodeId code) {
  const SymbolTables& t = kSymbolTables;
  switch (code) {
    case CodeId::PlaceCode4:
      return t.PlaceCode4[v >> (kPeekBits - kNarrowCodeWidth)];
    case CodeId::PlaceCode3:
      return t.PlaceCode3[v >> (kPeekBits - kNarrowCodeWidth)];
    case CodeId::PlaceCode2:
      return t.PlaceCode2[v >> (kPeekBits - kNarrowCodeWidth)];
    case CodeId::PlaceCode1:
      return t.PlaceCode1[v >> (kPeekBits - kWideCodeWidth)];
    default:
      return t.PlaceCode0[v >> (kPeekBits - kWideCodeWidth)];
  }
}

QV_DECODER_INLINE void DecodeLiteral(Decoder& d) {
  DecoderState& s = *d.State;
  const SymbolTables& t = kSymbolTables;
  const uint32_t v = PeekWindow(d);
  const CodeId code = LiteralPlaceCode(s.LiteralPlaceAvg);
  const uint32_t entry = LookUpLiteral(v, code);
  uint32_t symbol = entry & kSymbolByteMask;

  uint32_t place;
  if (s.LiteralMode != 0) [[unlikely]] {
    if (symbol == 0 && v > kEscapePeekLimit) {
      // Symbol 256 (place 255): its length is in the code's length array.
      symbol = kEscapeSymbol;
      SkipBits(d, PlaceCodeLengths(*d.Tables, code)[kEscapeSymbol]);
    } else {
      SkipBits(d, entry >> kSymbolLengthShift);
    }
    if (symbol == 0) {
      // Escape: a 1 bit ends literal mode, a 0 bit starts a literal-mode match.
      const uint32_t e = PeekWindow(d);
      SkipBits(d, 1);
      if ((e & kTopBit) != 0) {
        EndLiteralMode(s);
        return;
      }
      const uint32_t length = (e & kSecondBit) != 0 ? kEscapeMatchLong : kEscapeMatchShort;
      const uint32_t high_entry = t.PlaceCode2[(e >> kEscapeIndexShift) & kEscapeIndexMask];
      const uint32_t high = high_entry & kSymbolByteMask;
      SkipBits(d, (high_entry >> kSymbolLengthShift) + 1u);
      const uint32_t distance =
          (high << kEscapeLowBits) + (PeekWindow(d) >> (kPeekBits - kEscapeLowBits));
      SkipBits(d, kEscapeLowBits);
      CopyMatch(d, distance, length);
      return;
    }
    place = symbol - 1;
  } else {
    SkipBits(d, entry >> kSymbolLengthShift);
    place = symbol;
    CountLiteral(s, FlagBitsLeft(d));
  }

  d.Ring[d.OutPos] = TakeLiteral(s, place);
  d.OutPos = (d.OutPos + 1) & kHistoryRingMask;
  d.BytesRemaining = CountOff(d.BytesRemaining, 1);
}

// ---- DecodeLiteralModeRun ---------------------------------------------------------------------
//
// Literal mode lasts for dozens of steps at a time, each of them one literal. This loop takes
// such steps with the place average and the weights in registers: the full loop keeps them in
// the DecoderState, which it has to read and write at every step. Each iteration is one step
// as DecodeSteps takes it: it starts with the same checks, and an output check or a refill that
// is due ends the run before the step, so that DecodeSteps makes it at the same step. Place
// symbol 0 (the escape, or place 255, whose length only the length array knows) ends the run
// before anything of its step is consumed; DecodeLiteral decodes that step. Returns the
// number of steps taken.
inline constexpr uint32_t kStepsPerFill = 2;
static_assert(kLongestCodeLength * (kStepsPerFill - 1) + kPeekBits <= kWindowHeldAfterFill,
              "the steps between two fills must find their peeks in the window");

QV_DECODER_INLINE uint32_t DecodeLiteralModeRun(Decoder& d, int32_t check_at) {
  DecoderState& s = *d.State;
  uint16_t place_avg = s.LiteralPlaceAvg;
  int32_t literal_weight = s.LiteralWeight;
  int32_t match_weight = s.MatchWeight;
  uint32_t steps = 0;
  for (;; ++steps) {
    if (d.BytesRemaining <= check_at || d.BitPos >= kRefillThreshold * kBitsPerByte) break;
    // A literal takes at most 12 bits, so a window filled at one step still holds the next
    // step's peek: filling at every other step takes the fill out of the chain of dependent
    // operations from one literal's length to the next one's lookup half the time. (A second
    // fill at the first step changes nothing.)
    if (steps % kStepsPerFill == 0) FillWindow(d);
    const uint32_t entry = LookUpLiteral(PeekWindow(d), LiteralPlaceCode(place_avg));
    const uint32_t symbol = entry & kSymbolByteMask;
    if (symbol == 0) break;
    SkipBits(d, entry >> kSymbolLengthShift);
    d.Ring[d.OutPos] =
        TakeLiteral(s, place_avg, literal_weight, match_weight, symbol - 1);  // place + 1 sent
    d.OutPos = (d.OutPos + 1) & kHistoryRingMask;
    d.BytesRemaining = CountOff(d.BytesRemaining, 1);
  }
  s.LiteralPlaceAvg = place_avg;
  s.LiteralWeight = literal_weight;
  s.MatchWeight = match_weight;
  return steps;
}

// ---- DecodeLongMatch --------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeLongMatch(Decoder& d) {
  DecoderState& s = *d.State;
  const SymbolTables& t = kSymbolTables;
  const uint32_t old_len_avg = BeginLongMatch(s);

  uint32_t n;
  switch (LongLengthFormFor(old_len_avg)) {
    case LongLengthForm::kCodeB:
      n = ReadSymbol(d, t.LengthCodeB);
      break;
    case LongLengthForm::kCodeA:
      n = ReadSymbol(d, t.LengthCodeA);
      break;
    default: {
      const uint32_t v = PeekWindow(d);
      if (v < kDirectLengthLimit) {
        n = v;
        SkipBits(d, kDirectLengthBits);
      } else {
        const uint32_t entry = t.UnaryCode[v >> kUnaryPeekShift];
        n = entry & kSymbolByteMask;
        SkipBits(d, entry >> kSymbolLengthShift);
      }
      break;
    }
  }
  NoteLongLength(s, n);

  uint32_t place;
  switch (LongDistPlaceCode(s.LongDistPlaceAvg)) {
    case CodeId::PlaceCode2:
      place = ReadSymbol(d, t.PlaceCode2);
      break;
    case CodeId::PlaceCode1:
      place = ReadSymbol(d, t.PlaceCode1);
      break;
    default:
      place = ReadSymbol(d, t.PlaceCode0);
      break;
  }
  const uint32_t high = TakeLongDistHigh(s, place);
  const uint32_t distance =
      (high << kLongDistanceLowBits) + (PeekWindow(d) >> (kPeekBits - kLongDistanceLowBits));
  SkipBits(d, kLongDistanceLowBits);

  const uint32_t length = FinishLongMatch(s, n, distance, old_len_avg);
  CopyMatch(d, distance, length);
}

// ---- DecodeShortMatch -------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeShortMatch(Decoder& d) {
  DecoderState& s = *d.State;
  const SymbolTables& t = kSymbolTables;
  BeginShortToken(s);
  uint32_t v = PeekWindow(d);
  if (d.RepeatCount == kRepeatsBeforeBit) {
    SkipBits(d, 1);
    if ((v & kTopBit) != 0) {
      CopyMatch(d, s.LastDistance, s.LastLength);
      return;
    }
    d.RepeatCount = 0;
    v <<= 1;
  }

  const uint16_t* table;
  switch (ShortSymbolCode(s)) {
    case CodeId::ShortCodeHigh:
      table = t.ShortCodeHigh;
      break;
    case CodeId::ShortCodeLowAlt:
      table = t.ShortCodeLowAlt;
      break;
    case CodeId::ShortCodeHighAlt:
      table = t.ShortCodeHighAlt;
      break;
    default:
      table = t.ShortCodeLow;
      break;
  }
  const uint32_t entry = table[(v >> (kPeekBits - kShortCodeWidth)) & (kShortCodeEntries - 1)];
  const uint32_t symbol = entry & kSymbolByteMask;
  SkipBits(d, entry >> kSymbolLengthShift);

  if (symbol == kShortSymbolRepeat) {
    ++d.RepeatCount;
    CopyMatch(d, s.LastDistance, s.LastLength);
    return;
  }
  if (symbol == kShortSymbolFar) {
    d.RepeatCount = 0;
    const uint32_t length = ReadSymbol(d, t.LengthCodeB) + kFarMatchBase;
    const uint32_t distance = kFarDistanceBase + (PeekWindow(d) >> (kPeekBits - kFarDistanceBits));
    SkipBits(d, kFarDistanceBits);
    FinishFarMatch(s, distance, length);
    CopyMatch(d, distance, length);
    return;
  }
  if (symbol >= kShortSymbolRecentFirst) {
    d.RepeatCount = 0;
    const uint32_t distance = RecentDistance(s, symbol);
    const uint32_t length_symbol = ReadSymbol(d, t.LengthCodeA);
    if (IsVariantSwitch(symbol, length_symbol)) {
      SwitchShortVariant(s);
      return;
    }
    const uint32_t length = RecentMatchLength(length_symbol, distance, s.FarDistance);
    FinishRecentMatch(s, distance, length);
    CopyMatch(d, distance, length);
    return;
  }

  d.RepeatCount = 0;
  NoteShortLength(s, symbol);
  const uint32_t place = ReadSymbol(d, t.PlaceCode2);
  const uint32_t distance = TakeShortMatch(s, symbol, place);
  CopyMatch(d, distance, symbol + kShortMatchBase);
}

}  // namespace decode
