#pragma once
// Keyboard, beep and sleep stand-ins. A keystroke is a character byte and a scan byte, as a PC
// keyboard gives it: (character, 0) for a typed character, (0, scan) for an extended key such as
// F1 (scan 0x3B) or Left (scan 0x4B). The terminal back end decodes what the terminal sends
// (escape sequences, UTF-8) into keystrokes; the headless back end (headless_screen.h) takes a
// scripted list and runs on a virtual clock, so that sleeps and key waits cost no real time.
//
// Interruption: Ctrl+C typed at the terminal and the signal SIGINT set one pending flag (a
// volatile sig_atomic_t, the only thing the signal handler touches). The keyboard look, the
// sleep and every video call then call the interrupt handler that a higher layer set (never
// re-entered while it runs; an interruption raised while it runs is dropped, since the user is
// answering the question it asks). Keys typed before a Ctrl+C and not yet taken belong to the
// work it interrupts: they wait aside while the handler runs, and keys typed after it are the
// handler's.

#include <cstdint>

namespace platform {

struct KeyInfo {
  uint8_t character = 0;
  uint8_t scan = 0;
};

inline constexpr uint8_t kKbdFinalCharacter = 0x40;  // status bit: a complete keystroke waits

// Takes the next keystroke, waiting for it (wait 0) or not (wait 1: returns 1 when none). A
// headless wait with an empty script calls the starved handler; if that handler returns with
// the script still empty, the call returns 1 with an empty key.
uint16_t KbdCharIn(KeyInfo& key, uint16_t wait = 0, uint16_t handle = 0);
// Looks at the next keystroke without taking it; status gets kKbdFinalCharacter when one waits.
uint16_t KbdPeek(KeyInfo& key, uint8_t& status, uint16_t handle = 0);
// Drops every waiting keystroke.
uint16_t KbdFlushBuffer(uint16_t handle = 0);

// The pause of a key wait between a look that found nothing and the next look (ui's key wait
// asks for 10 ms). On the headless back end it is a DosSleep of that length. On a terminal it
// lasts until the terminal sends something or a signal comes, at most 100 ms: while the
// terminal is silent every look in between would find the same nothing, and one poll that ends
// with the first key costs less than a look every 10 ms.
void KeyWaitPause(uint32_t duration_ms);

// Sounds a tone (the terminal bell; the headless back end records it).
void DosBeep(uint16_t frequency, uint16_t duration_ms);
// Sleeps; on the headless back end only the virtual clock moves.
void DosSleep(uint32_t duration_ms);

// Interruption.
using InterruptHandler = void (*)();
void SetInterruptHandler(InterruptHandler handler);
// Marks an interruption as pending (what SIGINT and a typed Ctrl+C do).
void RaiseInterrupt();
// Calls the interrupt handler when an interruption is pending and the handler is not running.
void PollInterrupt();
// For long work that neither draws nor waits (unpacking): lets in what the terminal sent (at
// most every few milliseconds, so that a typed Ctrl+C is seen) and then polls, as every video
// call does.
void CheckInterrupt();

}  // namespace platform
