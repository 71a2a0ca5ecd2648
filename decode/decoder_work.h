#pragma once
// DecoderWork: the one block of memory the version-15 decoder works in during an extraction run.
//
// The extraction engine obtains the block itself (any memory allocation will do: every member is
// a plain array or integer, so the block is trivially constructible and its start contents do
// not matter), runs BuildCodeLists() and BuildDecodeTables(work) once, and then, for each
// compressed entry, stores the entry's unpacked size in work.BytesRemaining and calls
// DecodeEntry. Stored entries never pass through the block: the engine copies them through a
// buffer of its own, since in a solid archive the HistoryRing must keep the earlier entries'
// bytes for the compressed entries that follow a stored one.
//
// Layout, in this order:
//   1. HistoryRing      65536 bytes: decoded output and the source of every match.
//   2. DecoderState     what a solid stream carries from one entry to the next.
//   3. DecodeTables     the twelve lookup tables, then their twelve length arrays.
//   4. InputBuffer      8192 bytes of packed data plus 16 spare bytes that peeks may touch.
//   5. the decoder's per-entry variables (BytesRemaining, OutPos, bit position, flag byte,
//      repeat counter) and the counters of the overrun guard. DecodeEntry keeps these in
//      registers while it runs and stores them back here when it returns.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace decode {

// ---- HistoryRing ------------------------------------------------------------------------------

inline constexpr uint32_t kHistoryRingBits = 16;
inline constexpr uint32_t kHistoryRingSize = 1u << kHistoryRingBits;  // 65536
inline constexpr uint32_t kHistoryRingMask = kHistoryRingSize - 1;    // positions wrap by masking

// ---- Ranking tables ---------------------------------------------------------------------------

inline constexpr uint32_t kRankSlots = 256;           // places 0-255, one per byte value
inline constexpr uint32_t kRankCounterMask = 0x00FF;  // low byte of a ranking entry: usage counter
inline constexpr uint32_t kRankValueShift = 8;        // high byte of a ranking entry: the value

// ---- DecoderState -----------------------------------------------------------------------------

inline constexpr uint32_t kRecentDistanceSlots = 4;
inline constexpr uint32_t kRecentIndexMask = kRecentDistanceSlots - 1;

// Start values of a non-solid entry.
inline constexpr uint16_t kLiteralPlaceAvgStart = 0x3500;  // 13568
inline constexpr int32_t kWeightStart = 128;
inline constexpr int32_t kFarDistanceNear = 0x2001;  // 8193: the usual threshold
inline constexpr int32_t kFarDistanceFar = 0x7F00;   // 32512: after many near minimal matches

// The state that survives between the entries of a solid stream. Fields in stream-format order;
// a non-solid entry starts from all zero bytes plus the start values above.
struct DecoderState {
  uint16_t LiteralRanks[kRankSlots];        // ranking table of literal byte values
  uint32_t LiteralGroupStart[kRankSlots];   // its group starts, indexed by counter
  uint8_t ShortDistOrder[kRankSlots];       // move-one-forward list of short distances - 1
  uint16_t LongDistRanks[kRankSlots];       // ranking table of long-distance high parts
  uint32_t LongDistGroupStart[kRankSlots];  // its group starts
  uint16_t FlagRanks[kRankSlots];           // ranking table of flag-byte values
  uint32_t FlagGroupStart[kRankSlots];      // its group starts
  uint16_t LiteralPlaceAvg;    // running average of literal places; picks the literal place code
  uint16_t LongDistPlaceAvg;   // running average of long-distance places; picks their code
  uint16_t ShortLenAvg;        // running average of short length symbols; picks the short code
  uint16_t LongLenAvg;         // running average of long length symbols; picks the length code
  uint16_t NearMatchAvg;       // counter of minimal near long matches; steers FarDistance
  int32_t LiteralRun;          // literals decoded outside literal mode since the last match
  uint8_t LiteralMode;         // 1 while every step is a literal (no flag bits are taken)
  int32_t LiteralWeight;       // weight of literals in the flag-bit interpretation
  int32_t MatchWeight;         // weight of long matches in the flag-bit interpretation
  int32_t FarDistance;         // kFarDistanceNear or kFarDistanceFar
  uint32_t ShortTableVariant;  // 0 or 1: which pair of short codes is in force
  uint32_t FlushPos;           // ring position up to which output has been handed over
  uint32_t LastDistance;       // distance of the last match (what a repeat copies)
  uint32_t LastLength;         // length of the last match
  uint32_t RecentDistances[kRecentDistanceSlots];  // the four most recent distances, a ring
  uint32_t RecentIndex;                            // next slot of RecentDistances
};

// ---- DecodeTables -----------------------------------------------------------------------------
//
// Each of the twelve static prefix codes has a lookup table of 2^W one-byte entries (W is the
// code's lookup width) and a length array of one byte per symbol.
//
// Lookup-table entry, indexed by the top W bits of the next 16 stream bits:
//
//     bit  7 6 5 4 3 2 1 0
//         [ symbol & 0xFF ]    the symbol whose code is a prefix of the W-bit index
//
// so symbol 256 of the 257-symbol place codes reads as 0 (only the literal decoder in literal
// mode tells the two apart). Length-array entry s: the code length of symbol s, 1-12 bits; the
// number of bits a lookup consumes is lengths[table[index]].

