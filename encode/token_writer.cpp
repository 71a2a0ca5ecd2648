#include "encode/token_writer.h"

#include "decode/decoder_state.h"
#include "decode/rank_tables.h"
#include "decode/token_model.h"

namespace encode {
namespace {

using decode::CodeId;
using decode::kRankValueShift;

// ---- Places -----------------------------------------------------------------------------------

void IndexRanks(const uint16_t* ranks, PlaceIndex& index) {
  for (uint32_t place = 0; place < decode::kRankSlots; ++place) {
    index.place[ranks[place] >> kRankValueShift] = static_cast<uint8_t>(place);
  }
}

void IndexShortDistances(const uint8_t* order, PlaceIndex& index) {
  for (uint32_t place = 0; place < decode::kRankSlots; ++place) {
    index.place[order[place]] = static_cast<uint8_t>(place);
  }
}

// A promotion (or a short-distance move) at place swapped the used value with the value that
// stood first in its group: that value now stands at place, and the used value where it was.
void TrackSwap(PlaceIndex& index, uint32_t moved_value, uint32_t used_value, uint32_t place) {
  const uint32_t front = index.place[moved_value];
  index.place[used_value] = static_cast<uint8_t>(front);
  index.place[moved_value] = static_cast<uint8_t>(place);
}

void TrackRankSwap(const uint16_t* ranks, PlaceIndex& index, uint32_t used_value, uint32_t place) {
  TrackSwap(index, ranks[place] >> kRankValueShift, used_value, place);
}

// ---- Symbols and prices -----------------------------------------------------------------------

uint32_t Len(const TokenWriter& w, CodeId code, uint32_t symbol) {
  return w.codes->length[static_cast<uint32_t>(code)][symbol];
}

void PutSymbol(TokenWriter& w, CodeId code, uint32_t symbol) {
  const auto c = static_cast<uint32_t>(code);
  PutBits(w.out, w.codes->bits[c][symbol], w.codes->length[c][symbol]);
}

uint32_t Bits(uint32_t count) {
  return count * kPriceScale;
}

// ---- Flag bytes -------------------------------------------------------------------------------

constexpr uint32_t kFlagValues = 256;
// The estimate of a flag bit's price follows the flag bytes' code lengths: price += (code length
// in 1/16 bits per flag bit - price) / 2^kFlagPriceShift.
constexpr uint32_t kFlagPriceShift = 4;

void OpenFlagByte(TokenWriter& w) {
  w.out.holding = true;
  w.flag_value = 0;
  w.flag_bits_taken = 0;
}

// Writes the flag byte in front of the pieces held since it was opened. Bits that no token took
// (only at the end of an entry) are free: the value chosen is the one at the lowest place.
void CloseFlagByte(TokenWriter& w) {
  const uint32_t free_bits = kFlagBitsPerByte - w.flag_bits_taken;
  const uint32_t first = w.flag_value << free_bits;
  uint32_t value = first;
  for (uint32_t v = first + 1; v < first + (1u << free_bits) && v < kFlagValues; ++v) {
    if (w.flag_places.place[v] < w.flag_places.place[value]) value = v;
  }
  const uint32_t place = w.flag_places.place[value];
  w.out.holding = false;
  PutSymbol(w, CodeId::PlaceCode2, place);
  decode::TakeFlagByte(w.state, place);
  TrackRankSwap(w.state.FlagRanks, w.flag_places, value, place);
  ReleaseHeld(w.out);
  const uint32_t per_bit = Bits(Len(w, CodeId::PlaceCode2, place)) / kFlagBitsPerByte;
  w.flag_bit_price = w.flag_bit_price + (static_cast<int32_t>(per_bit - w.flag_bit_price) >>
                                         static_cast<int32_t>(kFlagPriceShift));
  w.flag_bits_taken = 0;
}

// Takes one flag bit as the decoder does: a fresh flag byte when the current one is used up.
void TakeFlagBit(TokenWriter& w, uint32_t bit) {
  if (--w.flag_bits_left < 0) {
    OpenFlagByte(w);
    w.flag_bits_left = static_cast<int32_t>(kFlagBitsPerByte) - 1;
  }
  w.flag_value = (w.flag_value << 1) | bit;
  if (++w.flag_bits_taken == kFlagBitsPerByte) CloseFlagByte(w);
}

// The flag bits of a literal (literal true) or a long match: 1 for the favoured kind, 01 for the
// other.
void TakeKindFlags(TokenWriter& w, bool literal) {
  const bool favoured = decode::MatchesFavoured(w.state) != literal;
  if (favoured) {
    TakeFlagBit(w, 1);
  } else {
    TakeFlagBit(w, 0);
    TakeFlagBit(w, 1);
  }
}

uint32_t KindFlagPrice(const TokenWriter& w, bool literal) {
  const bool favoured = decode::MatchesFavoured(w.state) != literal;
  return favoured ? w.flag_bit_price : 2 * w.flag_bit_price;
}

// ---- Tokens that every reader reads alike -----------------------------------------------------
//
// Two rules of the token model turn on a threshold that readers of this format do not all place
// alike (Debian's unar takes the other side of both). A token that lands there decodes to other
// bytes in such a reader, and so does everything after it: in a solid archive every later entry.
// The writer never sends one; a match that only such a token could send goes another way (as
// another kind of token, or shorter, with literals), which costs at most about 0.03% on real
// files. Streams of other tools still decode as the model says.

// A recent-distance match gets a byte more strictly beyond FarDistance, where a long match gets
// it from FarDistance on; another reader gives the recent-distance match the byte at
// FarDistance too. Only a distance other than FarDistance reads alike.
bool RecentMatchReadsAlike(uint32_t distance, int32_t far_distance) {
  return static_cast<int64_t>(distance) != far_distance;
}

// A long match of length symbol 0 counts NearMatchAvg up when its distance lies within the far
// threshold in force before it; another reader counts against the threshold the match leaves
// (next_far), and from there on the two thresholds part. Only a distance on the same side of
// both reads alike.
bool ShortestLongMatchReadsAlike(uint32_t distance, int32_t far_distance, int32_t next_far) {
  const auto within = [distance](int32_t far) { return static_cast<int64_t>(distance) <= far; };
  return within(far_distance) == within(next_far);
}

// ---- Match options ----------------------------------------------------------------------------

struct MatchOption {
  MatchKind kind = MatchKind::kNone;
  uint32_t symbol = 0;  // recent: short symbol 10-13; short: 0-8; long: length symbol n
  uint32_t price = kNoPrice;
};

void Consider(MatchOption& best, MatchKind kind, uint32_t symbol, uint32_t price) {
  if (price < best.price) best = {kind, symbol, price};
}

// The literal-mode escape: place symbol 0 of the literal code in force.
uint32_t EscapePrice(const TokenWriter& w) {
  return Bits(Len(w, decode::LiteralPlaceCode(w.state.LiteralPlaceAvg), 0));
}

// The price of a short-family symbol, with the 0 bit that follows two repeats in a row.
uint32_t ShortSymbolPrice(const TokenWriter& w, const RecentState& r, uint32_t symbol) {
  const uint32_t bit = r.repeat_count == decode::kRepeatsBeforeBit ? 1 : 0;
  return 2 * w.flag_bit_price + Bits(bit + Len(w, decode::ShortSymbolCode(w.state), symbol));
}

uint32_t LongLengthPrice(const TokenWriter& w, uint32_t n) {
  switch (decode::LongLengthFormFor(w.state.LongLenAvg)) {
    case decode::LongLengthForm::kCodeB:
      return Bits(Len(w, CodeId::LengthCodeB, n));
    case decode::LongLengthForm::kCodeA:
      return Bits(Len(w, CodeId::LengthCodeA, n));
    default:
      return Bits(n < decode::kUnarySymbols ? n + 1 : decode::kDirectLengthBits);
  }
}

// The variant switch: a short-family token of its own.
uint32_t VariantSwitchPrice(const TokenWriter& w, const RecentState& r) {
  return ShortSymbolPrice(w, r, decode::kShortSymbolRecentFirst) +
         Bits(Len(w, CodeId::LengthCodeA, decode::kVariantSwitchSymbol));
}

// What a match at one distance costs, apart from its length: computed once per distance, then
// priced for each length by OptionFor. Prices in 1/16 bits; kNoPrice where a kind cannot send
// the distance.
struct DistanceQuote {
  uint32_t distance = 0;
  uint32_t mode_extra = 0;  // in literal mode: ending it, before any other token
  uint32_t repeat_length = 0;
  uint32_t repeat_price = kNoPrice;
  uint32_t recent_symbols[2] = {0, 0};  // the recent-distance symbols that name it (0: none)
  uint32_t recent_prices[2] = {kNoPrice, kNoPrice};
  uint32_t recent_base = 0;
  uint32_t short_token_price = 0;  // the flag bits and the 0 bit after two repeats
  CodeId short_code = CodeId::ShortCodeLow;
  uint32_t short_place_price = kNoPrice;
  uint32_t long_base = 0;
  uint32_t long_first_symbol = 0;  // 1 when length symbol 0 would not read alike
  uint32_t long_price = kNoPrice;
  uint32_t far_price = kNoPrice;
  uint32_t mode_match_price = kNoPrice;
  const TokenWriter* w = nullptr;
};

DistanceQuote QuoteDistance(const TokenWriter& w, const RecentState& r, uint32_t distance) {
  const decode::DecoderState& s = w.state;
  DistanceQuote q;
  q.distance = distance;
  q.w = &w;
  if (s.LiteralMode != 0) {
    const uint32_t escape = EscapePrice(w);
    q.mode_extra = escape + Bits(1);
    if (distance < decode::kEscapeDistanceLimit) {
      const uint32_t high = distance >> decode::kEscapeLowBits;
      q.mode_match_price =
          escape + Bits(2 + Len(w, CodeId::PlaceCode2, high) + decode::kEscapeLowBits);
    }
  }
  if (distance == r.last_distance && r.last_length != 0) {
    q.repeat_length = r.last_length;
    q.repeat_price = r.repeat_count == decode::kRepeatsBeforeBit
                         ? 2 * w.flag_bit_price + Bits(1)
                         : ShortSymbolPrice(w, r, decode::kShortSymbolRepeat);
  }
  uint32_t found = 0;
  const bool recent_alike = RecentMatchReadsAlike(distance, s.FarDistance);
  for (uint32_t symbol = decode::kShortSymbolRecentFirst;
       recent_alike && symbol <= decode::kShortSymbolRecentLast && found < 2; ++symbol) {
    if (r.distances[(r.index - (symbol - decode::kShortSymbolRepeat)) & decode::kRecentIndexMask] ==
        distance) {
      q.recent_symbols[found] = symbol;
      q.recent_prices[found] = ShortSymbolPrice(w, r, symbol);
      ++found;
    }
  }
  q.recent_base = decode::RecentMatchLength(0, distance, s.FarDistance);
  if (distance <= decode::kShortDistanceLimit) {
    const uint32_t place = w.short_dist_places.place[distance - 1];
    q.short_place_price = Bits(Len(w, CodeId::PlaceCode2, place));
    q.short_token_price = ShortSymbolPrice(w, r, 0) - Bits(Len(w, decode::ShortSymbolCode(s), 0));
    q.short_code = decode::ShortSymbolCode(s);
  }
  if (distance < decode::kLongDistanceLimit) {
    q.long_base = decode::LongMatchLength(0, distance, s.FarDistance);
    const int32_t next_far = decode::NextFarDistance(s, s.NearMatchAvg, s.LongLenAvg);
    q.long_first_symbol = ShortestLongMatchReadsAlike(distance, s.FarDistance, next_far) ? 0 : 1;
    const uint32_t place = w.long_dist_places.place[distance >> decode::kLongDistanceLowBits];
    q.long_price = KindFlagPrice(w, false) +
                   Bits(Len(w, decode::LongDistPlaceCode(s.LongDistPlaceAvg), place) +
                        decode::kLongDistanceLowBits);
  } else if ((s.ShortTableVariant & 1) != 0) {
    q.far_price = ShortSymbolPrice(w, r, decode::kShortSymbolFar) + Bits(decode::kFarDistanceBits);
  } else {
    // The far match needs the other pair of short codes: priced with the switch to it, and
    // with the far match's own code from that pair.
    const CodeId alt = s.ShortLenAvg >= decode::kShortLenHighFrom ? CodeId::ShortCodeHighAlt
                                                                  : CodeId::ShortCodeLowAlt;
    q.far_price = VariantSwitchPrice(w, r) + 2 * w.flag_bit_price +
                  Bits(Len(w, alt, decode::kShortSymbolFar) + decode::kFarDistanceBits);
  }
  return q;
}

// The cheapest token for a match of length at the quoted distance.
MatchOption OptionFor(const DistanceQuote& q, uint32_t length) {
  const TokenWriter& w = *q.w;
  MatchOption best;
  if (length == q.repeat_length) Consider(best, MatchKind::kRepeat, 0, q.repeat_price);
  if (length >= q.recent_base && length - q.recent_base < decode::kLengthSymbols) {
    const uint32_t length_symbol = length - q.recent_base;
    const uint32_t length_price = Bits(Len(w, CodeId::LengthCodeA, length_symbol));
    for (uint32_t k = 0; k < 2 && q.recent_symbols[k] != 0; ++k) {
      if (decode::IsVariantSwitch(q.recent_symbols[k], length_symbol)) continue;
      Consider(best, MatchKind::kRecent, q.recent_symbols[k], q.recent_prices[k] + length_price);
    }
  }
  if (q.short_place_price != kNoPrice && length >= decode::kShortMatchBase &&
      length - decode::kShortMatchBase <= decode::kShortSymbolMatchLast) {
    const uint32_t symbol = length - decode::kShortMatchBase;
    Consider(best, MatchKind::kShort, symbol,
             q.short_token_price + Bits(Len(w, q.short_code, symbol)) + q.short_place_price);
  }
  if (q.long_price != kNoPrice && length >= q.long_base + q.long_first_symbol &&
      length - q.long_base < decode::kLengthSymbols) {
    const uint32_t n = length - q.long_base;
    Consider(best, MatchKind::kLong, n, q.long_price + LongLengthPrice(w, n));
  }
  if (q.far_price != kNoPrice && length >= decode::kFarMatchBase &&
      length - decode::kFarMatchBase < decode::kLengthSymbols) {
    Consider(best, MatchKind::kFar, 0,
             q.far_price + Bits(Len(w, CodeId::LengthCodeB, length - decode::kFarMatchBase)));
  }
  if (best.kind != MatchKind::kNone) best.price += q.mode_extra;
  if (q.mode_match_price != kNoPrice &&
      (length == decode::kEscapeMatchShort || length == decode::kEscapeMatchLong)) {
    Consider(best, MatchKind::kLiteralMode, 0, q.mode_match_price);
  }
  return best;
}

// OptionFor(QuoteDistance(w, r, distance), length) for a single length: only the kinds that can
// send this length are priced, in the same order and at the same prices.
MatchOption BestOption(const TokenWriter& w, const RecentState& r, uint32_t distance,
                       uint32_t length) {
  const decode::DecoderState& s = w.state;
  MatchOption best;
  if (distance == r.last_distance && r.last_length != 0 && length == r.last_length) {
    Consider(best, MatchKind::kRepeat, 0,
             r.repeat_count == decode::kRepeatsBeforeBit
                 ? 2 * w.flag_bit_price + Bits(1)
                 : ShortSymbolPrice(w, r, decode::kShortSymbolRepeat));
  }
  const uint32_t recent_base = decode::RecentMatchLength(0, distance, s.FarDistance);
  if (RecentMatchReadsAlike(distance, s.FarDistance) && length >= recent_base &&
      length - recent_base < decode::kLengthSymbols) {
    const uint32_t length_symbol = length - recent_base;
    uint32_t found = 0;
    for (uint32_t symbol = decode::kShortSymbolRecentFirst;
         symbol <= decode::kShortSymbolRecentLast && found < 2; ++symbol) {
      const uint32_t back = symbol - decode::kShortSymbolRepeat;
      if (r.distances[(r.index - back) & decode::kRecentIndexMask] != distance) continue;
      ++found;
      if (decode::IsVariantSwitch(symbol, length_symbol)) continue;
      Consider(best, MatchKind::kRecent, symbol,
               ShortSymbolPrice(w, r, symbol) + Bits(Len(w, CodeId::LengthCodeA, length_symbol)));
    }
  }
  if (distance <= decode::kShortDistanceLimit && length >= decode::kShortMatchBase &&
      length - decode::kShortMatchBase <= decode::kShortSymbolMatchLast) {
    const uint32_t symbol = length - decode::kShortMatchBase;
    const uint32_t place = w.short_dist_places.place[distance - 1];
    Consider(best, MatchKind::kShort, symbol,
             ShortSymbolPrice(w, r, symbol) + Bits(Len(w, CodeId::PlaceCode2, place)));
  }
  if (distance < decode::kLongDistanceLimit) {
    const uint32_t long_base = decode::LongMatchLength(0, distance, s.FarDistance);
    if (length >= long_base && length - long_base < decode::kLengthSymbols) {
      const uint32_t n = length - long_base;
      const bool alike = n != 0 || ShortestLongMatchReadsAlike(
                                       distance, s.FarDistance,
                                       decode::NextFarDistance(s, s.NearMatchAvg, s.LongLenAvg));
      if (alike) {
        const uint32_t place = w.long_dist_places.place[distance >> decode::kLongDistanceLowBits];
        Consider(best, MatchKind::kLong, n,
                 KindFlagPrice(w, false) +
                     Bits(Len(w, decode::LongDistPlaceCode(s.LongDistPlaceAvg), place) +
                          decode::kLongDistanceLowBits) +
                     LongLengthPrice(w, n));
      }
    }
  } else if (length >= decode::kFarMatchBase &&
             length - decode::kFarMatchBase < decode::kLengthSymbols) {
    uint32_t far_price;
    if ((s.ShortTableVariant & 1) != 0) {
      far_price = ShortSymbolPrice(w, r, decode::kShortSymbolFar) + Bits(decode::kFarDistanceBits);
    } else {
      const CodeId alt = s.ShortLenAvg >= decode::kShortLenHighFrom ? CodeId::ShortCodeHighAlt
                                                                    : CodeId::ShortCodeLowAlt;
      far_price = VariantSwitchPrice(w, r) + 2 * w.flag_bit_price +
                  Bits(Len(w, alt, decode::kShortSymbolFar) + decode::kFarDistanceBits);
    }
    Consider(best, MatchKind::kFar, 0,
             far_price + Bits(Len(w, CodeId::LengthCodeB, length - decode::kFarMatchBase)));
  }
  if (s.LiteralMode != 0) {
    const uint32_t escape = EscapePrice(w);
    if (best.kind != MatchKind::kNone) best.price += escape + Bits(1);
    if (distance < decode::kEscapeDistanceLimit &&
        (length == decode::kEscapeMatchShort || length == decode::kEscapeMatchLong)) {
      const uint32_t high = distance >> decode::kEscapeLowBits;
      Consider(best, MatchKind::kLiteralMode, 0,
               escape + Bits(2 + Len(w, CodeId::PlaceCode2, high) + decode::kEscapeLowBits));
    }
  }
  return best;
}

// ---- Token output -----------------------------------------------------------------------------

// The flag bits of a short-family token, and the 0 bit that follows two repeats in a row.
void StartShortToken(TokenWriter& w) {
  TakeFlagBit(w, 0);
  TakeFlagBit(w, 0);
  decode::BeginShortToken(w.state);
  if (w.repeat_count == decode::kRepeatsBeforeBit) {
    PutBits(w.out, 0, 1);
    w.repeat_count = 0;
  }
}

void PutShortSymbol(TokenWriter& w, uint32_t symbol) {
  PutSymbol(w, decode::ShortSymbolCode(w.state), symbol);
}

void PutVariantSwitch(TokenWriter& w) {
  StartShortToken(w);
  PutShortSymbol(w, decode::kShortSymbolRecentFirst);
  w.repeat_count = 0;
  PutSymbol(w, CodeId::LengthCodeA, decode::kVariantSwitchSymbol);
  decode::SwitchShortVariant(w.state);
  ++w.counts.variant_switches;
}

void PutRepeat(TokenWriter& w) {
  TakeFlagBit(w, 0);
  TakeFlagBit(w, 0);
  decode::BeginShortToken(w.state);
  if (w.repeat_count == decode::kRepeatsBeforeBit) {
    PutBits(w.out, 1, 1);
    ++w.counts.repeat_bits;
    return;
  }
  PutShortSymbol(w, decode::kShortSymbolRepeat);
  ++w.repeat_count;
  ++w.counts.repeats;
}

void PutRecent(TokenWriter& w, uint32_t symbol, uint32_t distance, uint32_t length) {
  StartShortToken(w);
  PutShortSymbol(w, symbol);
  w.repeat_count = 0;
  const uint32_t base = decode::RecentMatchLength(0, distance, w.state.FarDistance);
  PutSymbol(w, CodeId::LengthCodeA, length - base);
  decode::FinishRecentMatch(w.state, distance, length);
  ++w.counts.recent_matches;
}

void PutShort(TokenWriter& w, uint32_t symbol, uint32_t distance) {
  StartShortToken(w);
  PutShortSymbol(w, symbol);
  w.repeat_count = 0;
  decode::NoteShortLength(w.state, symbol);
  const uint32_t place = w.short_dist_places.place[distance - 1];
  PutSymbol(w, CodeId::PlaceCode2, place);
  decode::TakeShortMatch(w.state, symbol, place);
  TrackSwap(w.short_dist_places, w.state.ShortDistOrder[place], distance - 1, place);
  ++w.counts.short_matches;
}

void PutFar(TokenWriter& w, uint32_t distance, uint32_t length) {
  if ((w.state.ShortTableVariant & 1) == 0) PutVariantSwitch(w);
  StartShortToken(w);
  PutShortSymbol(w, decode::kShortSymbolFar);
  w.repeat_count = 0;
  PutSymbol(w, CodeId::LengthCodeB, length - decode::kFarMatchBase);
  PutBits(w.out, distance - decode::kFarDistanceBase, decode::kFarDistanceBits);
  decode::FinishFarMatch(w.state, distance, length);
  ++w.counts.far_matches;
}

void PutLong(TokenWriter& w, uint32_t n, uint32_t distance) {
  TakeKindFlags(w, false);
  decode::DecoderState& s = w.state;
  const uint32_t old_len_avg = decode::BeginLongMatch(s);
  switch (decode::LongLengthFormFor(old_len_avg)) {
    case decode::LongLengthForm::kCodeB:
      PutSymbol(w, CodeId::LengthCodeB, n);
      break;
    case decode::LongLengthForm::kCodeA:
      PutSymbol(w, CodeId::LengthCodeA, n);
      break;
    default:
      if (n < decode::kUnarySymbols) {
        PutSymbol(w, CodeId::UnaryCode, n);
      } else {
        PutBits(w.out, n, decode::kDirectLengthBits);
      }
      break;
  }
  decode::NoteLongLength(s, n);
  const uint32_t high = distance >> decode::kLongDistanceLowBits;
  const uint32_t place = w.long_dist_places.place[high];
  PutSymbol(w, decode::LongDistPlaceCode(s.LongDistPlaceAvg), place);
  decode::TakeLongDistHigh(s, place);
  TrackRankSwap(s.LongDistRanks, w.long_dist_places, high, place);
  PutBits(w.out, distance & ((1u << decode::kLongDistanceLowBits) - 1),
          decode::kLongDistanceLowBits);
  decode::FinishLongMatch(s, n, distance, old_len_avg);
  ++w.counts.long_matches;
}

void PutLiteralModeMatch(TokenWriter& w, uint32_t distance, uint32_t length) {
  PutSymbol(w, decode::LiteralPlaceCode(w.state.LiteralPlaceAvg), 0);
  PutBits(w.out, length == decode::kEscapeMatchLong ? 1 : 0, 2);  // a 0 bit, the length bit
  PutSymbol(w, CodeId::PlaceCode2, distance >> decode::kEscapeLowBits);
  PutBits(w.out, distance & ((1u << decode::kEscapeLowBits) - 1), decode::kEscapeLowBits);
  ++w.counts.mode_matches;
}

void PutLiteralModeEnd(TokenWriter& w) {
  PutSymbol(w, decode::LiteralPlaceCode(w.state.LiteralPlaceAvg), 0);
  PutBits(w.out, 1, 1);
  decode::EndLiteralMode(w.state);
  ++w.counts.mode_ends;
}

}  // namespace

void StartEntry(TokenWriter& w, bool solid) {
  w.codes = &Codes();
  decode::ResetTokenState(w.state, solid ? 1 : 0);
  if (!solid) {
    IndexRanks(w.state.LiteralRanks, w.literal_places);
    IndexRanks(w.state.LongDistRanks, w.long_dist_places);
    IndexRanks(w.state.FlagRanks, w.flag_places);
    IndexShortDistances(w.state.ShortDistOrder, w.short_dist_places);
    w.flag_bit_price = kPriceScale;
  }
  w.repeat_count = 0;
  w.out = BitOutput{};
  w.counts = TokenCounts{};
  // The decoder reads the first flag byte before the first token and counts 8 bits in it.
  OpenFlagByte(w);
  w.flag_bits_left = static_cast<int32_t>(kFlagBitsPerByte);
}

void FinishEntry(TokenWriter& w) {
  if (w.out.holding) CloseFlagByte(w);
  w.stream_bits = w.out.total_bits;
  PadToByte(w.out);
}

void PutLiteral(TokenWriter& w, uint8_t value) {
  decode::DecoderState& s = w.state;
  const uint32_t place = w.literal_places.place[value];
  if (s.LiteralMode != 0) {
    PutSymbol(w, decode::LiteralPlaceCode(s.LiteralPlaceAvg), place + 1);
    ++w.counts.mode_literals;
  } else {
    TakeKindFlags(w, true);
    PutSymbol(w, decode::LiteralPlaceCode(s.LiteralPlaceAvg), place);
    decode::CountLiteral(s, w.flag_bits_left);
    ++w.counts.literals;
  }
  decode::TakeLiteral(s, place);
  TrackRankSwap(s.LiteralRanks, w.literal_places, value, place);
}

void PutMatch(TokenWriter& w, uint32_t distance, uint32_t length) {
  PutQuotedMatch(w, distance, length, QuoteMatch(w, distance, length));
}

LengthQuote QuoteMatch(const TokenWriter& w, uint32_t distance, uint32_t length) {
  const MatchOption option = BestOption(w, RecentOf(w), distance, length);
  return {option.price, option.kind, option.symbol};
}

void PutQuotedMatch(TokenWriter& w, uint32_t distance, uint32_t length, const LengthQuote& quote) {
  if (quote.kind == MatchKind::kLiteralMode) {
    PutLiteralModeMatch(w, distance, length);
    return;
  }
  if (w.state.LiteralMode != 0) PutLiteralModeEnd(w);
  switch (quote.kind) {
    case MatchKind::kRepeat:
      PutRepeat(w);
      break;
    case MatchKind::kRecent:
      PutRecent(w, quote.symbol, distance, length);
      break;
    case MatchKind::kShort:
      PutShort(w, quote.symbol, distance);
      break;
    case MatchKind::kLong:
      PutLong(w, quote.symbol, distance);
      break;
    case MatchKind::kFar:
      PutFar(w, distance, length);
      break;
    default:
      break;
  }
}

uint32_t ShortestMatch(const TokenWriter& w, uint32_t distance) {
  for (uint32_t length = decode::kShortMatchBase; length <= decode::kFarMatchBase; ++length) {
    if (BestOption(w, RecentOf(w), distance, length).kind != MatchKind::kNone) return length;
  }
  return 0;
}

uint32_t LongestMatch(const TokenWriter& w, uint32_t distance) {
  if (distance < decode::kLongDistanceLimit) {
    return decode::LongMatchLength(decode::kLengthSymbols - 1, distance, w.state.FarDistance);
  }
  return decode::kFarMatchBase + decode::kLengthSymbols - 1;
}

bool CanSendMatch(const TokenWriter& w, uint32_t distance, uint32_t length) {
  return BestOption(w, RecentOf(w), distance, length).kind != MatchKind::kNone;
}

uint32_t LiteralPrice(const TokenWriter& w, uint8_t value) {
  const decode::DecoderState& s = w.state;
  const uint32_t place = w.literal_places.place[value];
  const CodeId code = decode::LiteralPlaceCode(s.LiteralPlaceAvg);
  if (s.LiteralMode != 0) return Bits(Len(w, code, place + 1));
  return KindFlagPrice(w, true) + Bits(Len(w, code, place));
}

uint32_t MatchPrice(const TokenWriter& w, uint32_t distance, uint32_t length) {
  return BestOption(w, RecentOf(w), distance, length).price;
}

RecentState RecentOf(const TokenWriter& w) {
  RecentState r;
  r.last_distance = w.state.LastDistance;
  r.last_length = w.state.LastLength;
  for (uint32_t i = 0; i < decode::kRecentDistanceSlots; ++i)
    r.distances[i] = w.state.RecentDistances[i];
  r.index = w.state.RecentIndex & decode::kRecentIndexMask;
  r.repeat_count = w.repeat_count;
  return r;
}

void QuoteMatchLengths(const TokenWriter& w, const RecentState& r, uint32_t distance,
                       const uint32_t* lengths, uint32_t count, LengthQuote* out) {
  const DistanceQuote q = QuoteDistance(w, r, distance);
  for (uint32_t i = 0; i < count; ++i) {
    const MatchOption option = OptionFor(q, lengths[i]);
    out[i] = {option.price, option.kind, option.symbol};
  }
}

RecentState RecentAfter(const RecentState& r, MatchKind kind, uint32_t distance, uint32_t length) {
  RecentState after = r;
  switch (kind) {
    case MatchKind::kRepeat:
      if (after.repeat_count < decode::kRepeatsBeforeBit) ++after.repeat_count;
      break;
    case MatchKind::kRecent:
    case MatchKind::kShort:
    case MatchKind::kLong:
      after.distances[after.index] = distance;
      after.index = (after.index + 1) & decode::kRecentIndexMask;
      after.last_distance = distance;
      after.last_length = length;
      // A long match leaves the repeat count; the short family ends it.
      if (kind != MatchKind::kLong) after.repeat_count = 0;
      break;
    case MatchKind::kFar:
      after.last_distance = distance;
      after.last_length = length;
      after.repeat_count = 0;
      break;
    default:
      break;
  }
  return after;
}

}  // namespace encode
