// The choice among one position's match candidates for the greedy and lazy parses.

#include <algorithm>
#include <iterator>

#include "decode/token_model.h"
#include "encode/parse_support.h"

namespace encode {
namespace {

constexpr uint32_t kMaxFound = 300;        // FindMatches reports at most one match per length
constexpr uint32_t kPriceLongestOnly = 8;  // searches this short price only their longest match

void Consider(const TokenWriter& w, Candidate& best, uint32_t distance, uint32_t length,
              uint32_t literal_price) {
  length = std::min(length, LongestMatch(w, distance));
  if (length < decode::kShortMatchBase) return;
  // Its gain is at most what its literals cost: when that does not beat the best, no price can.
  if (static_cast<int32_t>(length * literal_price) <= best.gain) return;
  const LengthQuote quote = QuoteMatch(w, distance, length);
  if (quote.price >= kNoPrice) return;
  const auto gain =
      static_cast<int32_t>(length * literal_price) - static_cast<int32_t>(quote.price);
  if (gain > best.gain) best = {distance, length, gain, quote};
}

}  // namespace

Candidate BestCandidate(EncoderWork& work, uint64_t pos, const ParseSettings& settings,
                        uint32_t literal_price, int32_t must_beat) {
  const MatchFinder& f = work.finder;
  const TokenWriter& w = work.writer;
  const uint32_t limit = std::min(Available(f, pos), kLongestToken);
  if (limit < decode::kShortMatchBase) return {};
  Candidate best;
  best.gain = must_beat;
  // A match must be longer than must_beat's worth of literals to beat it.
  const uint32_t shortest =
      literal_price == 0 || must_beat <= 0
          ? decode::kShortMatchBase
          : std::max(decode::kShortMatchBase, static_cast<uint32_t>(must_beat) / literal_price + 1);

  // The last match's distance and the recent ones are the cheapest to send again.
  const decode::DecoderState& s = w.state;
  const uint32_t recent[] = {s.LastDistance, s.RecentDistances[0], s.RecentDistances[1],
                             s.RecentDistances[2], s.RecentDistances[3]};
  const uint8_t* here = At(f, pos);
  const uint32_t reach = Reach(f, pos);
  for (uint32_t k = 0; k < sizeof recent / sizeof recent[0]; ++k) {
    const uint32_t distance = recent[k];
    // Out of reach (or 0), or not even the first two bytes equal: no match.
    if (distance - 1 >= reach || Load16(here - distance) != Load16(here)) continue;
    const uint32_t length = CommonLength(here, here - distance, limit);
    if (std::find(recent, recent + k, distance) == recent + k) {
      Consider(w, best, distance, length, literal_price);
      // The repeat sends exactly the last length: worth a try when the match is longer.
      if (distance == s.LastDistance && length > s.LastLength &&
          s.LastLength >= decode::kShortMatchBase) {
        Consider(w, best, distance, s.LastLength, literal_price);
      }
    }
  }

  Match found[kMaxFound];
  const uint32_t count =
      FindMatches(f, pos, limit, settings.max_chain, settings.nice_length, shortest, found);
  // The longest match nearly always wins: a short search (the fast level) prices it alone, a
  // longer one the two longest.
  const uint32_t priced = settings.max_chain <= kPriceLongestOnly ? 1 : 2;
  const uint32_t first = count > priced ? count - priced : 0;
  for (uint32_t i = first; i < count; ++i) {
    // A recent distance was priced above.
    if (std::find(std::begin(recent), std::end(recent), found[i].distance) == std::end(recent)) {
      Consider(w, best, found[i].distance, found[i].length, literal_price);
    }
  }
  return best.length == 0 ? Candidate{} : best;
}

}  // namespace encode
