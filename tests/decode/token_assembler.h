#pragma once
// Assembles a packed stream from a list of tokens, placing the flag bytes where the decoder
// reads them: the first before everything, each next one when a token needs a flag bit after
// the previous byte's eight are used. Flag bits are the tokens' own ("1", "01", "00", or ""
// for literal mode); the assembler looks ahead to know each flag byte's value.

#include <functional>
#include <string>
#include <vector>

#include "bit_writer.h"

namespace decode_test {

struct Token {
  std::string flags;                           // flag bits this token takes, e.g. "01"
  std::function<void(StreamBuilder&)> fields;  // writes the token's own fields
};

inline std::vector<uint8_t> Assemble(const std::vector<Token>& tokens) {
  std::string all_flags;
  for (const Token& t : tokens)
    all_flags += t.flags;
  size_t next_flag = 0;
  auto flag_byte = [&](StreamBuilder& b) {
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
      value = value * 2 + (next_flag + i < all_flags.size() && all_flags[next_flag + i] == '1');
    }
    b.FlagByte(static_cast<uint8_t>(value));
  };
  StreamBuilder b;
  flag_byte(b);
  int left = 8;
  for (const Token& t : tokens) {
    for (size_t i = 0; i < t.flags.size(); ++i) {
      if (left == 0) {
        flag_byte(b);
        left = 8;
      }
      --left;
      ++next_flag;
    }
    t.fields(b);
  }
  return b.bytes();
}

}  // namespace decode_test
