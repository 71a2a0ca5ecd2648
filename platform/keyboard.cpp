// The keyboard, beep and sleep stand-ins, and the pending interruption.
//
// Both back ends feed one queue of keystrokes: the terminal back end decodes what the terminal
// sends into it, the headless back end is given a script. The headless back end has no real
// time: sleeps only move a virtual clock. A key wait with an empty script would therefore spin
// forever without costing any time, so the keyboard counts the virtual time spent in sleeps that
// follow an empty look for a key, with no drawing in between, and calls the starved handler
// after a virtual minute of it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/terminal_screen.h"

namespace platform {
namespace {

constexpr uint64_t kStarvedAfterMs = 60'000;

struct ScriptEntry {
  KeyInfo key;
  bool interrupt = false;  // an interruption instead of a keystroke
};

struct KeyboardState {
  std::deque<ScriptEntry> queue;
  uint64_t clock_ms = 0;
  bool looked_in_vain = false;  // the latest keyboard look found nothing
  uint64_t starving_ms = 0;     // virtual time spent waiting in vain since the last key or drawing
  InterruptHandler interrupt_handler = nullptr;
  bool handler_running = false;
  StarvedHandler starved_handler = nullptr;
  std::vector<HeadlessBeep> beeps;
};

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

// The pending interruption. Set from signal handlers, so nothing else may live here.
volatile std::sig_atomic_t g_interrupt_pending = 0;

bool OnTerminal() {
  return Screen().backend == VideoBackend::kTerminal;
}

void DefaultStarved() {
  std::fputs(
      "headless keyboard: a key was waited for a virtual minute but the key script is empty\n",
      stderr);
  std::abort();
}

void CallStarvedHandler() {
  KeyboardState& keyboard = Keyboard();
  keyboard.starving_ms = 0;
  StarvedHandler handler = keyboard.starved_handler ? keyboard.starved_handler : DefaultStarved;
  handler();
}

// Brings in what the terminal sent, raises scripted interruptions that stand at the front of the
// queue and lets a pending interruption reach its handler. Afterwards the queue's front, if
// any, is a keystroke.
void TakeInput() {
  KeyboardState& keyboard = Keyboard();
  if (OnTerminal()) terminal::ReadInput();
  PollInterrupt();
  while (!keyboard.queue.empty() && keyboard.queue.front().interrupt) {
    keyboard.queue.pop_front();
    RaiseInterrupt();
    PollInterrupt();
  }
  if (OnTerminal()) terminal::Flush();  // whatever waits for a key is on the screen
}

void NoteLook(bool found) {
  KeyboardState& keyboard = Keyboard();
  keyboard.looked_in_vain = !found;
  if (found) keyboard.starving_ms = 0;
}

}  // namespace

void QueueKeystroke(KeyInfo key) {
  Keyboard().queue.push_back({key, false});
}

void NoteVideoActivity() {
  KeyboardState& keyboard = Keyboard();
  keyboard.looked_in_vain = false;
  keyboard.starving_ms = 0;
}

void ResetKeyboardState() {
  KeyboardState& keyboard = Keyboard();
  keyboard.queue.clear();
  keyboard.clock_ms = 0;
  keyboard.looked_in_vain = false;
  keyboard.starving_ms = 0;
  keyboard.handler_running = false;
  keyboard.beeps.clear();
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
  constexpr int kTerminalWaitSliceMs = 100;  // bounds the wait if a signal slips past the look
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
    if (OnTerminal()) {
      terminal::WaitForInput(kTerminalWaitSliceMs);
      continue;
    }
    keyboard.clock_ms += kStarvedAfterMs - keyboard.starving_ms;
    CallStarvedHandler();
    TakeInput();
    if (keyboard.queue.empty()) return 1;
  }
}

uint16_t KbdFlushBuffer(uint16_t /*handle*/) {
  if (OnTerminal()) terminal::ReadInput();
  std::deque<ScriptEntry>& queue = Keyboard().queue;
  std::erase_if(queue, [](const ScriptEntry& entry) { return !entry.interrupt; });
  return 0;
}

void DosBeep(uint16_t frequency, uint16_t duration_ms) {
  if (OnTerminal()) {
    terminal::Bell();
  } else {
    Keyboard().beeps.push_back({frequency, duration_ms});
  }
}

void DosSleep(uint32_t duration_ms) {
  PollInterrupt();
  if (OnTerminal()) {
    terminal::Sleep(duration_ms);
    PollInterrupt();
    return;
  }
  KeyboardState& keyboard = Keyboard();
  keyboard.clock_ms += duration_ms;
  if (keyboard.looked_in_vain) {
    keyboard.starving_ms += duration_ms;
    if (keyboard.starving_ms >= kStarvedAfterMs) CallStarvedHandler();
  }
  PollInterrupt();
}

void SetInterruptHandler(InterruptHandler handler) {
  Keyboard().interrupt_handler = handler;
}

void RaiseInterrupt() {
  g_interrupt_pending = 1;
}

void PollInterrupt() {
  KeyboardState& keyboard = Keyboard();
  if (g_interrupt_pending == 0 || keyboard.handler_running) return;
  g_interrupt_pending = 0;
  if (keyboard.interrupt_handler == nullptr) return;
  keyboard.handler_running = true;
  keyboard.interrupt_handler();
  keyboard.handler_running = false;
  // Ctrl+C pressed again while the question was open is answered by that same question.
  g_interrupt_pending = 0;
}

void CheckInterrupt() {
  if (OnTerminal()) terminal::ReadInputThrottled();
  PollInterrupt();
}

void HeadlessPushKey(KeyInfo key) {
  QueueKeystroke(key);
}

void HeadlessPushKeys(std::initializer_list<uint16_t> key_codes) {
  for (const uint16_t code : key_codes) {
    if (code <= 0xFF) {
      QueueKeystroke({static_cast<uint8_t>(code), 0});
    } else {
      QueueKeystroke({0, static_cast<uint8_t>(code >> 8)});
    }
  }
}

void HeadlessPushText(std::string_view text) {
  for (const char byte : text)
    QueueKeystroke({static_cast<uint8_t>(byte), 0});
}

void HeadlessPushInterrupt() {
  Keyboard().queue.push_back({KeyInfo{}, true});
}

std::size_t HeadlessPendingKeys() {
  std::size_t count = 0;
  for (const ScriptEntry& entry : Keyboard().queue)
    count += entry.interrupt ? 0 : 1;
  return count;
}

uint64_t HeadlessClockMs() {
  return Keyboard().clock_ms;
}

const std::vector<HeadlessBeep>& HeadlessBeeps() {
  return Keyboard().beeps;
}

void SetHeadlessStarvedHandler(StarvedHandler handler) {
  Keyboard().starved_handler = handler;
}

void HeadlessResetKeyboard() {
  ResetKeyboardState();
}

}  // namespace platform
