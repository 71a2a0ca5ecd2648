#pragma once
// One read of what the terminal sent, decoded (terminal_keys.h), handed to the keyboard in the
// order it was typed: keystrokes join the key queue; a Ctrl+C raises the interruption at once,
// and the keystrokes typed before it in the same read wait aside while its question is open
// (RaiseTypedInterrupt, screen_state.h), so that neither the question nor the interrupted work
// loses a key; a resize goes to the back end. The terminal back end takes every read this way,
// and the headless back end's HeadlessPushTerminalRead does too. Not for use outside platform/.

#include <span>

#include "platform/terminal_keys.h"

namespace platform {

struct TypedInputHooks {
  void (*resize)() = nullptr;  // the terminal's size changed; nullptr: nothing to do
  // True while keys are typed blind (the size notice shows): they are dropped. nullptr: never.
  bool (*keys_dropped)() = nullptr;
};

void DeliverTypedInput(std::span<const DecodedInput> decoded, const TypedInputHooks& hooks);

}  // namespace platform
