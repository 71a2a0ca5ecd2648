// Prints the keystream marks (decode/keystream_marks.h) as decode/keystream_marks_table.inc
// holds them: the state at every kKeystreamMarkSpacing bytes, stepped from the key's seed.
//
//   build/bin/make_keystream_marks > decode/keystream_marks_table.inc
//
// Takes a few seconds: every mark waits for the one before it.
#include <cinttypes>
#include <cstdio>

#include "decode/keystream_marks.h"

int main() {
  std::printf(
      "// The keystream at every 1 MiB of a file, from the first byte on; printed by "
      "make_keystream_marks.\n");
  decode::ScramblerState state = decode::ScramblerStart();
  for (int64_t index = 0; index < decode::kKeystreamMarkCount; ++index) {
    std::printf("{0x%016" PRIx64 "u, %" PRId32 "},\n", state.accumulator.bits,
                state.accumulator.fraction_bits);
    decode::ScramblerSkip(state, decode::kKeystreamMarkSpacing);
  }
  return 0;
}
