/*
 * Reports a fatal runtime error that is still pending as the process ends, and gives the user's
 * screen back. InstallExitHandler puts ExitHandler at the head of the runtime's exit chain and
 * keeps the procedure that was there in a function-local static. ExitHandler puts that kept
 * procedure back before it does anything else, so the runtime goes on to it once this handler
 * returns. FatalErrorText builds the centred, tilde-marked text that the box shows and that the
 * standard-error line cuts down.
 */
#include "driver/exit_handler.h"

#include <cstdio>
#include <string_view>

#include "control/byte_buffer.h"
#include "os/text_utils.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/message_box.h"
#include "ui/screen_session.h"

namespace driver {

namespace {

constexpr int32_t kAddressDigits = 8;

platform::ExitProc& KeptExitProc() {
  static platform::ExitProc kept = nullptr;
  return kept;
}

}  // namespace

void InstallExitHandler() {
  platform::RuntimeState& runtime = platform::Runtime();
  if (runtime.exit_proc == ExitHandler) return;  // already in place: keep what it hands over to
  KeptExitProc() = runtime.exit_proc;
  runtime.exit_proc = ExitHandler;
}

std::array<char, kFatalTextBytes> FatalErrorText(int32_t number, uintptr_t address) {
  os::ShortString text;
  text += '\x03';
  text += "Runtime error ~";
  text += os::IntToDec(number, 0).view();
  text += "~ at Addr ~";
  const uint32_t low_address = static_cast<uint32_t>(address);
  text += control::UpperCopy(os::IntToHex(low_address, kAddressDigits)).view();
  std::array<char, kFatalTextBytes> nul{};
  // The bound is the centre mark (1), "Runtime error ~" (15), a signed 32-bit number such as
  // -2147483648 (11), "~ at Addr ~" (11) and the eight digits: 46 in all, which leaves room for
  // the NUL.
  static_assert(kFatalTextBytes > 1 + 15 + 11 + 11 + kAddressDigits, "room for the longest text");
  control::ToNulText(text, nul.data());
  return nul;
}

void ExitHandler() {
  platform::RuntimeState& runtime = platform::Runtime();
  runtime.exit_proc = KeptExitProc();
  // The run is ending: an interruption from here on has nothing left to abort.
  platform::SetInterruptHandler(nullptr);
  if (runtime.error_address != 0) {
    const std::array<char, kFatalTextBytes> text =
        FatalErrorText(runtime.error_number, runtime.error_address);
    runtime.error_address = 0;
    if (ui::ScreenIsOpen()) {
      ui::MessageBox(ui::kSchemeError, os::ShortString(), text.data(), ui::OkButtons(), 0);
    } else {
      // Without a screen the report goes to standard error, without its markup.
      std::fprintf(stderr, "Runtime error %d at Addr %s\n", runtime.error_number,
                   text.data() + std::string_view(text.data()).rfind('~') + 1);
    }
  }
  // This runs on every path, with or without an error, and comes after the box so that the box is
  // drawn on a screen that is still open.
  if (ui::ScreenIsOpen()) ui::CloseScreen();
}

}  // namespace driver
