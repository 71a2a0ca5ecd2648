// The adaptive ranking tables: start contents, promotion, regrouping at the counter limits and
// the short-distance move.

#include <gtest/gtest.h>

#include <memory>

#include "decode/rank_tables.h"

namespace decode_test {
namespace {

using decode::DecoderState;

uint32_t Value(uint16_t entry) {
  return entry >> 8;
}
uint32_t Counter(uint16_t entry) {
  return entry & 0xFF;
}

std::unique_ptr<DecoderState> StartState() {
  auto s = std::make_unique<DecoderState>();
  decode::InitRanks(*s);
  return s;
}

TEST(RankTables, StartContents) {
  auto s = StartState();
  for (uint32_t p = 0; p < 256; ++p) {
    EXPECT_EQ(s->LiteralRanks[p], p << 8);
    EXPECT_EQ(s->ShortDistOrder[p], p);
    EXPECT_EQ(Value(s->LongDistRanks[p]), p);
    EXPECT_EQ(Counter(s->LongDistRanks[p]), 7 - p / 32);
    EXPECT_EQ(s->FlagRanks[p], ((256 - p) % 256) << 8);
  }
  const uint32_t long_starts[8] = {224, 192, 160, 128, 96, 64, 32, 0};
  for (uint32_t c = 0; c < 256; ++c) {
    EXPECT_EQ(s->LiteralGroupStart[c], 0u);
    EXPECT_EQ(s->FlagGroupStart[c], 0u);
    EXPECT_EQ(s->LongDistGroupStart[c], c < 8 ? long_starts[c] : 0u);
  }
}

TEST(RankTables, PromotionSwapsWithTheFirstOfItsGroup) {
  auto s = StartState();
  // Literal place 10 (counter 0): value 10 to place 0 with counter 1, value 0 to place 10.
  decode::PromoteRank(s->LiteralRanks, s->LiteralGroupStart, 10, decode::kLiteralCounterLimit);
  EXPECT_EQ(s->LiteralRanks[0], (10 << 8) | 1);
  EXPECT_EQ(s->LiteralRanks[10], 0 << 8);
  EXPECT_EQ(s->LiteralGroupStart[0], 1u);
  // Long-distance place 40 (counter 6): swaps with value 32 at place 32, gets counter 7.
  decode::PromoteRank(s->LongDistRanks, s->LongDistGroupStart, 40, decode::kByteCounterLimit);
  EXPECT_EQ(s->LongDistRanks[32], (40 << 8) | 7);
  EXPECT_EQ(s->LongDistRanks[40], (32 << 8) | 6);
  EXPECT_EQ(s->LongDistGroupStart[6], 33u);
}

// Using the value at place 0 over and over drives its counter to the table's limit; the next
// use regroups the table (place 0 back to counter 7) and then promotes to 8.
TEST(RankTables, CounterLimitRegroupsBeforePromoting) {
  struct Case {
    const char* table;
    uint32_t limit;
    uint32_t start_counter;
  };
  for (const Case& c : {Case{"literal", decode::kLiteralCounterLimit, 0},
                        Case{"long distance", decode::kByteCounterLimit, 7}}) {
    auto s = StartState();
    uint16_t* ranks = c.limit == decode::kLiteralCounterLimit ? s->LiteralRanks : s->LongDistRanks;
    uint32_t* starts =
        c.limit == decode::kLiteralCounterLimit ? s->LiteralGroupStart : s->LongDistGroupStart;
    for (uint32_t i = c.start_counter; i < c.limit; ++i) {
      decode::PromoteRank(ranks, starts, 0, c.limit);
    }
    EXPECT_EQ(Counter(ranks[0]), c.limit) << c.table;
    EXPECT_EQ(Counter(ranks[1]), c.start_counter) << c.table;
    decode::PromoteRank(ranks, starts, 0, c.limit);
    EXPECT_EQ(ranks[0], (0 << 8) | 8) << c.table;
    EXPECT_EQ(Counter(ranks[1]), 7u) << c.table;    // regrouped
    EXPECT_EQ(Counter(ranks[255]), 0u) << c.table;  // regrouped
    EXPECT_EQ(starts[7], 1u) << c.table;
    EXPECT_EQ(starts[6], 32u) << c.table;
  }
}

TEST(RankTables, ShortDistanceMovesOnePlaceForward) {
  auto s = StartState();
  EXPECT_EQ(decode::TakeShortDistance(s->ShortDistOrder, 0), 0u);
  EXPECT_EQ(s->ShortDistOrder[0], 0);
  EXPECT_EQ(decode::TakeShortDistance(s->ShortDistOrder, 5), 5u);
  EXPECT_EQ(s->ShortDistOrder[4], 5);
  EXPECT_EQ(s->ShortDistOrder[5], 4);
}

}  // namespace
}  // namespace decode_test
