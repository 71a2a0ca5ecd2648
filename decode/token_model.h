#pragma once
// The token model of the version-15 method: everything that the packed stream does not spell
// out but that both ends must compute alike. The decoder (decode/token_decoders.h) and the
// encoder (encode/) drive this one copy of it:
//
//   - which static code reads each symbol, picked by the running averages and the short-code
//     variant (the averages are read before the token updates them);
//   - the running averages, the two weights that give the flag bits their meaning, and the
//     ranking tables (decode/rank_tables.h) that turn places into values;
//   - how a token's symbols become a match length and distance, and what every token kind
//     changes: the literal run and literal mode, the near-match counter and the far threshold,
//     the recent distances and the last match.
//
// A token's steps come in the order in which the decoder reads its fields. The decoder calls
// them with symbols it read; the encoder calls them with symbols it is about to write, and in
// between asks the inverse questions (which length symbol gives this length, which place holds
// this value) that only it needs.

#include <cstdint>

#include "decode/code_tables.h"
#include "decode/decoder_context.h"
#include "decode/decoder_work.h"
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

// The place code of the next literal.
QV_DECODER_INLINE CodeId LiteralPlaceCode(uint32_t literal_place_avg) {
  if (literal_place_avg > kLiteralCode2Above) {
    if (literal_place_avg > kLiteralCode4Above) return CodeId::PlaceCode4;
    if (literal_place_avg > kLiteralCode3Above) return CodeId::PlaceCode3;
    return CodeId::PlaceCode2;
  }
  return literal_place_avg > kLiteralCode1Above ? CodeId::PlaceCode1 : CodeId::PlaceCode0;
}

// The place code of the next long-distance high part.
QV_DECODER_INLINE CodeId LongDistPlaceCode(uint32_t long_dist_place_avg) {
  if (long_dist_place_avg > kLongDistCode2Above) return CodeId::PlaceCode2;
  return long_dist_place_avg > kLongDistCode1Above ? CodeId::PlaceCode1 : CodeId::PlaceCode0;
}

// How the next long-match length symbol is sent. The direct form: a symbol below 8 as that many
// 0 bits and a 1 bit (UnaryCode), any symbol as 16 bits whose top 8 are 0 (the symbol itself).
enum class LongLengthForm : uint8_t { kDirect, kCodeA, kCodeB };
inline constexpr uint32_t kDirectLengthBits = 16;  // a direct-form symbol below 256 is 16 bits
inline constexpr uint32_t kDirectLengthLimit = 256;
inline constexpr uint32_t kUnaryPeekShift = 8;  // the unary code reads the top 8 bits
inline constexpr uint32_t kUnarySymbols = 8;    // symbols 0-7 have a unary code

QV_DECODER_INLINE LongLengthForm LongLengthFormFor(uint32_t long_len_avg) {
  if (long_len_avg >= kLongLenCodeBFrom) return LongLengthForm::kCodeB;
  return long_len_avg >= kLongLenCodeAFrom ? LongLengthForm::kCodeA : LongLengthForm::kDirect;
}

// The short code in force: the variant picks the pair, ShortLenAvg the member.
QV_DECODER_INLINE CodeId ShortSymbolCode(const DecoderState& s) {
  const bool high = s.ShortLenAvg >= kShortLenHighFrom;
  if ((s.ShortTableVariant & 1) == 0) return high ? CodeId::ShortCodeHigh : CodeId::ShortCodeLow;
  return high ? CodeId::ShortCodeHighAlt : CodeId::ShortCodeLowAlt;
}

// ---- Averages and weights ---------------------------------------------------------------------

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

QV_DECODER_INLINE uint16_t UpdateAverage(uint32_t avg, uint32_t x, uint32_t shift) {
  const uint16_t sum = static_cast<uint16_t>(avg + x);
  return static_cast<uint16_t>(sum - (sum >> shift));
}

// Written without a branch: an overflow comes every few tokens of a kind, too irregularly for
// the processor to foresee.
QV_DECODER_INLINE void AddWeight(int32_t& weight, int32_t& other) {
  const int32_t added = weight + kWeightStep;
  const bool overflow = added > kWeightLimit;
  weight = overflow ? kWeightAfterOverflow : added;
  other >>= static_cast<int32_t>(overflow);
}

