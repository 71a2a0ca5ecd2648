#pragma once
// What the three parses share: the settings of a level, handing packed bytes out as they
// accumulate, progress reports, and the choice among a position's match candidates by price.

#include <cstdint>

#include "encode/encoder.h"

namespace encode {

struct ParseSettings {
  uint32_t max_chain;      // candidates looked at per position
  uint32_t nice_length;    // a match this long ends the search
  uint32_t hash_in_match;  // positions inside a match that are linked into the chains (the
                           // first ones; the fast level skips the rest of a long match)
};

// Bytes read ahead of the current position before it is parsed: the longest token and room.
inline constexpr uint32_t kLookahead = 4096;
// Packed bytes are handed out once this many have gathered, and progress is told this often.
inline constexpr uint32_t kDrainBytes = 1u << 16;
inline constexpr uint64_t kProgressStep = 1u << 20;

// The greedy and lazy parses' measure of a match: the literals it replaces, at the running
// literal price, minus its own price. Positive when the match is worth sending.
struct Candidate {
  uint32_t distance = 0;
  uint32_t length = 0;
  int32_t gain = 0;
  LengthQuote quote;  // how it is sent, in the state it was priced in
};

// The best candidate at pos: the recent distances and the last match's, and the finder's
// matches, each cut to what one token can send. Only a candidate whose gain is above must_beat
// counts (0: any match worth sending); gain and length 0 when none is.
Candidate BestCandidate(EncoderWork& work, uint64_t pos, const ParseSettings& settings,
                        uint32_t literal_price, int32_t must_beat);

// Follows the price of literals as they are sent: a running average in 1/16 bits.
inline void TrackLiteralPrice(uint32_t& average, uint32_t price) {
  average = average - (average >> 3) + (price >> 3);
}
inline constexpr uint32_t kLiteralPriceStart = 8 * kPriceScale;

// Told after each piece of parsing: hands out packed bytes and tells progress. Returns false
// when the write function failed.
struct ParseOutput {
  const EncodeIo* io;
  uint64_t entry_start;  // absolute position of the entry's first byte
  uint64_t packed = 0;   // bytes handed out
  uint64_t next_progress = 0;
  bool failed = false;
};
bool AfterPiece(EncoderWork& work, ParseOutput& out, uint64_t pos);

// Each parse reads and sends the whole entry from work.position on, and leaves work.position
// behind its last byte. They return false when writing failed.
bool ParseGreedy(EncoderWork& work, const ParseSettings& settings, ParseOutput& out);
bool ParseLazy(EncoderWork& work, const ParseSettings& settings, ParseOutput& out);
bool ParseOptimal(EncoderWork& work, const ParseSettings& settings, ParseOutput& out);

}  // namespace encode
