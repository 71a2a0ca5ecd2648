/*
 * Hands one read's decoded input on in order: keystrokes are queued unless the hook drops them,
 * Ctrl+C raises the interruption, and resizes go to the hook.
 */
#include "platform/typed_input.h"

#include "platform/screen_state.h"

namespace platform {

void DeliverTypedInput(std::span<const DecodedInput> decoded, const TypedInputHooks& hooks) {
  for (const DecodedInput& input : decoded) {
    switch (input.kind) {
      case DecodedInput::Kind::kKeystroke:
        if (hooks.keys_dropped == nullptr || !hooks.keys_dropped()) QueueKeystroke(input.key);
        break;
      case DecodedInput::Kind::kInterrupt:
        RaiseTypedInterrupt();
        break;
      case DecodedInput::Kind::kResize:
        if (hooks.resize != nullptr) hooks.resize();
        break;
    }
  }
}

}  // namespace platform