// Flag bits form the prefix code 1 / 01 / 00: 1 is the kind the weights favour (a long match
// while MatchWeight is above LiteralWeight, a literal otherwise), 01 the other kind, 00 a token
// of the short family.
QV_DECODER_INLINE bool MatchesFavoured(const DecoderState& s) {
  return s.MatchWeight > s.LiteralWeight;
}

// Appends the record of a match to the recent distances and makes it the last match.
QV_DECODER_INLINE void RememberMatch(DecoderState& s, uint32_t distance, uint32_t length) {
  s.RecentDistances[s.RecentIndex & kRecentIndexMask] = distance;
  s.RecentIndex = (s.RecentIndex + 1) & kRecentIndexMask;
  s.LastLength = length;
  s.LastDistance = distance;
}

// ---- Flag bytes -------------------------------------------------------------------------------

// The flag byte at place of FlagRanks; counts its use.
QV_DECODER_INLINE uint32_t TakeFlagByte(DecoderState& s, uint32_t place) {
  return PromoteRank(s.FlagRanks, s.FlagGroupStart, place, kByteCounterLimit);
}

// ---- Literals ---------------------------------------------------------------------------------

// Literal mode starts on a literal decoded when this many literals came before it outside
// literal mode and the flag byte is used up.
inline constexpr int32_t kLiteralRunForMode = 16;
// In literal mode a literal is sent as its place + 1: symbol 0 escapes, symbol 256 is place 255.
inline constexpr uint32_t kEscapeSymbol = 256;
// In literal mode, place symbol 0 (codes of 4 to 8 zero bits) and symbol 256 (all ones) share
// the table entry 0; a peek above this value can only be symbol 256.
inline constexpr uint32_t kEscapePeekLimit = 0x0FFF;
// Literal-mode match: a 0 bit, a length bit (3 or 4), the distance's high part as a PlaceCode2
// symbol (not ranked) and its low 5 bits: distances 0 to 8191.
inline constexpr uint32_t kEscapeMatchShort = 3;
inline constexpr uint32_t kEscapeMatchLong = 4;
inline constexpr uint32_t kEscapeLowBits = 5;
inline constexpr uint32_t kEscapeDistanceLimit = kRankSlots << kEscapeLowBits;  // 8192

// A literal outside literal mode, after its flag bits were taken (flag_bits_left is what is
// left of the flag byte): counts it in the literal run, and starts literal mode when the run
// was long enough and the flag byte is used up. The literal itself is still read as a place.
QV_DECODER_INLINE void CountLiteral(DecoderState& s, int32_t flag_bits_left) {
  s.LiteralMode |= static_cast<uint8_t>(s.LiteralRun >= kLiteralRunForMode && flag_bits_left == 0);
  s.LiteralRun = static_cast<int32_t>(static_cast<uint32_t>(s.LiteralRun) + 1);
}

// The literal at place of LiteralRanks: updates the place average and the weights, counts the
// value's use and returns it.
// The scalars it changes are passed one by one, so that a decoder may keep them in registers
// over a run of literals (decode_entry.cpp); the other form takes them from the state.
QV_DECODER_INLINE uint8_t TakeLiteral(DecoderState& s, uint16_t& literal_place_avg,
                                      int32_t& literal_weight, int32_t& match_weight,
                                      uint32_t place) {
  literal_place_avg = UpdateAverage(literal_place_avg, place, kLiteralPlaceAvgShift);
  AddWeight(literal_weight, match_weight);
  return static_cast<uint8_t>(
      PromoteRank(s.LiteralRanks, s.LiteralGroupStart, place, kLiteralCounterLimit));
}
QV_DECODER_INLINE uint8_t TakeLiteral(DecoderState& s, uint32_t place) {
  return TakeLiteral(s, s.LiteralPlaceAvg, s.LiteralWeight, s.MatchWeight, place);
}

