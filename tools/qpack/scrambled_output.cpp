#include "tools/qpack/scrambled_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

// Bytes gathered before they are scrambled and written.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr mode_t kNewFileMode = 0666;

bool Fail(ScrambledOutput& out, int error) {
  if (out.error == 0) out.error = error != 0 ? error : EIO;
  return false;
}

bool WriteAt(ScrambledOutput& out, const uint8_t* data, std::size_t count, uint64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(out.fd, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(out, n < 0 ? errno : ENOSPC);
    data += n;
    count -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool Flush(ScrambledOutput& out) {
  if (out.error != 0) return false;
  if (out.pending.empty()) return true;
  decode::ScramblerApplyFrom(out.keystream, out.pending.data(),
                             static_cast<int32_t>(out.pending.size()));
  const bool written = WriteAt(out, out.pending.data(), out.pending.size(), out.flushed);
  out.flushed += out.pending.size();
  out.pending.clear();
  return written;
}

}  // namespace

bool OpenScrambledOutput(const std::string& path, ScrambledOutput& out) {
  out = ScrambledOutput{};
  out.path = path;
  out.temporary = path + ".qpack-XXXXXX";
  out.fd = ::mkstemp(out.temporary.data());
  if (out.fd < 0) return Fail(out, errno);
  out.keystream = decode::ScramblerStart();
  out.pending.reserve(kPiece);
  return true;
}

uint64_t ScrambledOutputSize(const ScrambledOutput& out) {
  return out.flushed + out.pending.size();
}

bool AppendScrambledOutput(ScrambledOutput& out, const uint8_t* data, std::size_t count) {
  while (count > 0) {
    if (out.error != 0) return false;
    const std::size_t take = std::min(count, kPiece - out.pending.size());
    out.pending.insert(out.pending.end(), data, data + take);
    data += take;
    count -= take;
    if (out.pending.size() == kPiece && !Flush(out)) return false;
  }
  return out.error == 0;
}

uint64_t MarkScrambledOutput(ScrambledOutput& out) {
  Flush(out);
  out.marks[out.flushed] = out.keystream;
  return out.flushed;
}

bool PatchScrambledOutput(ScrambledOutput& out, uint64_t mark, const uint8_t* data,
                          std::size_t count) {
  const auto found = out.marks.find(mark);
  if (out.error != 0 || found == out.marks.end() || mark + count > ScrambledOutputSize(out)) {
    return Fail(out, EINVAL);
  }
  // The part already on disk goes through the keystream from the mark; the rest is pending.
  const std::size_t on_disk =
      mark < out.flushed ? static_cast<std::size_t>(std::min<uint64_t>(count, out.flushed - mark))
                         : 0;
  std::vector<uint8_t> scrambled(data, data + on_disk);
  decode::ScramblerState keystream = found->second;
  decode::ScramblerApplyFrom(keystream, scrambled.data(), static_cast<int32_t>(on_disk));
  if (!WriteAt(out, scrambled.data(), on_disk, mark)) return false;
  if (count > on_disk) {
    std::memcpy(out.pending.data() + (mark + on_disk - out.flushed), data + on_disk,
                count - on_disk);
  }
  out.marks.erase(found, out.marks.end());
  return true;
}

bool TruncateScrambledOutput(ScrambledOutput& out, uint64_t mark) {
  const auto found = out.marks.find(mark);
  if (out.error != 0 || found == out.marks.end()) return Fail(out, EINVAL);
  if (mark >= out.flushed) {
    out.pending.resize(static_cast<std::size_t>(mark - out.flushed));
  } else {
    out.pending.clear();
    out.flushed = mark;
    out.keystream = found->second;
    if (::ftruncate(out.fd, static_cast<off_t>(mark)) != 0) return Fail(out, errno);
  }
  out.marks.erase(std::next(found), out.marks.end());
  return true;
}

bool CommitScrambledOutput(ScrambledOutput& out) {
  Flush(out);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (out.error == 0 && ::fchmod(out.fd, kNewFileMode & ~mask) != 0) Fail(out, errno);
  if (::close(out.fd) != 0) Fail(out, errno);
  out.fd = -1;
  if (out.error == 0 && ::rename(out.temporary.c_str(), out.path.c_str()) != 0) Fail(out, errno);
  if (out.error != 0) {
    ::unlink(out.temporary.c_str());
    out.temporary.clear();
    return false;
  }
  out.temporary.clear();
  return true;
}

void DiscardScrambledOutput(ScrambledOutput& out) {
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
  if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
  out.temporary.clear();
}

}  // namespace tools
