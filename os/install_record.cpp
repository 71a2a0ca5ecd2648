/*
 * Turns an install record into its line-based text and back, and reads and writes that text inside
 * a target directory. Writing runs InstallRecordText, which escapes each path with RecordPathText,
 * and then WriteInstallRecordAt, which stages the text as a one-file group and commits it. Reading
 * runs ReadInstallRecordAt, which opens the record through the target's handle without following a
 * link and loads at most kLongestRecord bytes, and then ParseInstallRecord. Folder lines are
 * deduplicated as they are parsed, but file lines are gathered and merged by RecordFiles only
 * after every line has parsed.
 */
#include "os/install_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <unordered_map>

#include "os/staging_directory.h"

namespace os {
namespace {

// Lower-case only: HexValue accepts no upper case, so the parser takes back exactly what the
// writer emits.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kModeDigits = 4;
// Set-user-ID, set-group-ID, sticky and permission bits; a parsed mode with any higher bit set is
// refused.
constexpr uint32_t kModeBits = 07777;
// A record larger than this is no record of an installation's: it is refused as damaged rather
// than read whole into memory.
constexpr off_t kLongestRecord = 256L * 1024 * 1024;
// Text grows piece by piece, so the size limit is checked again while the file is being read.
constexpr std::size_t kReadPiece = 64 * 1024;

// The length of the well-formed UTF-8 sequence at the start of bytes (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  std::size_t length = 0;
  // low and high bound only the second byte; E0 80 80 fails because 0x80 is below the 0xA0 that E0
  // requires.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  // C0, C1 and F5 to FF lead only overlong or out-of-range forms, so they return 0, as do lone
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off at the end of bytes is not well-formed.
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Needs exactly 64 digits; bytes are stored in order, so a false return can leave digest partly
// overwritten.
bool ParseDigest(std::string_view text, Sha256Digest& digest) {
  if (text.size() != 2 * kSha256Size) return false;
  for (std::size_t i = 0; i < kSha256Size; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

// The next blank-separated field of line; the rest stays in line.
std::string_view NextField(std::string_view& line) {
  // Example: "12 ab cd" yields "12" and leaves "ab cd". Two blanks in a row yield an empty field,
  // which the field checks refuse.
  const std::size_t blank = line.find(' ');
  const std::string_view field = line.substr(0, blank);
  line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  return field;
}

bool ParseFileLine(std::string_view rest, RecordedFile& file) {
  const std::string_view size = NextField(rest);
  const std::string_view digest = NextField(rest);
  const std::string_view mode = NextField(rest);
  // The path is everything after the third blank; it cannot hold a raw blank, because
  // RecordPathText escapes spaces.
  const std::string_view path = rest;
  // Twenty digits cover any uint64_t. from_chars still reports a larger value as an error, and the
  // end check refuses stray characters.
  if (size.empty() || size.size() > 20) return false;
  auto [size_end, size_error] = std::from_chars(size.data(), size.data() + size.size(), file.size);
  if (size_error != std::errc() || size_end != size.data() + size.size()) return false;
  if (!ParseDigest(digest, file.digest)) return false;
  if (mode.size() != kModeDigits) return false;
  // Base 8, so an 8 or 9 stops the parse early and the end check refuses it.
  auto [mode_end, mode_error] =
      std::from_chars(mode.data(), mode.data() + mode.size(), file.mode, 8);
  if (mode_error != std::errc() || mode_end != mode.data() + mode.size()) return false;
  if ((file.mode & ~kModeBits) != 0) return false;
  return ParseRecordPath(path, file.path);
}

}  // namespace

bool IsRecordablePath(std::string_view path) {
  // Example: "a/b" passes, while "/a", "a//b", "a/", "./a", "a/.." and any part holding a NUL
  // fail.
  if (path.empty() || path.front() == '/') return false;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
      return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

std::string RecordPathText(std::string_view path) {
  std::string text;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto byte = static_cast<uint8_t>(path[i]);
    // A high byte that starts no well-formed sequence falls through to the escape below, one byte
    // at a time; "a b" becomes "a\x20b".
    if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(path.substr(i));
      if (length > 0) {
        text.append(path.substr(i, length));
        i += length;
        continue;
      }
    } else if (byte > 0x20 && byte != 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
      ++i;
      continue;
    }
    text += "\\x";
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
    ++i;
  }
  return text;
}

// Each \x pair gives one byte, a raw blank, control byte or DEL makes the text malformed, and the
// decoded bytes must still pass IsRecordablePath.
bool ParseRecordPath(std::string_view text, std::string& path) {
  path.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\\') {
      // Needs the backslash, an x and two digits; a trailing "\x4" is refused.
      if (i + 4 > text.size()) return false;
      if (text[i + 1] != 'x') return false;
      const int high = HexValue(text[i + 2]);
      const int low = HexValue(text[i + 3]);
      if (high < 0 || low < 0) return false;
      path += static_cast<char>(high * 16 + low);
      i += 4;
    } else if (byte <= 0x20 || byte == 0x7F) {
      return false;
    } else {
      path += static_cast<char>(byte);
      ++i;
    }
  }
  return IsRecordablePath(path);
}

void RecordFile(InstallRecord& record, RecordedFile file) {
  for (RecordedFile& earlier : record.files) {
    // Replacing in place keeps the file at its first position in the record.
    if (earlier.path == file.path) {
      earlier = std::move(file);
      return;
    }
  }
  record.files.push_back(std::move(file));
}

