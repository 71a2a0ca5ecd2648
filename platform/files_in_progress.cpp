#include "platform/files_in_progress.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

struct Slot {
  // Set only once path holds the whole NUL-terminated path; a handler looks at nothing else.
  volatile std::sig_atomic_t used = 0;
  int note = -1;  // the note handed out for the file in this slot
  char path[kFileInProgressPathBytes];
};

Slot g_slots[kFilesInProgressSlots];
int g_notes_given = 0;  // notes are g_notes_given * slots + slot, so each is handed out once

}  // namespace

int NoteFileInProgress(std::string_view host_path) {
  if (host_path.empty() || host_path.size() >= kFileInProgressPathBytes) return -1;
  if (host_path.find('\0') != std::string_view::npos) return -1;
  for (int i = 0; i < kFilesInProgressSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.used != 0) continue;
    std::memcpy(slot.path, host_path.data(), host_path.size());
    slot.path[host_path.size()] = '\0';
    if (g_notes_given >= INT_MAX / kFilesInProgressSlots - 1) g_notes_given = 0;
    slot.note = ++g_notes_given * kFilesInProgressSlots + i;
    // The path is complete before a handler can see the slot in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return slot.note;
  }
  return -1;
}

void ForgetFileInProgress(int note) {
  if (note < 0) return;
  Slot& slot = g_slots[note % kFilesInProgressSlots];
  if (slot.used == 0 || slot.note != note) return;
  slot.used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RemoveFilesInProgress() {
  // A handler must leave errno as the interrupted code had it.
  const int kept_errno = errno;
  // Newest first: a file noted through a short alias (a link noted before the file) is removed
  // while the link still leads to it. Directories go last, once the files in them are gone.
  bool is_directory[kFilesInProgressSlots] = {};
  for (bool directories : {false, true}) {
    for (;;) {
      int newest = -1;
      for (int i = 0; i < kFilesInProgressSlots; ++i) {
        if (g_slots[i].used == 0 || is_directory[i] != directories) continue;
        if (newest < 0 || g_slots[i].note > g_slots[newest].note) newest = i;
      }
      if (newest < 0) break;
      Slot& slot = g_slots[newest];
      if (directories) {
        ::rmdir(slot.path);
      } else if (::unlink(slot.path) != 0 && errno == EISDIR) {
        is_directory[newest] = true;
        continue;
      }
      slot.used = 0;
    }
  }
  errno = kept_errno;
}

int FilesInProgress() {
  int count = 0;
  for (const Slot& slot : g_slots)
    count += slot.used != 0 ? 1 : 0;
  return count;
}

}  // namespace platform
