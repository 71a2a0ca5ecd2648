/*
 * Serialises preview screens and notes into one byte stream on a file descriptor and reads the
 * whole stream back into two lists. Each record is a kind byte followed by its fields. Text is a
 * 32-bit length in the host's byte order followed by its bytes, and the cells and cursor fields
 * are copied as raw memory, so reader and writer must agree on byte order. Each Send call builds
 * its whole record before one WriteAll, and ReceiveRecords reads to the end of the stream before
 * it parses anything.
 */
#include "tools/preview/screen_pipe.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tools::preview {
namespace {

// The byte at the front of every record; any other byte ends the reading.
enum RecordKind : uint8_t { kScreenRecord = 'S', kNoteRecord = 'N' };

void PutText(std::string& bytes, const std::string& text) {
  const auto length = static_cast<uint32_t>(text.size());
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
  bytes += text;
}

// Loops because write may take fewer bytes than asked. A call interrupted by a signal is retried;
// an error or a zero-byte write gives false, possibly after part of the record went out.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes of fd up to its end.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of stream and a read error both stop here with the bytes read so far.
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

struct Reader {
  const std::string& bytes;
  std::size_t at = 0;

  bool Take(void* out, std::size_t count) {
    if (bytes.size() - at < count) return false;
    std::memcpy(out, bytes.data() + at, count);
    at += count;
    return true;
  }
  bool TakeText(std::string& text) {
    uint32_t length = 0;
    // The length is checked against the bytes that remain before anything is copied, so a length
    // from a cut-short record fails instead of reading past the end.
    if (!Take(&length, sizeof length) || bytes.size() - at < length) return false;
    text.assign(bytes, at, length);
    at += length;
    return true;
  }
};

}  // namespace

bool SendScreen(int fd, const PreviewScreen& screen) {
  std::string bytes(1, static_cast<char>(kScreenRecord));
  PutText(bytes, screen.name);
  PutText(bytes, screen.caption);
  bytes.append(reinterpret_cast<const char*>(screen.cells.data()), screen.cells.size());
  bytes.append(reinterpret_cast<const char*>(&screen.cursor_row), sizeof screen.cursor_row);
  bytes.append(reinterpret_cast<const char*>(&screen.cursor_column), sizeof screen.cursor_column);
  bytes += static_cast<char>(screen.cursor_visible ? 1 : 0);
  return WriteAll(fd, bytes);
}

bool SendNote(int fd, const std::string& note) {
  std::string bytes(1, static_cast<char>(kNoteRecord));
  PutText(bytes, note);
  return WriteAll(fd, bytes);
}

PipeRecords ReceiveRecords(int fd) {
  const std::string bytes = ReadAll(fd);
  Reader reader{bytes};
  PipeRecords records;
  uint8_t kind = 0;
  while (reader.Take(&kind, 1)) {
    if (kind == kScreenRecord) {
      PreviewScreen screen;
      uint8_t visible = 0;
      if (!reader.TakeText(screen.name) || !reader.TakeText(screen.caption) ||
          !reader.Take(screen.cells.data(), screen.cells.size()) ||
          !reader.Take(&screen.cursor_row, sizeof screen.cursor_row) ||
          !reader.Take(&screen.cursor_column, sizeof screen.cursor_column) ||
          !reader.Take(&visible, 1)) {
        // A screen whose fields run out is not kept, but the screens and notes before it are.
        break;
      }
      screen.cursor_visible = visible != 0;
      records.screens.push_back(std::move(screen));
    } else if (kind == kNoteRecord) {
      std::string note;
      if (!reader.TakeText(note)) break;
      records.notes.push_back(std::move(note));
    } else {
      break;
    }
  }
  return records;
}

}  // namespace tools::preview
