/*
 * Writes a scrambled file through a temporary file beside its target. Appended bytes gather plain
 * in pending up to kPiece, and each full piece goes to one writer thread that XORs it with the
 * keystream at its offset and writes it with pwrite, while the caller gathers the next. One piece
 * is in flight at most, and every call that touches disk waits for it. Marks record sizes to patch
 * or truncate back to. Commit renames the file over the target; Discard, also run by the
 * destructor, removes it.
 */
#include "tools/qpack/scrambled_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/files_in_progress.h"

namespace tools {
namespace {

// Bytes gathered before they are scrambled and written.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr mode_t kNewFileMode = 0666;

bool Fail(ScrambledOutput& out, int error) {
  // Only the first error is kept, and a zero becomes EIO so a failure is never read as success.
  if (out.error == 0) out.error = error != 0 ? error : EIO;
  return false;
}

bool WriteAt(int fd, const uint8_t* data, std::size_t count, uint64_t offset, int& error) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A pwrite that writes nothing is reported as ENOSPC rather than tried again.
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

void WriteOnThread(ScrambledOutput& out) {
  ScrambledWriter& writer = *out.writer;
  std::unique_lock<std::mutex> lock(writer.mutex);
  for (;;) {
    writer.changed.wait(lock, [&] { return writer.busy || writer.stopping; });
    // Busy is tested before stopping, so a piece handed over before a stop is still written.
    if (!writer.busy) return;
    // The piece is scrambled and written with the mutex released. The caller leaves it alone while
    // busy is set, because Flush and the other callers wait for busy to clear.
    lock.unlock();
    decode::ApplyKeystreamAhead(out.keystream, static_cast<int64_t>(writer.offset),
                                writer.piece.data(), static_cast<int64_t>(writer.piece.size()));
    int error = 0;
    if (!WriteAt(out.fd, writer.piece.data(), writer.piece.size(), writer.offset, error)) {
      lock.lock();
      Fail(out, error);
    } else {
      lock.lock();
    }
    writer.busy = false;
    writer.changed.notify_all();
  }
}

// Waits until every piece handed over is on disk; then the keystream and the file are the
// caller's. Returns whether all went well so far.
bool WaitForWriter(ScrambledOutput& out) {
  if (out.writer) {
    std::unique_lock<std::mutex> lock(out.writer->mutex);
    out.writer->changed.wait(lock, [&] { return !out.writer->busy; });
  }
  return out.error == 0;
}

// Hands the pending bytes to the writer.
bool Flush(ScrambledOutput& out) {
  if (!out.writer || !WaitForWriter(out)) return false;
  if (out.pending.empty()) return true;
  ScrambledWriter& writer = *out.writer;
  std::lock_guard<std::mutex> lock(writer.mutex);
  writer.piece.swap(out.pending);
  writer.offset = out.flushed;
  writer.busy = true;
  // flushed counts bytes handed to the writer. Those bytes are on disk only once WaitForWriter
  // returns.
  out.flushed += writer.piece.size();
  out.pending.clear();
  writer.changed.notify_all();
  return true;
}

void StopWriter(ScrambledOutput& out) {
  if (!out.writer) return;
  {
    std::lock_guard<std::mutex> lock(out.writer->mutex);
    out.writer->stopping = true;
  }
  out.writer->changed.notify_all();
  out.writer->thread.join();
  out.writer.reset();
}

}  // namespace

ScrambledOutput::~ScrambledOutput() {
  DiscardScrambledOutput(*this);
}

bool OpenScrambledOutput(const std::string& path, ScrambledOutput& out) {
  DiscardScrambledOutput(out);
  out.path = path;
  out.temporary = path + ".qpack-XXXXXX";
  out.flushed = 0;
  out.pending.clear();
  out.marks.clear();
  out.error = 0;
  out.fd = ::mkstemp(out.temporary.data());
  if (out.fd < 0) {
    out.temporary.clear();
    return Fail(out, errno);
  }
  // A fatal error or a signal that ends qpack meanwhile takes it along.
  out.note = platform::NoteFileInProgress(out.temporary);
  if (out.note < 0) {
    DiscardScrambledOutput(out);
    return Fail(out, ENAMETOOLONG);
  }
  decode::StartKeystreamAhead(out.keystream, decode::kKeystreamUnbounded);
  out.pending.reserve(kPiece);
  out.writer = std::make_unique<ScrambledWriter>();
  // The thread holds a reference to out, so out must stay where it is until the writer stops.
  out.writer->thread = std::thread(WriteOnThread, std::ref(out));
  return true;
}

uint64_t ScrambledOutputSize(const ScrambledOutput& out) {
  return out.flushed + out.pending.size();
}

bool AppendScrambledOutput(ScrambledOutput& out, const uint8_t* data, std::size_t count) {
  if (!out.writer) return false;
  while (count > 0) {
    // Example: with 0.75 MiB pending, appending 0.5 MiB takes 0.25 MiB, hands the full piece over,
    // and leaves 0.25 MiB pending.
    const std::size_t take = std::min(count, kPiece - out.pending.size());
    out.pending.insert(out.pending.end(), data, data + take);
    data += take;
    count -= take;
    if (out.pending.size() == kPiece && !Flush(out)) return false;
  }
  return true;
}

uint64_t MarkScrambledOutput(ScrambledOutput& out) {
  const uint64_t mark = ScrambledOutputSize(out);
  out.marks.insert(mark);
  return mark;
}

bool PatchScrambledOutput(ScrambledOutput& out, uint64_t mark, const uint8_t* data,
                          std::size_t count) {
  if (!WaitForWriter(out)) return false;
  const auto found = out.marks.find(mark);
  // A patch must start at a recorded mark and end within what has been written or gathered.
  if (found == out.marks.end() || mark + count > ScrambledOutputSize(out)) {
    return Fail(out, EINVAL);
  }
  // The part already on disk is scrambled here; the rest is still pending, plain.
  const std::size_t on_disk =
      mark < out.flushed ? static_cast<std::size_t>(std::min<uint64_t>(count, out.flushed - mark))
                         : 0;
  // Example: flushed at 3 MiB, mark 4 bytes before it, count 8. The first 4 bytes are scrambled
  // and written at mark, and the other 4 overwrite the start of pending.
  std::vector<uint8_t> scrambled(data, data + on_disk);
  decode::ApplyKeystreamAhead(out.keystream, static_cast<int64_t>(mark), scrambled.data(),
                              static_cast<int64_t>(on_disk));
  int error = 0;
  if (!WriteAt(out.fd, scrambled.data(), on_disk, mark, error)) return Fail(out, error);
  if (count > on_disk) {
    std::memcpy(out.pending.data() + (mark + on_disk - out.flushed), data + on_disk,
                count - on_disk);
  }
  // The mark is used up: it and every mark after it in marks are dropped.
  out.marks.erase(found, out.marks.end());
  return true;
}

bool TruncateScrambledOutput(ScrambledOutput& out, uint64_t mark) {
  if (!WaitForWriter(out)) return false;
  const auto found = out.marks.find(mark);
  if (found == out.marks.end()) return Fail(out, EINVAL);
  // A mark inside pending only shortens pending. A mark before flushed drops pending and cuts the
  // file, and the next piece is then written from mark.
  if (mark >= out.flushed) {
    out.pending.resize(static_cast<std::size_t>(mark - out.flushed));
  } else {
    out.pending.clear();
    out.flushed = mark;
    if (::ftruncate(out.fd, static_cast<off_t>(mark)) != 0) return Fail(out, errno);
  }
  // The mark itself is kept, so the output can be cut back to it again.
  out.marks.erase(std::next(found), out.marks.end());
  return true;
}

bool CommitScrambledOutput(ScrambledOutput& out) {
  // Results are not checked here: any failure is already in out.error, which decides below.
  Flush(out);
  WaitForWriter(out);
  StopWriter(out);
  decode::StopKeystreamAhead(out.keystream);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (out.error == 0 && ::fchmod(out.fd, kNewFileMode & ~mask) != 0) Fail(out, errno);
  if (::close(out.fd) != 0) Fail(out, errno);
  out.fd = -1;
  if (out.error == 0 && ::rename(out.temporary.c_str(), out.path.c_str()) != 0) Fail(out, errno);
  // On any failure the temporary file is removed and path is left as it was.
  if (out.error != 0) {
    ::unlink(out.temporary.c_str());
    out.temporary.clear();
    platform::ForgetFileInProgress(out.note);
    out.note = -1;
    return false;
  }
  out.temporary.clear();
  platform::ForgetFileInProgress(out.note);
  out.note = -1;
  return true;
}

void DiscardScrambledOutput(ScrambledOutput& out) {
  // The writer is joined before the descriptor is closed, because it may still be writing to it.
  StopWriter(out);
  decode::StopKeystreamAhead(out.keystream);
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
  if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
  out.temporary.clear();
  platform::ForgetFileInProgress(out.note);
  out.note = -1;
}

}  // namespace tools