inline constexpr uint32_t kShortCodeWidth = 8;    // the four short codes and the unary code
inline constexpr uint32_t kWideCodeWidth = 12;    // LengthCodeA/B, PlaceCode0/1
inline constexpr uint32_t kNarrowCodeWidth = 10;  // PlaceCode2/3/4
inline constexpr uint32_t kLongestCodeLength = 12;

inline constexpr uint32_t kShortCodeEntries = 1u << kShortCodeWidth;    // 256
inline constexpr uint32_t kWideCodeEntries = 1u << kWideCodeWidth;      // 4096
inline constexpr uint32_t kNarrowCodeEntries = 1u << kNarrowCodeWidth;  // 1024

inline constexpr uint32_t kShortCodeSlots = 16;   // 14 or 15 symbols
inline constexpr uint32_t kUnaryCodeSlots = 256;  // 9 symbols
inline constexpr uint32_t kLengthCodeSlots = 256;
inline constexpr uint32_t kPlaceCodeSlots = 257;  // places 0-255 and the literal-mode escape 256

struct DecodeTables {
  // Lookup tables.
  uint8_t ShortCodeLow[kShortCodeEntries];
  uint8_t ShortCodeHigh[kShortCodeEntries];
  uint8_t ShortCodeLowAlt[kShortCodeEntries];
  uint8_t ShortCodeHighAlt[kShortCodeEntries];
  uint8_t UnaryCode[kShortCodeEntries];
  uint8_t LengthCodeA[kWideCodeEntries];
  uint8_t LengthCodeB[kWideCodeEntries];
  uint8_t PlaceCode0[kWideCodeEntries];
  uint8_t PlaceCode1[kWideCodeEntries];
  uint8_t PlaceCode2[kNarrowCodeEntries];
  uint8_t PlaceCode3[kNarrowCodeEntries];
  uint8_t PlaceCode4[kNarrowCodeEntries];
  // Length arrays, in the same order.
  uint8_t ShortCodeLowLengths[kShortCodeSlots];
  uint8_t ShortCodeHighLengths[kShortCodeSlots];
  uint8_t ShortCodeLowAltLengths[kShortCodeSlots];
  uint8_t ShortCodeHighAltLengths[kShortCodeSlots];
  uint8_t UnaryCodeLengths[kUnaryCodeSlots];
  uint8_t LengthCodeALengths[kLengthCodeSlots];
  uint8_t LengthCodeBLengths[kLengthCodeSlots];
  uint8_t PlaceCode0Lengths[kPlaceCodeSlots];
  uint8_t PlaceCode1Lengths[kPlaceCodeSlots];
  uint8_t PlaceCode2Lengths[kPlaceCodeSlots];
  uint8_t PlaceCode3Lengths[kPlaceCodeSlots];
  uint8_t PlaceCode4Lengths[kPlaceCodeSlots];
};

// ---- InputBuffer ------------------------------------------------------------------------------

inline constexpr uint32_t kInputBufferSize = 8192;
inline constexpr uint32_t kInputSpareBytes = 16;  // peeks near the end read into these
// A decoding step that starts with InPos at or beyond this refills the buffer first.
inline constexpr uint32_t kRefillMargin = 12;
inline constexpr uint32_t kRefillThreshold = kInputBufferSize - kRefillMargin;  // 8180

// ---- DecoderWork ------------------------------------------------------------------------------

struct DecoderWork {
  uint8_t HistoryRing[kHistoryRingSize];
  DecoderState State;
  DecodeTables Tables;
  uint8_t InputBuffer[kInputBufferSize + kInputSpareBytes];

  // The decoder's variables outside DecoderState. All of them except BytesRemaining and OutPos
  // start afresh with every entry.
  int32_t BytesRemaining;  // set by the caller to the unpacked size before DecodeEntry
  uint32_t OutPos;         // write position in HistoryRing
  uint32_t InPos;          // byte position in InputBuffer of the next unconsumed bit
  uint32_t InBit;          // 0-7: that bit's offset in its byte, from the most significant bit
  uint8_t FlagByte;        // remaining flag bits, the next one in bit 7
  int32_t FlagBitsLeft;    // flag bits not yet taken from FlagByte
  uint32_t RepeatCount;    // 0-2: consecutive repeat-last-match tokens
  // Overrun guard (see bit_input.h): packed bytes the read function delivered for the
  // current entry, and packed bytes the decoder has moved past.
  uint64_t PackedDelivered;
  uint64_t PackedConsumed;
  // HistoryRing bytes from its start that may hold anything but 0 (those past them are 0): a
  // fresh stream clears only these, so that an entry of a few hundred bytes does not cost a
  // clear of the whole ring. BuildDecodeTables counts the whole ring; DecodeEntry counts what
  // an entry wrote.
  uint32_t RingDirty;
};

static_assert(std::is_trivial_v<DecoderWork> && std::is_standard_layout_v<DecoderWork>,
              "the engine obtains DecoderWork as raw memory");
static_assert(offsetof(DecoderWork, HistoryRing) == 0, "HistoryRing must open the block");

}  // namespace decode
