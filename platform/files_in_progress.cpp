#include "platform/files_in_progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

enum SlotKind : int { kPathSlot = 0, kStagingSlot = 1 };

struct Slot {
  // Set only once the slot's fields are complete; a handler looks at nothing else before.
  volatile std::sig_atomic_t used = 0;
  int note = -1;  // the note handed out for the file in this slot
  int kind = kPathSlot;
  int parent_fd = -1;                   // a staging directory's: the directory it lies in
  volatile std::sig_atomic_t fd = -1;   // a staging directory's own handle, once it is open
  char path[kFileInProgressPathBytes];  // the host path, or the staging directory's name
};

Slot g_slots[kFilesInProgressSlots];
int g_notes_given = 0;  // notes are g_notes_given * slots + slot, so each is handed out once

// Buffer for the raw directory reads of EmptyDirectoryAt; a handler cannot allocate.
constexpr std::size_t kDirectoryReadBytes = 8192;
// A directory that still holds entries after this many passes holds what cannot be removed.
constexpr int kEmptyingPasses = 64;

// Layout of one record of getdents64, as the kernel writes it.
struct RawDirectoryEntry {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

int TakeSlot(std::string_view text, int kind, int parent_fd) {
  if (text.empty() || text.size() >= kFileInProgressPathBytes) return -1;
  if (text.find('\0') != std::string_view::npos) return -1;
  for (int i = 0; i < kFilesInProgressSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.used != 0) continue;
    std::memcpy(slot.path, text.data(), text.size());
    slot.path[text.size()] = '\0';
    slot.kind = kind;
    slot.parent_fd = parent_fd;
    slot.fd = -1;
    if (g_notes_given >= INT_MAX / kFilesInProgressSlots - 1) g_notes_given = 0;
    slot.note = ++g_notes_given * kFilesInProgressSlots + i;
    // The slot is complete before a handler can see it in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return slot.note;
  }
  return -1;
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One pass over the directory from its start; returns the number of entries removed.
int RemovePass(int fd) {
  alignas(8) static char buffer[kDirectoryReadBytes];
  if (::lseek(fd, 0, SEEK_SET) != 0) return 0;
  int removed = 0;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    long at = 0;
    while (at < n) {
      const auto* entry = reinterpret_cast<const RawDirectoryEntry*>(buffer + at);
      if (entry->length == 0) break;
      if (!IsDotOrDotDot(entry->name) && ::unlinkat(fd, entry->name, 0) == 0) ++removed;
      at += entry->length;
    }
  }
  return removed;
}

void RemoveStaging(Slot& slot) {
  const int fd = slot.fd;
  if (fd >= 0) EmptyDirectoryAt(fd);
  ::unlinkat(slot.parent_fd, slot.path, AT_REMOVEDIR);
}

}  // namespace

int NoteFileInProgress(std::string_view host_path) {
  return TakeSlot(host_path, kPathSlot, -1);
}

int NoteStagingInProgress(int parent_fd, std::string_view name) {
  if (parent_fd < 0 || name.find('/') != std::string_view::npos) return -1;
  return TakeSlot(name, kStagingSlot, parent_fd);
}

void SetStagingHandle(int note, int fd) {
  if (note < 0) return;
  Slot& slot = g_slots[note % kFilesInProgressSlots];
  if (slot.used == 0 || slot.note != note) return;
  slot.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void ForgetFileInProgress(int note) {
  if (note < 0) return;
  Slot& slot = g_slots[note % kFilesInProgressSlots];
  if (slot.used == 0 || slot.note != note) return;
  slot.used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void EmptyDirectoryAt(int fd) {
  const int kept_errno = errno;
  for (int pass = 0; pass < kEmptyingPasses; ++pass) {
    if (RemovePass(fd) == 0) break;
  }
  errno = kept_errno;
}

void RemoveFilesInProgress() {
  // A handler must leave errno as the interrupted code had it.
  const int kept_errno = errno;
  // Newest first: a file noted by a path through a link noted before it is removed while the
  // link still leads to it. Noted directories go last, once the files in them are gone.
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
      } else if (slot.kind == kStagingSlot) {
        RemoveStaging(slot);  // the staging directory with everything in it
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
