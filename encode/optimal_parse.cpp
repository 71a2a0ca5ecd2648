// The best level's parse: the cheapest path through a block of the input.
//
// For a block of up to kBlock positions, every position gets the lowest price at which the
// block's start can reach it: by a literal from the position before, or by a match from an
// earlier one, each priced with the code lengths that the writer's adaptive state gives at the
// block's start, and with the recent distances, the last match and the repeat count carried
// along the path itself (a repeat or a recent distance is only cheap where the path before it
// made it so). The path to the block's end is then sent token by token through the writer,
// which keeps the real state and picks, for each match, the cheapest way to send it then.
// Blocks are short, so the prices follow the adaptive state closely.

#include <algorithm>
#include <vector>

#include "decode/token_model.h"
#include "encode/parse_support.h"

namespace encode {
namespace {

constexpr uint32_t kBlock = 2048;
constexpr uint32_t kNodes = kBlock + kLongestToken + 1;
constexpr uint32_t kMaxFound = 300;
constexpr uint32_t kInfinite = 0xFFFFFFFF;
// Lengths from 2 up to this are tried one by one for every candidate; above it only the
// candidate's full length and a few shorter ones (the length code changes little there).
constexpr uint32_t kEveryLengthUpTo = 16;
constexpr uint32_t kLastLengths = 3;

struct Node {
  uint32_t price = kInfinite;
  uint32_t from = 0;      // the position the last step started at
  uint32_t distance = 0;  // 0: a literal
  uint32_t length = 0;
  RecentState recent;
};

struct Step {
  uint32_t distance;
  uint32_t length;
};

}  // namespace

bool ParseOptimal(EncoderWork& work, const ParseSettings& settings, ParseOutput& out) {
  MatchFinder& f = work.finder;
  TokenWriter& w = work.writer;
  uint64_t pos = work.position;
  std::vector<Node> nodes(kNodes);
  std::vector<Step> path;
  Match found[kMaxFound];
  uint32_t lengths[kLongestToken + 1];
  LengthQuote quotes[kLongestToken + 1];

  for (;;) {
    FillAhead(f, pos, kLookahead, out.io->read, out.io->context);
    if (pos >= f.filled) break;
    const uint32_t ahead = Available(f, pos);
    const uint32_t block = std::min(ahead, kBlock);
    const uint8_t* base = At(f, pos);

    for (uint32_t i = 0; i <= block + kLongestToken && i < kNodes; ++i)
      nodes[i].price = kInfinite;
    nodes[0].price = 0;
    nodes[0].recent = RecentOf(w);

    uint32_t i = 0;
    for (; i < block; ++i) {
      const Node& here = nodes[i];
      if (here.price == kInfinite) continue;
      // A literal.
      const uint32_t literal = here.price + LiteralPrice(w, base[i]);
      if (literal < nodes[i + 1].price) {
        nodes[i + 1] = {literal, i, 0, 1, here.recent};
      }
      const uint32_t limit = std::min(ahead - i, kLongestToken);
      if (limit < decode::kShortMatchBase) continue;
      HashUpTo(f, pos + i + 1);

      // Candidates: the path's recent distances, then the finder's matches.
      auto relax = [&](uint32_t distance, uint32_t longest, uint32_t shortest_tried) {
        longest = std::min(longest, LongestMatch(w, distance));
        uint32_t count = 0;
        for (uint32_t length = std::max(shortest_tried, decode::kShortMatchBase); length <= longest;
             ++length) {
          if (length > kEveryLengthUpTo && length + kLastLengths < longest) {
            length = longest - kLastLengths;  // skip to the last few lengths
          }
          lengths[count++] = length;
        }
        QuoteMatchLengths(w, here.recent, distance, lengths, count, quotes);
        for (uint32_t k = 0; k < count; ++k) {
          if (quotes[k].price >= kNoPrice) continue;
          Node& to = nodes[i + lengths[k]];
          const uint32_t price = here.price + quotes[k].price;
          if (price < to.price) {
            to = {price, i, distance, lengths[k],
                  RecentAfter(here.recent, quotes[k].kind, distance, lengths[k])};
          }
        }
      };
      const RecentState& r = here.recent;
      const uint32_t recent[] = {r.last_distance, r.distances[0], r.distances[1], r.distances[2],
                                 r.distances[3]};
      uint32_t longest_found = 0;
      for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t distance = recent[k];
        if (std::find(recent, recent + k, distance) != recent + k) continue;
        const uint32_t length = MatchLengthAt(f, pos + i, distance, limit);
        if (length >= decode::kShortMatchBase) {
          relax(distance, length, decode::kShortMatchBase);
          longest_found = std::max(longest_found, length);
        }
      }
      const uint32_t count = FindMatches(f, pos + i, limit, settings.max_chain,
                                         settings.nice_length, decode::kShortMatchBase, found);
      uint32_t shortest = decode::kShortMatchBase;
      for (uint32_t m = 0; m < count; ++m) {
        // A recent distance has had all its lengths tried already.
        if (std::find(recent, recent + 5, found[m].distance) == recent + 5) {
          relax(found[m].distance, found[m].length, shortest);
        }
        shortest = found[m].length + 1;
        longest_found = std::max(longest_found, found[m].length);
      }
      // A very long match is taken as it is: the block ends behind it.
      if (longest_found >= settings.nice_length) break;
    }

    // The end of the block: the cheapest node at or after the last position parsed.
    uint32_t end = std::min(i, block);
    if (end < block) {
      // Ended early on a long match: its end is the block's end.
      uint32_t best_end = end;
      for (uint32_t j = end + 1; j <= end + kLongestToken && j < kNodes; ++j) {
        if (nodes[j].price != kInfinite && nodes[j].from == end) best_end = j;
      }
      end = best_end;
    }
    while (nodes[end].price == kInfinite)
      --end;
    if (end == 0) end = 1;  // cannot happen: position 1 is always reachable by a literal

    path.clear();
    for (uint32_t j = end; j > 0; j = nodes[j].from)
      path.push_back({nodes[j].distance, nodes[j].length});
    std::reverse(path.begin(), path.end());
    for (const Step& step : path) {
      if (step.distance != 0 && CanSendMatch(w, step.distance, step.length)) {
        PutMatch(w, step.distance, step.length);
      } else {
        // A literal, or a match the real state cannot send as planned (its far threshold moved
        // within the block): sent as literals.
        for (uint32_t k = 0; k < step.length; ++k)
          PutLiteral(w, *At(f, pos + k));
      }
      pos += step.length;
    }
    HashUpTo(f, pos);
    if (!AfterPiece(work, out, pos)) return false;
  }
  work.position = pos;
  return true;
}

}  // namespace encode
