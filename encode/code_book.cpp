/*
 * Turns the decoder's code lists into right-aligned bits and lengths for each symbol, built once
 * on first use and shared by the whole process.
 */
#include "encode/code_book.h"

namespace encode {
namespace {

CodeBook MakeCodeBook() {
  decode::BuildCodeLists();
  CodeBook book{};
  for (uint32_t c = 0; c < decode::kCodeCount; ++c) {
    const uint16_t* list = decode::CodeList(static_cast<decode::CodeId>(c));
    // A zero entry ends a code's list; symbols past it keep length 0 from the zeroed book.
    for (uint32_t s = 0; list[s] != 0 && s < kCodeBookSlots; ++s) {
      const uint32_t length = list[s] & decode::kCodeWordLengthMask;
      book.length[c][s] = static_cast<uint8_t>(length);
      // Shifting out all but the top length bits leaves the code right-aligned, with its first bit
      // highest.
      book.bits[c][s] = static_cast<uint16_t>(list[s] >> (decode::kCodeWordBits - length));
    }
  }
  return book;
}

}  // namespace

const CodeBook& Codes() {
  static const CodeBook book = MakeCodeBook();
  return book;
}

}  // namespace encode
