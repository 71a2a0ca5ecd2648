#pragma once
// WindowTextChannel: the standard text output of the run, bound to the current window. It is a
// text device with a 128-byte buffer: the buffered bytes go to WriteText of the current window
// whenever the buffer is full and at the end of every write statement, and the buffer is
// emptied; with no current window at that moment the text is dropped. Standard input bound to
// it delivers no characters.
//
// A write statement is one call of Write or WriteLn (WriteLn ends its text with CR LF), or, on
// std::cout while the channel is bound, everything written up to a flush (std::flush,
// std::endl). The bytes reach WriteText unchanged, so markup works as in any other text; a
// '\n' alone moves one row down without going back to column 1.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/short_string.h"
#include "os/text_measures.h"

namespace ui {

inline constexpr std::size_t kChannelBufferBytes = os::kTextChannelPieceBytes;

struct TextChannelState {
  std::array<char, kChannelBufferBytes> buffer{};
  std::size_t used = 0;
  bool bound = false;
};

TextChannelState& TextChannel();

// Binds std::cout and std::cin to the channel (OpenScreen does this once).
void BindStandardChannels();
// Gives std::cout and std::cin their own devices back; pending text is written first.
void UnbindStandardChannels();
// Drops pending text and unbinds without writing. For tests.
void ResetTextChannel();

// Adds bytes to the channel; a full buffer goes to the window at once.
void ChannelPut(std::string_view bytes);
// Ends a write statement: the buffered bytes go to the window.
void ChannelEndStatement();

namespace channel_detail {
inline void Put(std::string_view text) {
  ChannelPut(text);
}
inline void Put(const char* text) {
  ChannelPut(text);
}
inline void Put(const std::string& text) {
  ChannelPut(text);
}
inline void Put(const os::ShortString& text) {
  ChannelPut(text.view());
}
inline void Put(char c) {
  ChannelPut(std::string_view(&c, 1));
}
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Put(T value) {
  ChannelPut(std::to_string(value));
}
}  // namespace channel_detail

// One write statement of texts and numbers (numbers in decimal).
template <typename... Args>
void Write(const Args&... args) {
  (channel_detail::Put(args), ...);
  ChannelEndStatement();
}
// The same, ended by CR LF.
template <typename... Args>
void WriteLn(const Args&... args) {
  (channel_detail::Put(args), ...);
  ChannelPut("\r\n");
  ChannelEndStatement();
}

}  // namespace ui
