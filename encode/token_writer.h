#pragma once
// The token writer: turns a sequence of literals and matches into the packed stream, holding
// the same adaptive state as the decoder and changing it through the same token model
// (decode/token_model.h), step for step, so that every symbol is written with the code and the
// table place that the decoder will use at that point.
//
// What the writer adds to the decoder's state is only what the reverse direction needs:
// where each value stands in the ranking tables (the decoder maps places to values, the writer
// values to places), the open flag byte, and the choice among the ways one match can be sent
// (long match, short match, repeat, recent distance, far match, literal-mode match), of which
// it takes the cheapest in bits.
//
// Prices are in 1/16 bits, so that the flag bits, which cost a share of a flag byte's code,
// can be priced in fractions.

#include <cstdint>

#include "decode/decoder_work.h"
#include "encode/bit_output.h"
#include "encode/code_book.h"

namespace encode {

inline constexpr uint32_t kPriceScale = 16;  // prices are in 1/16 bits
inline constexpr uint32_t kFlagBitsPerByte = 8;
// Longest match any single token can send (a long match at a distance of 256 or less).
inline constexpr uint32_t kLongestToken = 266;

// Where each value stands in one ranking table: the inverse of its value-at-place view.
struct PlaceIndex {
  uint8_t place[decode::kRankSlots];
};

// How many tokens of each kind the writer sent since the entry started (for tests and benches).
struct TokenCounts {
  uint64_t literals = 0;       // with flag bits
  uint64_t mode_literals = 0;  // in literal mode
  uint64_t long_matches = 0;
  uint64_t short_matches = 0;
  uint64_t repeats = 0;      // short symbol 9
  uint64_t repeat_bits = 0;  // the single 1 bit after two repeats
  uint64_t recent_matches = 0;
  uint64_t far_matches = 0;
  uint64_t variant_switches = 0;
  uint64_t mode_matches = 0;  // literal-mode matches
  uint64_t mode_ends = 0;
};

struct TokenWriter {
  decode::DecoderState state;  // the decoder's state, kept by the shared model
  PlaceIndex literal_places;
  PlaceIndex long_dist_places;
  PlaceIndex flag_places;
  PlaceIndex short_dist_places;           // place in ShortDistOrder of distance - 1
  int32_t flag_bits_left = 0;             // as the decoder's FlagBitsLeft
  uint32_t flag_value = 0;                // the bits of the open flag byte taken so far
  uint32_t flag_bits_taken = 0;           // how many
  uint32_t repeat_count = 0;              // as the decoder's RepeatCount
  uint32_t flag_bit_price = kPriceScale;  // running estimate of one flag bit's price
  BitOutput out;
  TokenCounts counts;
  uint64_t stream_bits = 0;  // bits of the finished entry, before the padding to a whole byte
  const CodeBook* codes = nullptr;
};

// Starts an entry: a fresh state (solid false), or the previous entry's state continued, with
// the per-entry parts reset as the decoder resets them. Opens the first flag byte.
void StartEntry(TokenWriter& w, bool solid);

// Closes the open flag byte (its unused bits chosen for the shortest code) and pads the last
// byte. Every bit of the entry is then in w.out.bytes.
void FinishEntry(TokenWriter& w);

// Sends one literal byte.
void PutLiteral(TokenWriter& w, uint8_t value);

// Sends a match of length bytes at distance (1 to 65535) as the cheapest single token that can
// (switching to the short-code pair with the far match first when that is part of the price).
// REQUIRES: CanSendMatch(w, distance, length).
void PutMatch(TokenWriter& w, uint32_t distance, uint32_t length);

// The shortest match length that can be sent at distance in the current state (2 to 5), or 0
// when no token reaches that distance (a distance of 32768 or more while the far match is
// not available and the distance is not a recent one).
uint32_t ShortestMatch(const TokenWriter& w, uint32_t distance);

// The longest match one token can send at distance in the current state (a long match, or the
// far match from 32768 on).
uint32_t LongestMatch(const TokenWriter& w, uint32_t distance);

// True when a match of length at distance can be sent now as one token.
bool CanSendMatch(const TokenWriter& w, uint32_t distance, uint32_t length);

// Prices, in 1/16 bits, of sending what is named in the current state.
uint32_t LiteralPrice(const TokenWriter& w, uint8_t value);
// The cheapest single token for a match of length at distance; a large price when none can.
uint32_t MatchPrice(const TokenWriter& w, uint32_t distance, uint32_t length);
inline constexpr uint32_t kNoPrice = 1u << 28;

// What a parse that looks ahead must follow of the state, token by token, to price the
// repeats and recent distances right: the last match, the recent distances, the repeat count.
struct RecentState {
  uint32_t last_distance = 0;
  uint32_t last_length = 0;
  uint32_t distances[decode::kRecentDistanceSlots] = {};
  uint32_t index = 0;
  uint32_t repeat_count = 0;
};
RecentState RecentOf(const TokenWriter& w);

// The ways one match can be sent.
enum class MatchKind : uint8_t { kNone, kRepeat, kRecent, kShort, kLong, kFar, kLiteralMode };

struct LengthQuote {
  uint32_t price = kNoPrice;          // kNoPrice when no token can send it
  MatchKind kind = MatchKind::kNone;  // the cheapest token
  uint32_t symbol = 0;                // recent: short symbol 10-13; short: 0-8; long: length symbol
};

// The cheapest single token for a match of length at distance in the current state.
LengthQuote QuoteMatch(const TokenWriter& w, uint32_t distance, uint32_t length);

// Sends a match as QuoteMatch quoted it, with nothing sent since: PutMatch without pricing it
// again. REQUIRES: quote.price < kNoPrice.
void PutQuotedMatch(TokenWriter& w, uint32_t distance, uint32_t length, const LengthQuote& quote);

// Prices a match at distance for each of count lengths, with the recent state r in place of the
// writer's own (the rest of the writer's state as it is): the cheapest single token for each.
void QuoteMatchLengths(const TokenWriter& w, const RecentState& r, uint32_t distance,
                       const uint32_t* lengths, uint32_t count, LengthQuote* out);

// The recent state that sending a match as kind leaves behind.
RecentState RecentAfter(const RecentState& r, MatchKind kind, uint32_t distance, uint32_t length);

// Bits of packed data written so far in this entry (held pieces not counted).
inline uint64_t WrittenBits(const TokenWriter& w) {
  return w.out.total_bits;
}

}  // namespace encode