void RecordFiles(InstallRecord& record, std::vector<RecordedFile> files) {
  // A single file goes to RecordFile, which avoids building the lookup table.
  if (files.size() == 1) return RecordFile(record, std::move(files.front()));
  // Where each recorded path stands; of paths recorded twice, the first, as RecordFile finds.
  // The keys are the record's own paths: the record grows no further than reserved here, and a
  // replaced file keeps its path (the same one), so none of them moves.
  record.files.reserve(record.files.size() + files.size());
  std::unordered_map<std::string_view, std::size_t> places;
  places.reserve(record.files.size() + files.size());
  for (std::size_t i = 0; i < record.files.size(); ++i)
    places.emplace(record.files[i].path, i);
  for (RecordedFile& file : files) {
    const auto found = places.find(file.path);
    if (found != places.end()) {
      // Every field but the path, which is the same.
      RecordedFile& earlier = record.files[found->second];
      // The fields are assigned one by one, so earlier.path, the string a key views, is never
      // reassigned.
      earlier.size = file.size;
      earlier.mode = file.mode;
      earlier.digest = file.digest;
      continue;
    }
    record.files.push_back(std::move(file));
    // The key is added after the move and views the stored path, so a later duplicate in the same
    // group overwrites this entry, and the last one wins, as with RecordFile.
    places.emplace(record.files.back().path, record.files.size() - 1);
  }
}

void RecordFolder(InstallRecord& record, std::string_view path) {
  for (const std::string& earlier : record.folders)
    if (earlier == path) return;
  record.folders.emplace_back(path);
}

std::string InstallRecordText(const InstallRecord& record) {
  std::string text = std::string(kInstallRecordHeader) + "\n";
  for (const std::string& folder : record.folders)
    text += "folder " + RecordPathText(folder) + "\n";
  for (const RecordedFile& file : record.files) {
    char mode[kModeDigits + 1];
    for (std::size_t i = 0; i < kModeDigits; ++i)
      mode[i] = kHexDigits[(file.mode >> (3 * (kModeDigits - 1 - i))) & 07];
    mode[kModeDigits] = '\0';
    text += "file " + std::to_string(file.size) + " " + Sha256Text(file.digest) + " " + mode + " " +
            RecordPathText(file.path) + "\n";
  }
  return text;
}

RecordRead ParseInstallRecord(std::string_view text) {
  RecordRead read;
  // Damaged is the default from here on, so every early return reports the line being read.
  read.state = RecordReadState::kDamaged;
  int number = 0;
  bool header = false;
  std::vector<RecordedFile> files;  // recorded at the end, in one pass
  while (!text.empty()) {
    ++number;
    read.line = number;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return read;  // a record cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!header) {
      if (line != kInstallRecordHeader) return read;
      header = true;
      continue;
    }
    const std::string_view kind = NextField(line);
    if (kind == "folder") {
      std::string path;
      if (!ParseRecordPath(line, path)) return read;
      RecordFolder(read.record, path);
    } else if (kind == "file") {
      RecordedFile file;
      if (!ParseFileLine(line, file)) return read;
      files.push_back(std::move(file));
    } else {
      return read;
    }
  }
  if (!header) {
    read.line = 1;
    return read;
  }
  RecordFiles(read.record, std::move(files));
  read.line = 0;
  read.state = RecordReadState::kRead;
  return read;
}

RecordRead ReadInstallRecordAt(int target_fd) {
  RecordRead read;
  // O_NOFOLLOW turns a link at the name into ELOOP; O_NONBLOCK stops the open of a FIFO from
  // waiting for a writer.
  const int fd = ::openat(target_fd, kInstallRecordName,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Any other open error keeps the default kFailed.
    if (errno == ENOENT) read.state = RecordReadState::kMissing;
    if (errno == ELOOP) read.state = RecordReadState::kLink;
    return read;
  }
  struct stat info;
  std::string text;
  // When fstat fails, good is false: the checks and the read loop are skipped and kFailed is
  // returned.
  bool good = ::fstat(fd, &info) == 0;
  // A FIFO, device or directory at the name is reported as kLink.
  if (good && !S_ISREG(info.st_mode)) {
    ::close(fd);
    read.state = RecordReadState::kLink;
    return read;
  }
  if (good && info.st_size > kLongestRecord) {
    ::close(fd);
    read.state = RecordReadState::kDamaged;
    read.line = 1;
    return read;
  }
  std::string piece(kReadPiece, '\0');
  while (good) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    // An interrupted read is retried; any other error leaves the state kFailed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      good = n == 0;
      break;
    }
    text.append(piece.data(), static_cast<std::size_t>(n));
    if (static_cast<off_t>(text.size()) > kLongestRecord) {
      ::close(fd);
      read.state = RecordReadState::kDamaged;
      read.line = 1;
      return read;
    }
  }
  ::close(fd);
  if (!good) return read;
  return ParseInstallRecord(text);
}

bool WriteInstallRecordAt(int target_fd, const InstallRecord& record) {
  // Staged as a group of one file: the record is replaced whole or not at all, and a run that
  // ends while it is written leaves no temporary file behind.
  StagingDirectory staging;
  if (!OpenStaging(target_fd, {}, staging)) return false;
  const std::string text = InstallRecordText(record);
  const int fd = StageFileAt(staging, kInstallRecordName, kInstallRecordName);
  bool written = fd >= 0;
  std::size_t done = 0;
  // write may write fewer bytes than asked; a return of 0 counts as failure, so the loop cannot
  // spin.
  while (written && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // On a short write, or when the staged file cannot be finished, the group is discarded and the
  // old record stays.
  if (!written || !FinishStagedFile(staging)) {
    DiscardStaging(staging);
    return false;
  }
  const StagingCommit commit = CommitStaging(staging);
  DiscardStaging(staging);
  return commit.done;
}

}  // namespace os