// The literal-mode end token: the next step takes flag bits again.
QV_DECODER_INLINE void EndLiteralMode(DecoderState& s) {
  s.LiteralRun = 0;
  s.LiteralMode = 0;
}

// ---- Long matches -----------------------------------------------------------------------------

inline constexpr uint32_t kLongDistanceLowBits = 7;
inline constexpr uint32_t kLongDistanceLimit = kRankSlots << kLongDistanceLowBits;  // 32768
inline constexpr uint32_t kLongMatchBase = 3;
inline constexpr uint32_t kShortDistanceLimit = 256;  // distances up to this get +8 (long)
inline constexpr uint32_t kShortDistanceBonus = 8;
inline constexpr uint32_t kNearMatchLimit = 0xB0;  // above: FarDistance becomes far
inline constexpr uint32_t kFarLiteralAvgFrom = 0x2A00;
inline constexpr uint32_t kLengthSymbols = 256;

// Starts a long match: ends the literal run and adds to MatchWeight. Returns LongLenAvg as it
// was, which picks the length form and later the far threshold.
QV_DECODER_INLINE uint32_t BeginLongMatch(DecoderState& s) {
  s.LiteralRun = 0;
  AddWeight(s.MatchWeight, s.LiteralWeight);
  return s.LongLenAvg;
}

QV_DECODER_INLINE void NoteLongLength(DecoderState& s, uint32_t n) {
  s.LongLenAvg = UpdateAverage(s.LongLenAvg, n, kLongLenAvgShift);
}

// The distance's high part at place of LongDistRanks; updates the place average and counts the
// value's use.
QV_DECODER_INLINE uint32_t TakeLongDistHigh(DecoderState& s, uint32_t place) {
  s.LongDistPlaceAvg = UpdateAverage(s.LongDistPlaceAvg, place, kLongDistPlaceAvgShift);
  return PromoteRank(s.LongDistRanks, s.LongDistGroupStart, place, kByteCounterLimit);
}

// A long match's length from its length symbol n, by the threshold in force: +1 from
// far_distance on, +8 up to a distance of 256.
QV_DECODER_INLINE uint32_t LongMatchLength(uint32_t n, uint32_t distance, int32_t far_distance) {
  const uint32_t far = static_cast<int64_t>(distance) >= far_distance ? 1 : 0;
  const uint32_t near = distance <= kShortDistanceLimit ? kShortDistanceBonus : 0;
  return n + kLongMatchBase + far + near;
}

// The far threshold a long match leaves for the tokens after it, from the state before the
// match: far after many minimal near matches (old_near above 0xB0), or while literals sit at high
// places and long lengths are short; near otherwise. old_near and old_len_avg are NearMatchAvg
// and LongLenAvg as they were before the match.
QV_DECODER_INLINE int32_t NextFarDistance(const DecoderState& s, uint32_t old_near,
                                          uint32_t old_len_avg) {
  const bool far_threshold =
      old_near > kNearMatchLimit ||
      (s.LiteralPlaceAvg >= kFarLiteralAvgFrom && old_len_avg < kLongLenCodeAFrom);
  return far_threshold ? kFarDistanceFar : kFarDistanceNear;
}

// Ends a long match once its length symbol n and distance are known: the near-match counter, the
// far threshold for the tokens after it, the recent distances. Returns the match length.
QV_DECODER_INLINE uint32_t FinishLongMatch(DecoderState& s, uint32_t n, uint32_t distance,
                                           uint32_t old_len_avg) {
  const uint32_t old_near = s.NearMatchAvg;
  const int32_t far = s.FarDistance;
  // Length symbols 1 and 4 leave the counter alone; a minimal near match (symbol 0 within the
  // threshold) counts up, any other symbol counts down to 0. Chosen without branches: which
  // case comes is up to the data.
  const uint16_t up = UpdateAverage(old_near, 1, kNearMatchAvgShift);
  const uint16_t down = static_cast<uint16_t>(old_near - (old_near > 0 ? 1 : 0));
  const bool near_minimal = (n == 0) & (static_cast<int64_t>(distance) <= far);
  const uint16_t changed = near_minimal ? up : down;
  s.NearMatchAvg = ((n != 1) & (n != 4)) ? changed : static_cast<uint16_t>(old_near);
  const uint32_t length = LongMatchLength(n, distance, far);
  s.FarDistance = NextFarDistance(s, old_near, old_len_avg);
  RememberMatch(s, distance, length);
  return length;
}

