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

namespace decode {

// ---- Code choice ------------------------------------------------------------------------------

// Literal places: PlaceCode4 above 0x75FF, PlaceCode3 above 0x5DFF, PlaceCode2 above 0x35FF,
// PlaceCode1 above 0x0DFF, PlaceCode0 otherwise.
inline constexpr uint32_t kLiteralCode4Above = 0x75FF;
inline constexpr uint32_t kLiteralCode3Above = 0x5DFF;
inline constexpr uint32_t kLiteralCode2Above = 0x35FF;
inline constexpr uint32_t kLiteralCode1Above = 0x0DFF;
// Long-distance places: PlaceCode2 above 0x28FF, PlaceCode1 above 0x06FF, PlaceCode0 otherwise.
inline constexpr uint32_t kLongDistCode2Above = 0x28FF;
inline constexpr uint32_t kLongDistCode1Above = 0x06FF;
// Long length symbols: LengthCodeB from 122, LengthCodeA from 64, the direct form below.
inline constexpr uint32_t kLongLenCodeBFrom = 122;
inline constexpr uint32_t kLongLenCodeAFrom = 64;
// Short symbols: the High code of the pair in force from 37.
inline constexpr uint32_t kShortLenHighFrom = 37;

// Running averages: avg += x, then avg -= avg >> shift.
inline constexpr uint32_t kLiteralPlaceAvgShift = 8;
inline constexpr uint32_t kLongDistPlaceAvgShift = 8;
inline constexpr uint32_t kShortLenAvgShift = 4;
inline constexpr uint32_t kLongLenAvgShift = 5;
inline constexpr uint32_t kNearMatchAvgShift = 8;

// Weights: +16 per token; above 255 the weight becomes 0x90 and the other one is halved.
inline constexpr int32_t kWeightStep = 16;
inline constexpr int32_t kWeightLimit = 255;
inline constexpr int32_t kWeightAfterOverflow = 0x90;

// Literal mode starts on a literal decoded when this many literals came before it outside
// literal mode and the flag byte is used up.
inline constexpr int32_t kLiteralRunForMode = 16;
// In literal mode, place symbol 0 (codes of 4 to 8 zero bits) and symbol 256 (all ones) share
// the table entry 0; a peek above this value can only be symbol 256.
inline constexpr uint32_t kEscapePeekLimit = 0x0FFF;
inline constexpr uint32_t kEscapeSymbol = 256;

inline constexpr uint32_t kTopBit = 0x8000;     // bit 15 of a peek: the next stream bit
inline constexpr uint32_t kSecondBit = 0x4000;  // bit 14: the one after it

// Long matches.
inline constexpr uint32_t kLongDistanceLowBits = 7;
inline constexpr uint32_t kLongMatchBase = 3;
inline constexpr uint32_t kShortDistanceLimit = 256;  // distances up to this get +8 (long)
inline constexpr uint32_t kShortDistanceBonus = 8;
inline constexpr uint32_t kNearMatchLimit = 0xB0;  // above: FarDistance becomes far
inline constexpr uint32_t kFarLiteralAvgFrom = 0x2A00;
inline constexpr uint32_t kDirectLengthBits = 16;  // a direct-form symbol below 256 is 16 bits
inline constexpr uint32_t kDirectLengthLimit = 256;
inline constexpr uint32_t kUnaryPeekShift = 8;

// Short family.
inline constexpr uint32_t kShortSymbolRepeat = 9;
inline constexpr uint32_t kShortSymbolRecentFirst = 10;
inline constexpr uint32_t kShortSymbolRecentLast = 13;
inline constexpr uint32_t kShortSymbolFar = 14;
inline constexpr uint32_t kShortMatchBase = 2;
inline constexpr uint32_t kRecentMatchBase = 2;
inline constexpr uint32_t kVariantSwitchLength = 257;  // LengthCodeA symbol 255 + 2
inline constexpr uint32_t kFarMatchBase = 5;
inline constexpr uint32_t kFarDistanceBase = 32768;
inline constexpr uint32_t kFarDistanceBits = 15;
inline constexpr uint32_t kRepeatsBeforeBit = 2;

// Literal-mode match.
inline constexpr uint32_t kEscapeMatchShort = 3;
inline constexpr uint32_t kEscapeMatchLong = 4;
inline constexpr uint32_t kEscapeIndexShift = 4;  // bits 13-4 of the peek index PlaceCode2
inline constexpr uint32_t kEscapeIndexMask = kNarrowCodeEntries - 1;
inline constexpr uint32_t kEscapeLowBits = 5;

QV_DECODER_INLINE uint16_t UpdateAverage(uint32_t avg, uint32_t x, uint32_t shift) {
  const uint16_t sum = static_cast<uint16_t>(avg + x);
  return static_cast<uint16_t>(sum - (sum >> shift));
}

QV_DECODER_INLINE void AddWeight(int32_t& weight, int32_t& other) {
  weight += kWeightStep;
  if (weight > kWeightLimit) {
    weight = kWeightAfterOverflow;
    other >>= 1;
  }
}

// Appends the record of a match to the recent distances and makes it the last match.
QV_DECODER_INLINE void RememberMatch(DecoderState& s, uint32_t distance, uint32_t length) {
  s.RecentDistances[s.RecentIndex & kRecentIndexMask] = distance;
  s.RecentIndex = (s.RecentIndex + 1) & kRecentIndexMask;
  s.LastLength = length;
  s.LastDistance = distance;
}

// ---- ReadFlagByte -----------------------------------------------------------------------------

QV_DECODER_INLINE void ReadFlagByte(Decoder& d) {
  DecoderState& s = *d.State;
  const uint32_t place = ReadSymbol(d, d.Tables->PlaceCode2, d.Tables->PlaceCode2Lengths);
  d.FlagByte = s.FlagRanks[place] >> kRankValueShift;
  PromoteRank(s.FlagRanks, s.FlagGroupStart, place, kByteCounterLimit);
}

// ---- DecodeLiteral ----------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeLiteral(Decoder& d) {
  DecoderState& s = *d.State;
  const DecodeTables& t = *d.Tables;
  const uint32_t v = PeekBits(d);
  const uint32_t avg = s.LiteralPlaceAvg;
  uint32_t symbol;
  const uint8_t* lengths;
  if (avg > kLiteralCode2Above) {
    if (avg > kLiteralCode4Above) {
      symbol = t.PlaceCode4[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode4Lengths;
    } else if (avg > kLiteralCode3Above) {
      symbol = t.PlaceCode3[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode3Lengths;
    } else {
      symbol = t.PlaceCode2[v >> (kPeekBits - kNarrowCodeWidth)];
      lengths = t.PlaceCode2Lengths;
    }
  } else if (avg > kLiteralCode1Above) {
    symbol = t.PlaceCode1[v >> (kPeekBits - kWideCodeWidth)];
    lengths = t.PlaceCode1Lengths;
  } else {
    symbol = t.PlaceCode0[v >> (kPeekBits - kWideCodeWidth)];
    lengths = t.PlaceCode0Lengths;
  }

  uint32_t place;
  if (s.LiteralMode != 0) [[unlikely]] {
    if (symbol == 0 && v > kEscapePeekLimit) symbol = kEscapeSymbol;
    SkipBits(d, lengths[symbol]);
    if (symbol == 0) {
      // Escape: a 1 bit ends literal mode, a 0 bit starts a literal-mode match.
      const uint32_t e = PeekBits(d);
      SkipBits(d, 1);
      if ((e & kTopBit) != 0) {
        s.LiteralRun = 0;
        s.LiteralMode = 0;
        return;
      }
      const uint32_t length = (e & kSecondBit) != 0 ? kEscapeMatchLong : kEscapeMatchShort;
      const uint32_t high = t.PlaceCode2[(e >> kEscapeIndexShift) & kEscapeIndexMask];
      SkipBits(d, t.PlaceCode2Lengths[high] + 1u);
      const uint32_t distance =
          (high << kEscapeLowBits) + (PeekBits(d) >> (kPeekBits - kEscapeLowBits));
      SkipBits(d, kEscapeLowBits);
      CopyMatch(d, distance, length);
      return;
    }
    place = symbol - 1;
  } else {
    SkipBits(d, lengths[symbol]);
    place = symbol;
    if (s.LiteralRun >= kLiteralRunForMode && d.FlagBitsLeft == 0) s.LiteralMode = 1;
    s.LiteralRun = static_cast<int32_t>(static_cast<uint32_t>(s.LiteralRun) + 1);
  }

  s.LiteralPlaceAvg = UpdateAverage(s.LiteralPlaceAvg, place, kLiteralPlaceAvgShift);
  AddWeight(s.LiteralWeight, s.MatchWeight);
  d.Ring[d.OutPos] = static_cast<uint8_t>(s.LiteralRanks[place] >> kRankValueShift);
  d.OutPos = (d.OutPos + 1) & kHistoryRingMask;
  d.BytesRemaining = CountOff(d.BytesRemaining, 1);
  PromoteRank(s.LiteralRanks, s.LiteralGroupStart, place, kLiteralCounterLimit);
}

// ---- DecodeLongMatch --------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeLongMatch(Decoder& d) {
  DecoderState& s = *d.State;
  const DecodeTables& t = *d.Tables;
  s.LiteralRun = 0;
  AddWeight(s.MatchWeight, s.LiteralWeight);
  const uint32_t old_len_avg = s.LongLenAvg;

  uint32_t n;
  if (old_len_avg >= kLongLenCodeBFrom) {
    n = ReadSymbol(d, t.LengthCodeB, t.LengthCodeBLengths);
  } else if (old_len_avg >= kLongLenCodeAFrom) {
    n = ReadSymbol(d, t.LengthCodeA, t.LengthCodeALengths);
  } else {
    const uint32_t v = PeekBits(d);
    if (v < kDirectLengthLimit) {
      n = v;
      SkipBits(d, kDirectLengthBits);
    } else {
      n = t.UnaryCode[v >> kUnaryPeekShift];
      SkipBits(d, t.UnaryCodeLengths[n]);
    }
  }
  s.LongLenAvg = UpdateAverage(s.LongLenAvg, n, kLongLenAvgShift);

  uint32_t place;
  const uint32_t place_avg = s.LongDistPlaceAvg;
  if (place_avg > kLongDistCode2Above) {
    place = ReadSymbol(d, t.PlaceCode2, t.PlaceCode2Lengths);
  } else if (place_avg > kLongDistCode1Above) {
    place = ReadSymbol(d, t.PlaceCode1, t.PlaceCode1Lengths);
  } else {
    place = ReadSymbol(d, t.PlaceCode0, t.PlaceCode0Lengths);
  }
  s.LongDistPlaceAvg = UpdateAverage(s.LongDistPlaceAvg, place, kLongDistPlaceAvgShift);

  const uint32_t high = s.LongDistRanks[place] >> kRankValueShift;
  PromoteRank(s.LongDistRanks, s.LongDistGroupStart, place, kByteCounterLimit);
  const uint32_t distance =
      (high << kLongDistanceLowBits) + (PeekBits(d) >> (kPeekBits - kLongDistanceLowBits));
  SkipBits(d, kLongDistanceLowBits);

  const uint32_t old_near = s.NearMatchAvg;
  const int64_t far = s.FarDistance;
  if (n != 1 && n != 4) {
    if (n == 0 && distance <= far) {
      s.NearMatchAvg = UpdateAverage(s.NearMatchAvg, 1, kNearMatchAvgShift);
    } else if (s.NearMatchAvg > 0) {
      --s.NearMatchAvg;
    }
  }

  uint32_t length = n + kLongMatchBase;
  if (distance >= far) ++length;
  if (distance <= kShortDistanceLimit) length += kShortDistanceBonus;

  const bool far_threshold =
      old_near > kNearMatchLimit ||
      (s.LiteralPlaceAvg >= kFarLiteralAvgFrom && old_len_avg < kLongLenCodeAFrom);
  s.FarDistance = far_threshold ? kFarDistanceFar : kFarDistanceNear;

  RememberMatch(s, distance, length);
  CopyMatch(d, distance, length);
}

// ---- DecodeShortMatch -------------------------------------------------------------------------

QV_DECODER_INLINE void DecodeShortMatch(Decoder& d) {
  DecoderState& s = *d.State;
  const DecodeTables& t = *d.Tables;
  s.LiteralRun = 0;
  uint32_t v = PeekBits(d);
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
  const bool high = s.ShortLenAvg >= kShortLenHighFrom;
  if ((s.ShortTableVariant & 1) == 0) {
    table = high ? t.ShortCodeHigh : t.ShortCodeLow;
    lengths = high ? t.ShortCodeHighLengths : t.ShortCodeLowLengths;
  } else {
    table = high ? t.ShortCodeHighAlt : t.ShortCodeLowAlt;
    lengths = high ? t.ShortCodeHighAltLengths : t.ShortCodeLowAltLengths;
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
    const uint32_t distance = kFarDistanceBase + (PeekBits(d) >> (kPeekBits - kFarDistanceBits));
    SkipBits(d, kFarDistanceBits);
    s.LastLength = length;
    s.LastDistance = distance;
    CopyMatch(d, distance, length);
    return;
  }
  if (symbol >= kShortSymbolRecentFirst) {
    d.RepeatCount = 0;
    const uint32_t back = symbol - kShortSymbolRepeat;  // 1 = the most recent distance
    const uint32_t distance = s.RecentDistances[(s.RecentIndex - back) & kRecentIndexMask];
    uint32_t length = ReadSymbol(d, t.LengthCodeA, t.LengthCodeALengths) + kRecentMatchBase;
    if (symbol == kShortSymbolRecentFirst && length == kVariantSwitchLength) {
      s.ShortTableVariant = 1 - (s.ShortTableVariant & 1);
      return;
    }
    if (distance > kShortDistanceLimit) ++length;
    // Strictly greater: unlike a long match, a distance equal to FarDistance gets nothing.
    if (static_cast<int64_t>(distance) > s.FarDistance) ++length;
    RememberMatch(s, distance, length);
    CopyMatch(d, distance, length);
    return;
  }

  d.RepeatCount = 0;
  s.ShortLenAvg = UpdateAverage(s.ShortLenAvg, symbol, kShortLenAvgShift);
  const uint32_t place = ReadSymbol(d, t.PlaceCode2, t.PlaceCode2Lengths);
  const uint32_t distance = TakeShortDistance(s.ShortDistOrder, place) + 1;
  const uint32_t length = symbol + kShortMatchBase;
  RememberMatch(s, distance, length);
  CopyMatch(d, distance, length);
}

}  // namespace decode
