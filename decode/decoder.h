#pragma once
// The decoder of version-15 compressed entries: its public face for the extraction engine.
//
// Calling order within one extraction run: obtain one DecoderWork block, BuildCodeLists(),
// BuildDecodeTables(work) once; then for each compressed entry store its unpacked size in
// work.BytesRemaining and call DecodeEntry. Entries of a solid stream pass solid != 0 and
// continue with the ring, state and tables the previous entry left.

#include <cstdint>

#include "decode/decoder_work.h"

namespace decode {

// Places up to count bytes of the entry's packed data at buffer and returns the number placed,
// or -1 on failure. Only -1 is looked at. context is the value handed to DecodeEntry.
using ReadPackedFn = int32_t (*)(void* context, uint8_t* buffer, int32_t count);
// Takes count decoded bytes from buffer (which points into the HistoryRing and is valid only
// during the call). Returns -1 for failure, any other value for success. count may be 0.
using WriteOutputFn = int32_t (*)(void* context, const uint8_t* buffer, int32_t count);

// Expands the canonical codes' count vectors into code lists. Once per extraction run.
void BuildCodeLists();
// Fills the twelve lookup tables and length arrays inside work. Once per extraction run.
void BuildDecodeTables(DecoderWork& work);

// Decodes one entry of work.BytesRemaining bytes. Returns 0 when the entry is complete, -1
// when read or write reported failure, or when damaged data made the decoder consume more than
// a small allowance past the packed data that read delivered (the overrun guard, bit_input.h).
int32_t DecodeEntry(DecoderWork& work, ReadPackedFn read, WriteOutputFn write, void* context,
                    uint8_t solid);

}  // namespace decode
