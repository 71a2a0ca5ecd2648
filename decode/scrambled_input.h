#pragma once
// A stretch of a scrambled file read in pieces and descrambled as it is read, so that a
// package archive of any size is read with a buffer of about one piece. The stretch begins at
// a byte whose keystream state the caller has (decode/scrambler.h): the file's first byte, or a
// state kept while an earlier pass went by.
//
// Reads may go anywhere in the stretch, but going forward in pieces is cheapest: a read behind
// the buffer or a jump ahead takes the keystream from the nearest mark (decode/keystream_marks.h)
// or steps it on over the bytes in between, whichever is nearer. The buffer keeps the last
// 64 KiB before its newest piece, which holds any block header just read.
//
// With keystream computed ahead (decode/keystream_ahead.h) reads go anywhere at no cost
// but the reading: the keystream for any byte is there.

#include <cstdint>
#include <vector>

#include "decode/keystream_ahead.h"
#include "decode/scrambler.h"

namespace decode {

struct ScrambledInput {
  int fd = -1;              // not owned
  int64_t file_offset = 0;  // where the scrambled file's first byte lies in fd (a package inside
                            // a one-file installer); 0 when fd is that file
  int64_t start = 0;        // where the stretch begins in the scrambled file
  int64_t size = 0;         // its length
  // Descrambled bytes of the stretch from buffer_start on, and the keystream at their end.
  std::vector<uint8_t> buffer;
  int64_t buffer_start = 0;
  ScramblerState keystream;
  KeystreamAhead* ahead = nullptr;  // when set, the keystream comes from there instead
  int error = 0;                    // the system's error number of a failed read
};

// Sets input to the size bytes of the scrambled file from start on, whose first byte meets
// keystream state at_start; or, given ahead, whose keystream ahead computes. The scrambled file
// lies in fd from file_offset on.
void OpenScrambledInput(ScrambledInput& input, int fd, int64_t start, int64_t size,
                        const ScramblerState& at_start, KeystreamAhead* ahead = nullptr,
                        int64_t file_offset = 0);

// Copies up to count descrambled bytes from position (within the stretch) on into out. Returns
// the count (below count only at the stretch's end), or -1 when the file cannot be read.
int32_t ReadScrambledInput(ScrambledInput& input, int64_t position, uint8_t* out, int32_t count);

}  // namespace decode
