/*
 * Sets each ranking table's value at place p to p (the flag table in falling order), with every
 * counter and every group start at zero.
 */
#include "decode/rank_tables.h"

#include <cstring>

namespace decode {

void InitRanks(DecoderState& state) {
  for (uint32_t place = 0; place < kRankSlots; ++place) {
    state.LiteralRanks[place] = static_cast<uint16_t>(place << kRankValueShift);
    state.ShortDistOrder[place] = static_cast<uint8_t>(place);
    state.LongDistRanks[place] = static_cast<uint16_t>(place << kRankValueShift);
    // Flag bytes start as 0 at place 0, then 255, 254, ... down to 1 at place 255.
    const uint32_t flag_value = (kRankSlots - place) % kRankSlots;
    state.FlagRanks[place] = static_cast<uint16_t>(flag_value << kRankValueShift);
  }
  std::memset(state.LiteralGroupStart, 0, sizeof state.LiteralGroupStart);
  std::memset(state.LongDistGroupStart, 0, sizeof state.LongDistGroupStart);
  std::memset(state.FlagGroupStart, 0, sizeof state.FlagGroupStart);
  // Only the long-distance table starts regrouped; with all their counters at 0, the other tables'
  // zeroed group starts are already correct.
  RegroupRanks(state.LongDistRanks, state.LongDistGroupStart);
}

}  // namespace decode
