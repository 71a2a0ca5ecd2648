/*
 * Collects output bytes in the channel buffer and hands them to WriteText when the buffer fills or
 * a write statement ends. While it is bound, std::cout writes through ChannelStreamBuf, whose sync
 * ends a statement, and std::cin reads from an empty stringbuf. BindStandardChannels saves the
 * previous stream buffers and UnbindStandardChannels puts them back.
 */
#include "ui/window_text_channel.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "ui/markup_text.h"

namespace ui {

namespace {

// Adapts std::cout to the channel: every byte goes through ChannelPut, and a flush ends the
// write statement. The library's stream buffer is the only way to put a device behind
// std::cout, hence the one derived class here.
class ChannelStreamBuf : public std::streambuf {
 protected:
  // Returning not_eof keeps the stream in a good state; an eof argument writes nothing.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      char byte = traits_type::to_char_type(c);
      ChannelPut(std::string_view(&byte, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ChannelPut(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  int sync() override {
    ChannelEndStatement();
    return 0;
  }
};

struct Devices {
  ChannelStreamBuf out;
  std::stringbuf in{std::string(), std::ios_base::in};  // delivers no characters
  std::streambuf* saved_out = nullptr;
  std::streambuf* saved_in = nullptr;
};

Devices& StandardDevices() {
  static Devices devices;
  return devices;
}

// The count is cleared before WriteText runs, so the channel counts as empty during the call.
void Deliver() {
  TextChannelState& s = TextChannel();
  if (s.used == 0) return;
  const std::size_t n = s.used;
  s.used = 0;
  WriteText(s.buffer.data(), static_cast<int32_t>(n));
}

}  // namespace

TextChannelState& TextChannel() {
  static TextChannelState state;
  return state;
}

// A long text is split at the buffer boundary. Example: with 100 of 128 bytes used, 50 bytes copy
// 28, deliver, then leave 22 buffered.
void ChannelPut(std::string_view bytes) {
  TextChannelState& s = TextChannel();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kChannelBufferBytes - s.used);
    std::copy_n(bytes.data(), n, s.buffer.data() + s.used);
    s.used += n;
    bytes.remove_prefix(n);
    if (s.used == kChannelBufferBytes) Deliver();
  }
}

void ChannelEndStatement() {
  Deliver();
}

// The flush sends text meant for the old device there. A second call returns early, so the saved
// buffers are never overwritten with the channel's own.
void BindStandardChannels() {
  TextChannelState& s = TextChannel();
  if (s.bound) return;
  Devices& d = StandardDevices();
  std::cout.flush();
  d.saved_out = std::cout.rdbuf(&d.out);
  d.saved_in = std::cin.rdbuf(&d.in);
  s.bound = true;
}

// The flush runs sync, so pending text reaches the window before the old buffers return; clear()
// resets the streams' state flags.
void UnbindStandardChannels() {
  TextChannelState& s = TextChannel();
  if (!s.bound) return;
  Devices& d = StandardDevices();
  std::cout.flush();
  std::cout.rdbuf(d.saved_out);
  std::cin.rdbuf(d.saved_in);
  std::cout.clear();
  std::cin.clear();
  s.bound = false;
}

// used is zeroed first, so the flush inside the unbind has nothing to deliver.
void ResetTextChannel() {
  TextChannel().used = 0;
  UnbindStandardChannels();
  TextChannel() = TextChannelState{};
}

}  // namespace ui
