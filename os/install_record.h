#pragma once
// The install record: what installations put into a target directory, so that it can be listed
// and removed again (`qinstall --uninstall DIR`). It is a small text file in the target itself,
// named kInstallRecordName, written like every other file (under a temporary name, then renamed
// over the old record) and read back only through the target's handle, never through a link.
//
// Its form, one item a line, each line ended by a line feed:
//
//   quorvane-install-record 1
//   folder PATH
//   file SIZE SHA256 MODE PATH
//
// The first line names the form and its version. PATH is relative to the target, its parts
// separated by "/", as the system took the names (UTF-8 as the package wrote them). SIZE is
// decimal bytes, SHA256 the 64 lower-case hex digits of the contents, MODE the permission bits in
// four octal digits. In PATH, a byte that is not part of well-formed UTF-8, a byte below 0x21
// (space included), DEL and the backslash are written as "\x" and two lower-case hex digits, so
// that every line splits at its blanks and every stored name comes back byte for byte.
//
// A later installation into the same target updates the record: an entry for a path recorded
// before replaces the earlier one, and the entries of earlier runs stay.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/sha256.h"

namespace os {

inline constexpr char kInstallRecordName[] = ".quorvane-install";
inline constexpr char kInstallRecordHeader[] = "quorvane-install-record 1";

struct RecordedFile {
  std::string path;  // relative to the target, "/"-separated, as the system takes it
  uint64_t size = 0;
  uint32_t mode = 0;  // permission bits
  Sha256Digest digest{};
};

struct InstallRecord {
  std::vector<std::string> folders;  // made by an installation, in the order made
  std::vector<RecordedFile> files;   // put in place, in the order put
};

// Notes a file put in place: a recorded file of the same path is replaced.
void RecordFile(InstallRecord& record, RecordedFile file);
// Notes the files put in place, in their order, as RecordFile one after another would, but in
// one pass over the record: a group of 50,000 files is not compared with every file recorded
// before it.
void RecordFiles(InstallRecord& record, std::vector<RecordedFile> files);
// Notes a folder made; nothing when it is recorded already.
void RecordFolder(InstallRecord& record, std::string_view path);

// The record's text.
std::string InstallRecordText(const InstallRecord& record);

enum class RecordReadState : uint8_t {
  kRead,
  kMissing,  // no record stands in the target
  kDamaged,  // it is not a record of this form, or a line cannot be read (line tells which)
  kLink,     // a symbolic link (or something other than a file) stands at the record's name
  kFailed,   // it could not be read
};

struct RecordRead {
  RecordReadState state = RecordReadState::kFailed;
  InstallRecord record;
  int line = 0;  // kDamaged: the line (from 1) that could not be read
};

// Parses a record's text.
RecordRead ParseInstallRecord(std::string_view text);
// Reads the record of the target open as target_fd.
RecordRead ReadInstallRecordAt(int target_fd);
// Writes record into the target open as target_fd: a fresh temporary file, then renamed over
// the record's name. False (and nothing changed) when it cannot be written whole.
bool WriteInstallRecordAt(int target_fd, const InstallRecord& record);

// A path as the record writes it (escaped), and back; false when text is not a well-formed path.
std::string RecordPathText(std::string_view path);
bool ParseRecordPath(std::string_view text, std::string& path);

// True when path is one a record may hold: relative, "/"-separated parts that are neither empty,
// "." nor "..". A record listing anything else is damaged.
bool IsRecordablePath(std::string_view path);

}  // namespace os
