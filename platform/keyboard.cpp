// The keyboard, beep and sleep stand-ins, and the pending interruption.
//
// Both back ends feed one queue of keystrokes: the terminal back end decodes what the terminal
// sends into it, the headless back end is given a script (headless_screen.h). Waiting, sleeping
// and beeping are the back end's (video_backend.h).

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <deque>

#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/video_backend.h"

namespace platform {
namespace {

struct QueueEntry {
  KeyInfo key;
  bool interrupt = false;  // a scripted interruption instead of a keystroke
};

struct KeyboardState {
  std::deque<QueueEntry> queue;
  KeyWaitIdle idle;
  InterruptHandler interrupt_handler = nullptr;
  bool handler_running = false;
  // The pending interruption was typed after this many entries of the queue, which belong to
  // the work it interrupts (RaiseTypedInterrupt); 0 for one that came as a signal.
  std::size_t typed_after = 0;
};

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

// The pending interruption. Set from signal handlers, so nothing else may live here.
volatile std::sig_atomic_t g_interrupt_pending = 0;

// Brings in what the user typed, raises scripted interruptions that stand at the front of the
// queue and lets a pending interruption reach its handler. Afterwards the queue's front, if
// any, is a keystroke.
void TakeInput() {
  KeyboardState& keyboard = Keyboard();
  Backend().read_input();
  PollInterrupt();
  while (!keyboard.queue.empty() && keyboard.queue.front().interrupt) {
    keyboard.queue.pop_front();
    RaiseInterrupt();
    PollInterrupt();
  }
  Backend().flush();  // whatever waits for a key is on the screen
}

void NoteLook(bool found) {
  KeyWaitIdle& idle = Keyboard().idle;
  idle.looked_in_vain = !found;
  if (found) idle.starving_ms = 0;
}

}  // namespace

void QueueKeystroke(KeyInfo key) {
  Keyboard().queue.push_back({key, false});
}

void QueueInterrupt() {
  Keyboard().queue.push_back({KeyInfo{}, true});
}

std::size_t QueuedKeystrokes() {
  std::size_t count = 0;
  for (const QueueEntry& entry : Keyboard().queue)
    count += entry.interrupt ? 0 : 1;
  return count;
}

void NoteVideoActivity() {
  KeyWaitIdle& idle = Keyboard().idle;
  idle.looked_in_vain = false;
  idle.starving_ms = 0;
}

KeyWaitIdle& KeyWait() {
  return Keyboard().idle;
}

void ResetKeyboardState() {
  KeyboardState& keyboard = Keyboard();
  keyboard.queue.clear();
  keyboard.idle = KeyWaitIdle{};
  keyboard.handler_running = false;
  keyboard.typed_after = 0;
  g_interrupt_pending = 0;
}

uint16_t KbdPeek(KeyInfo& key, uint8_t& status, uint16_t /*handle*/) {
  TakeInput();
  KeyboardState& keyboard = Keyboard();
  const bool found = !keyboard.queue.empty();
  NoteLook(found);
  key = found ? keyboard.queue.front().key : KeyInfo{};
  status = found ? kKbdFinalCharacter : 0;
  return 0;
}

uint16_t KbdCharIn(KeyInfo& key, uint16_t wait, uint16_t /*handle*/) {
  KeyboardState& keyboard = Keyboard();
  for (;;) {
    TakeInput();
    if (!keyboard.queue.empty()) {
      key = keyboard.queue.front().key;
      keyboard.queue.pop_front();
      NoteLook(true);
      return 0;
    }
    NoteLook(false);
    key = KeyInfo{};
    if (wait != 0) return 1;
    if (Backend().wait_for_key()) continue;
    TakeInput();
    if (keyboard.queue.empty()) return 1;
  }
}

uint16_t KbdFlushBuffer(uint16_t /*handle*/) {
  Backend().read_input();
  KeyboardState& keyboard = Keyboard();
  std::erase_if(keyboard.queue, [](const QueueEntry& entry) { return !entry.interrupt; });
  keyboard.typed_after = 0;  // the keys typed before a pending Ctrl+C are gone with the rest
  return 0;
}

void DosBeep(uint16_t frequency, uint16_t duration_ms) {
  Backend().beep(frequency, duration_ms);
}

void DosSleep(uint32_t duration_ms) {
  PollInterrupt();
  Backend().sleep(duration_ms);
  PollInterrupt();
}

void KeyWaitPause(uint32_t duration_ms) {
  PollInterrupt();
  Backend().key_pause(duration_ms);
  PollInterrupt();
}

void SetInterruptHandler(InterruptHandler handler) {
  Keyboard().interrupt_handler = handler;
}

void RaiseInterrupt() {
  g_interrupt_pending = 1;
}

void RaiseTypedInterrupt() {
  KeyboardState& keyboard = Keyboard();
  if (keyboard.handler_running) return;  // the question that is open answers it
  if (g_interrupt_pending == 0) keyboard.typed_after = keyboard.queue.size();
  g_interrupt_pending = 1;
}

void PollInterrupt() {
  KeyboardState& keyboard = Keyboard();
  if (g_interrupt_pending == 0 || keyboard.handler_running) return;
  g_interrupt_pending = 0;
  // Keys typed before the Ctrl+C are the interrupted work's: the question must neither take
  // them as its answer nor flush them, so they wait aside until it is answered.
  const std::size_t typed_after = std::min(keyboard.typed_after, keyboard.queue.size());
  keyboard.typed_after = 0;
  if (keyboard.interrupt_handler == nullptr) return;
  std::deque<QueueEntry> earlier(keyboard.queue.begin(),
                                 keyboard.queue.begin() + static_cast<std::ptrdiff_t>(typed_after));
  keyboard.queue.erase(keyboard.queue.begin(),
                       keyboard.queue.begin() + static_cast<std::ptrdiff_t>(typed_after));
  keyboard.handler_running = true;
  keyboard.interrupt_handler();
  keyboard.handler_running = false;
  keyboard.queue.insert(keyboard.queue.begin(), earlier.begin(), earlier.end());
  // Ctrl+C pressed again while the question was open is answered by that same question.
  g_interrupt_pending = 0;
  keyboard.typed_after = 0;
}

void CheckInterrupt() {
  Backend().look_for_input();
  PollInterrupt();
}

}  // namespace platform
