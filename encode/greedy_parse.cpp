// The fast level's parse: at each position the candidate worth most, or a literal.

#include "encode/parse_support.h"

namespace encode {

bool ParseGreedy(EncoderWork& work, const ParseSettings& settings, ParseOutput& out) {
  MatchFinder& f = work.finder;
  TokenWriter& w = work.writer;
  uint64_t pos = work.position;
  uint32_t literal_price = kLiteralPriceStart;
  for (;;) {
    FillAhead(f, pos, kLookahead, out.io->read, out.io->context);
    const uint64_t piece_end = f.filled;
    if (pos >= piece_end) break;
    // Parse what is read, keeping kLookahead bytes ahead unless the input has ended.
    const uint64_t stop = f.input_ended ? piece_end : piece_end - kLookahead + kLongestToken;
    while (pos < stop) {
      HashUpTo(f, pos + 1);
      const Candidate c = BestCandidate(work, pos, settings, literal_price, 0);
      if (c.length == 0) {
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
