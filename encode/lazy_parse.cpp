// The normal level's parse: a match found at one position is put off when the match at the
// next position, after a literal, is worth more.

#include "encode/parse_support.h"

namespace encode {
namespace {

// A match at least this long is sent at once: looking one byte further pays mostly behind the
// shortest matches, and costs a second search at every match.
constexpr uint32_t kLazyLimit = 5;
// Behind a match this long the second search is shorter.
constexpr uint32_t kFairMatch = 3;
constexpr uint32_t kFairChainDivisor = 4;

}  // namespace

bool ParseLazy(EncoderWork& work, const ParseSettings& settings, ParseOutput& out) {
  MatchFinder& f = work.finder;
  TokenWriter& w = work.writer;
  uint64_t pos = work.position;
  uint32_t literal_price = kLiteralPriceStart;
  Candidate carried;  // the match found at pos while looking ahead from pos - 1
  bool have_carried = false;
  for (;;) {
    FillAhead(f, pos, kLookahead, out.io->read, out.io->context);
    const uint64_t piece_end = f.filled;
    if (pos >= piece_end) break;
    const uint64_t stop = f.input_ended ? piece_end : piece_end - kLookahead + kLongestToken;
    while (pos < stop) {
      Candidate c = carried;
      const bool priced_now = !have_carried;  // else priced before the literal in front of it
      if (!have_carried) {
        HashUpTo(f, pos + 1);
        c = BestCandidate(work, pos, settings, literal_price, 0);
      }
      have_carried = false;
      if (c.length != 0 && c.length < kLazyLimit && pos + 1 < stop) {
        HashUpTo(f, pos + 2);
        // Behind a fair match, a shorter search for a better one.
        ParseSettings ahead = settings;
        if (c.length >= kFairMatch) ahead.max_chain = settings.max_chain / kFairChainDivisor;
        // Only a match worth more than this one and the literal before it counts.
        const Candidate next = BestCandidate(work, pos + 1, ahead, literal_price,
                                             c.gain + static_cast<int32_t>(literal_price));
        if (next.length != 0) {
          carried = next;
          have_carried = true;
          c.length = 0;
        }
      }
      if (c.length != 0 && !priced_now) c.quote = QuoteMatch(w, c.distance, c.length);
      if (c.length == 0 || c.quote.price >= kNoPrice) {
        const uint8_t value = *At(f, pos);
        TrackLiteralPrice(literal_price, LiteralPrice(w, value));
        PutLiteral(w, value);
        ++pos;
      } else {
        PutQuotedMatch(w, c.distance, c.length, c.quote);
        if (c.length > settings.hash_in_match) {
          HashUpTo(f, pos + settings.hash_in_match);
          SkipHashing(f, pos + c.length);
        }
        pos += c.length;
      }
    }
    if (!AfterPiece(work, out, pos)) return false;
  }
  work.position = pos;
  return true;
}

}  // namespace encode
