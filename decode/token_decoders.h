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

// ---- ReadFlagByte -----------------------------------------------------------------------------

QV_DECODER_INLINE void ReadFlagByte(Decoder& d) {
  const uint32_t place = ReadSymbol(d, d.Tables->PlaceCode2, d.Tables->PlaceCode2Lengths);
  d.FlagByte = TakeFlagByte(*d.State, place);
}

// ---- DecodeLiteral ----------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeLiteral(Decoder& d) {
  DecoderState& s = *d.State;
  const DecodeTables& t = *d.Tables;
  const uint32_t v = PeekWindow(d);
  uint32_t symbol;
  const uint8_t* lengths;
  switch (LiteralPlaceCode(s.LiteralPlaceAvg)) {
    case CodeId::PlaceCode4:
      symbol = t.PlaceCode4[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode4Lengths;
      break;
    case CodeId::PlaceCode3:
      symbol = t.PlaceCode3[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode3Lengths;
      break;
    case CodeId::PlaceCode2:
      symbol = t.PlaceCode2[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode2Lengths;
      break;
    case CodeId::PlaceCode1:
      symbol = t.PlaceCode1[v >> (kPeekBits - kWideCodeWidth)];
      lengths = t.PlaceCode1Lengths;
      break;
    default:
      symbol = t.PlaceCode0[v >> (kPeekBits - kWideCodeWidth)];
      lengths = t.PlaceCode0Lengths;
      break;
  }

  uint32_t place;
  if (s.LiteralMode != 0) [[unlikely]] {
    if (symbol == 0 && v > kEscapePeekLimit) symbol = kEscapeSymbol;
    SkipBits(d, lengths[symbol]);
    if (symbol == 0) {
      // Escape: a 1 bit ends literal mode, a 0 bit starts a literal-mode match.
      const uint32_t e = PeekWindow(d);
      SkipBits(d, 1);
      if ((e & kTopBit) != 0) {
        EndLiteralMode(s);
        return;
      }
      const uint32_t length = (e & kSecondBit) != 0 ? kEscapeMatchLong : kEscapeMatchShort;
      const uint32_t high = t.PlaceCode2[(e >> kEscapeIndexShift) & kEscapeIndexMask];
      SkipBits(d, t.PlaceCode2Lengths[high] + 1u);
      const uint32_t distance =
          (high << kEscapeLowBits) + (PeekWindow(d) >> (kPeekBits - kEscapeLowBits));
      SkipBits(d, kEscapeLowBits);
      CopyMatch(d, distance, length);
      return;
    }
    place = symbol - 1;
  } else {
    SkipBits(d, lengths[symbol]);
    place = symbol;
    CountLiteral(s, d.FlagBitsLeft);
  }

  d.Ring[d.OutPos] = TakeLiteral(s, place);
  d.OutPos = (d.OutPos + 1) & kHistoryRingMask;
  d.BytesRemaining = CountOff(d.BytesRemaining, 1);
}

// ---- DecodeLongMatch --------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeLongMatch(Decoder& d) {
  DecoderState& s = *d.State;
  const DecodeTables& t = *d.Tables;
  const uint32_t old_len_avg = BeginLongMatch(s);

  uint32_t n;
  switch (LongLengthFormFor(old_len_avg)) {
    case LongLengthForm::kCodeB:
      n = ReadSymbol(d, t.LengthCodeB, t.LengthCodeBLengths);
      break;
    case LongLengthForm::kCodeA:
      n = ReadSymbol(d, t.LengthCodeA, t.LengthCodeALengths);
      break;
    default: {
      const uint32_t v = PeekWindow(d);
      if (v < kDirectLengthLimit) {
        n = v;
        SkipBits(d, kDirectLengthBits);
      } else {
        n = t.UnaryCode[v >> kUnaryPeekShift];
        SkipBits(d, t.UnaryCodeLengths[n]);
      }
      break;
    }
  }
  NoteLongLength(s, n);

  uint32_t place;
  switch (LongDistPlaceCode(s.LongDistPlaceAvg)) {
    case CodeId::PlaceCode2:
      place = ReadSymbol(d, t.PlaceCode2, t.PlaceCode2Lengths);
      break;
    case CodeId::PlaceCode1:
      place = ReadSymbol(d, t.PlaceCode1, t.PlaceCode1Lengths);
      break;
    default:
      place = ReadSymbol(d, t.PlaceCode0, t.PlaceCode0Lengths);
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
  const DecodeTables& t = *d.Tables;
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

  const uint8_t* table;
  const uint8_t* lengths;
  switch (ShortSymbolCode(s)) {
    case CodeId::ShortCodeHigh:
      table = t.ShortCodeHigh;
      lengths = t.ShortCodeHighLengths;
      break;
    case CodeId::ShortCodeLowAlt:
      table = t.ShortCodeLowAlt;
      lengths = t.ShortCodeLowAltLengths;
      break;
    case CodeId::ShortCodeHighAlt:
      table = t.ShortCodeHighAlt;
      lengths = t.ShortCodeHighAltLengths;
      break;
    default:
      table = t.ShortCodeLow;
      lengths = t.ShortCodeLowLengths;
      break;
  }
  const uint32_t symbol = table[(v >> (kPeekBits - kShortCodeWidth)) & (kShortCodeEntries - 1)];
  SkipBits(d, lengths[symbol]);

  if (symbol == kShortSymbolRepeat) {
    ++d.RepeatCount;
    CopyMatch(d, s.LastDistance, s.LastLength);
    return;
  }
  if (symbol == kShortSymbolFar) {
    d.RepeatCount = 0;
    const uint32_t length = ReadSymbol(d, t.LengthCodeB, t.LengthCodeBLengths) + kFarMatchBase;
    const uint32_t distance = kFarDistanceBase + (PeekWindow(d) >> (kPeekBits - kFarDistanceBits));
    SkipBits(d, kFarDistanceBits);
    FinishFarMatch(s, distance, length);
    CopyMatch(d, distance, length);
    return;
  }
  if (symbol >= kShortSymbolRecentFirst) {
    d.RepeatCount = 0;
    const uint32_t distance = RecentDistance(s, symbol);
    const uint32_t length_symbol = ReadSymbol(d, t.LengthCodeA, t.LengthCodeALengths);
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
  const uint32_t place = ReadSymbol(d, t.PlaceCode2, t.PlaceCode2Lengths);
  const uint32_t distance = TakeShortMatch(s, symbol, place);
  CopyMatch(d, distance, symbol + kShortMatchBase);
}

}  // namespace decode
