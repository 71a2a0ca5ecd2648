#include "ui/screen_session.h"

#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/edit_line.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"
#include "ui/window_text_channel.h"

namespace ui {

namespace {

constexpr int16_t kAbortAnswerNo = 1;
constexpr int16_t kAbortAnswerYes = 0;

bool& OpenFlag() {
  static bool open = false;
  return open;
}

}  // namespace

void OpenScreen() {
  platform::KbdFlushBuffer();
  SaveScreen();
  SetCursorShape(kCursorHidden, kCursorHidden);
  BindStandardChannels();
  HelpHook() = NoHelp;
  platform::SetInterruptHandler(AbortQuestion);
  OpenFlag() = true;
}

void CloseScreen() {
  // From here on the run is ending; a question whether to end it would make no sense.
  platform::SetInterruptHandler(nullptr);
  ChannelEndStatement();
  while (CurrentWindow() != nullptr)
    CloseWindow();
  RestoreScreen();
  UnbindStandardChannels();
  OpenFlag() = false;
}

bool ScreenIsOpen() {
  return OpenFlag();
}

void AbortQuestion() {
  // The box is appended to the window list and closing it makes the last window current; the
  // interrupted work goes on in the window it was using.
  Window* interrupted = CurrentWindow();
  const int16_t answer =
      MessageBox(kSchemeQuestion, os::ShortString(), UiTexts().abort_question.data(),
                 YesNoButtons(), kAbortAnswerNo);
  if (answer == kAbortAnswerYes) platform::Halt(0);
  Windows().current = interrupted;
}

void ResetUserInterface() {
  platform::SetInterruptHandler(nullptr);
  ResetTextChannel();
  ResetWindows();
  ResetScreenKeyboard();
  ResetColourSchemes();
  ResetButtons();
  ResetUiTexts();
  ResetEditLine();
  OpenFlag() = false;
}

}  // namespace ui