// ---- Short family -----------------------------------------------------------------------------

inline constexpr uint32_t kShortSymbolMatchLast = 8;  // 0-8: short matches of length 2-10
inline constexpr uint32_t kShortSymbolRepeat = 9;
inline constexpr uint32_t kShortSymbolRecentFirst = 10;
inline constexpr uint32_t kShortSymbolRecentLast = 13;
inline constexpr uint32_t kShortSymbolFar = 14;
inline constexpr uint32_t kShortMatchBase = 2;
inline constexpr uint32_t kRecentMatchBase = 2;
inline constexpr uint32_t kVariantSwitchSymbol = kLengthSymbols - 1;  // with short symbol 10
inline constexpr uint32_t kVariantSwitchLength = kVariantSwitchSymbol + kRecentMatchBase;
inline constexpr uint32_t kFarMatchBase = 5;
inline constexpr uint32_t kFarDistanceBase = 32768;
inline constexpr uint32_t kFarDistanceBits = 15;
inline constexpr uint32_t kRepeatsBeforeBit = 2;

// Every token of the short family ends the literal run.
QV_DECODER_INLINE void BeginShortToken(DecoderState& s) {
  s.LiteralRun = 0;
}

// The distance a recent-distance symbol (10-13) names: 10 the most recent, 13 the fourth.
QV_DECODER_INLINE uint32_t RecentDistance(const DecoderState& s, uint32_t symbol) {
  const uint32_t back = symbol - kShortSymbolRepeat;
  return s.RecentDistances[(s.RecentIndex - back) & kRecentIndexMask];
}

// Short symbol 10 with length symbol 255 switches the short-code pair instead of matching.
QV_DECODER_INLINE bool IsVariantSwitch(uint32_t symbol, uint32_t length_symbol) {
  return symbol == kShortSymbolRecentFirst && length_symbol == kVariantSwitchSymbol;
}
QV_DECODER_INLINE void SwitchShortVariant(DecoderState& s) {
  s.ShortTableVariant = 1 - (s.ShortTableVariant & 1);
}

// A recent-distance match's length from its LengthCodeA symbol: +1 beyond 256, and +1 again
// beyond the far threshold. Strictly beyond: unlike a long match, a distance equal to
// FarDistance gets nothing.
QV_DECODER_INLINE uint32_t RecentMatchLength(uint32_t length_symbol, uint32_t distance,
                                             int32_t far_distance) {
  const uint32_t beyond_short = distance > kShortDistanceLimit ? 1 : 0;
  const uint32_t beyond_far = static_cast<int64_t>(distance) > far_distance ? 1 : 0;
  return length_symbol + kRecentMatchBase + beyond_short + beyond_far;
}

QV_DECODER_INLINE void FinishRecentMatch(DecoderState& s, uint32_t distance, uint32_t length) {
  RememberMatch(s, distance, length);
}

// A far match becomes the last match; the recent distances stay as they are.
QV_DECODER_INLINE void FinishFarMatch(DecoderState& s, uint32_t distance, uint32_t length) {
  s.LastLength = length;
  s.LastDistance = distance;
}

// A short match of short symbol 0-8 whose distance stands at place of ShortDistOrder: updates
// ShortLenAvg, moves the distance one place toward the front and records the match. Returns its
// distance (1-256); the length is symbol + 2.
QV_DECODER_INLINE uint32_t TakeShortMatch(DecoderState& s, uint32_t symbol, uint32_t place) {
  const uint32_t distance = TakeShortDistance(s.ShortDistOrder, place) + 1;
  RememberMatch(s, distance, symbol + kShortMatchBase);
  return distance;
}
QV_DECODER_INLINE void NoteShortLength(DecoderState& s, uint32_t symbol) {
  s.ShortLenAvg = UpdateAverage(s.ShortLenAvg, symbol, kShortLenAvgShift);
}

}  // namespace decode
