#include "os/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "os/dos_time.h"
#include "os/text_utils.h"
#include "platform/ascii_case.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/runtime.h"

namespace os {
namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;  // x86-64's large pages

constexpr uint32_t kOpenAccessMask = 0x0007;  // low bits of the open mode: 0 read, 1 write, 2 both
constexpr uint32_t kAccessWrite = 1;
constexpr uint32_t kAccessReadWrite = 2;

int HostAccess(uint32_t mode) {
  switch (mode & kOpenAccessMask) {
    case kAccessWrite:
      return O_WRONLY;
    case kAccessReadWrite:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

// Blocks handed out by MemAlloc and not yet given back, so that giving back anything else is
// the fatal error it is on the original system rather than a corrupted heap.
std::unordered_set<void*>& LiveBlocks() {
  static std::unordered_set<void*> blocks;
  return blocks;
}

// Searches in progress, by handle.
struct SearchTable {
  int32_t next_handle = 1;
  std::unordered_set<int32_t> open;
};
SearchTable& Searches() {
  static SearchTable table;
  return table;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// DOS wildcard match of a code page 437 name: "*" any run of characters, "?" any one
// character, ASCII letters without regard to case.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || platform::FoldAscii(pattern[p]) ==
                                                               platform::FoldAscii(name[n]))) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// A pattern ending in ".*" also matches a name without extension ("*.*" matches every name), as
// the file systems of the original platform have it.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         GlobMatch(pattern.substr(0, pattern.size() - 2), name);
}

// The attributes under which the original platform would list an entry.
uint32_t EntryAttributes(const struct stat& info) {
  uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes |= kAttrArchived;
  } else {
    attributes |= kAttrSystem;  // devices, pipes and sockets are no files for the installer
  }
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

// An entry matches when every one of its hidden, system and directory bits was asked for;
// read-only and archived entries match whatever was asked.
bool AttributesMatch(uint32_t entry, uint32_t requested) {
  constexpr uint32_t kMustRequest = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entry & kMustRequest & ~requested) == 0;
}

void FillRecord(const struct stat& info, std::string_view host_name, FindRecord& record) {
  const DosStamp stamp = StampFromTime(info.st_mtime);
  record.time = static_cast<uint16_t>(stamp & 0xFFFF);
  record.date = static_cast<uint16_t>(stamp >> 16);
  record.size = info.st_size > static_cast<off_t>(std::numeric_limits<uint32_t>::max())
                    ? std::numeric_limits<uint32_t>::max()
                    : static_cast<uint32_t>(info.st_size);
  record.attributes = EntryAttributes(info);
  record.name = ShortString(platform::DosComponent(host_name));
}

// Finds the first entry for name and attributes; fills record on success.
bool SearchFirst(const ShortString& name, uint32_t attributes, FindRecord& record) {
  const std::string_view dos = name.view();
  if (!HasWildcards(dos)) {
    const std::string path = platform::HostPath(dos);
    struct stat info;
    if (path.empty() || path == "/" || ::stat(path.c_str(), &info) != 0) return false;
    if (!AttributesMatch(EntryAttributes(info), attributes)) return false;
    const std::size_t slash = path.rfind('/');
    FillRecord(info, slash == std::string::npos ? path : path.substr(slash + 1), record);
    return true;
  }
  // Wildcards stand in the last component only: list its directory.
  const std::size_t split = SplitFileName(dos).directory.size();
  const std::string_view pattern = dos.substr(split);
  if (HasWildcards(dos.substr(0, split))) return false;
  std::string directory = split == 0 ? std::string(".") : platform::HostPath(dos.substr(0, split));
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view host = entry->d_name;
    if (host == "." || host == "..") continue;
    if (WildcardMatch(pattern, platform::DosComponent(host))) names.emplace_back(host);
  }
  ::closedir(dir);
  // The directory's own order is the system's whim; byte order makes the first match stable.
  std::sort(names.begin(), names.end());
  if (directory.back() != '/') directory += '/';
  for (const std::string& host : names) {
    struct stat info;
    if (::stat((directory + host).c_str(), &info) != 0) continue;
    if (!AttributesMatch(EntryAttributes(info), attributes)) continue;
    FillRecord(info, host, record);
    return true;
  }
  return false;
}

// Opens the existing file at a host path.
FileHandle OpenHostFile(const std::string& path, uint32_t mode) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), HostAccess(mode) | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {  // a directory is no file to read
    ::close(fd);
    return -1;
  }
  return fd;
}

// A block about to be filled whole (a package of a hundred mebibytes): where the system has
// large pages, it is asked to back the block with them, so that filling it costs one page fault
// per 2 MiB instead of one per 4 KiB, which is most of a large package's reading time. Only
// the large pages that lie wholly inside the block are advised; a refusal changes nothing.
void AdviseFilledWhole(void* block, uint32_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePageBytes - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The whole file behind handle (-1: it could not be opened) in a new block; closes it.
int32_t LoadOpenFile(FileHandle handle, uint8_t*& block) {
  if (handle == -1) return -1;
  // A size that cannot be told (a file beyond 2 GiB) is a file that cannot be read, not a block
  // request that fails.
  const int32_t size = FileSize(handle);
  if (size < 0) {
    FileClose(handle);
    return -1;
  }
  void* memory = nullptr;
  MemAlloc(memory, static_cast<uint32_t>(size));
  AdviseFilledWhole(memory, static_cast<uint32_t>(size));
  block = static_cast<uint8_t*>(memory);
  const int32_t n = FileRead(handle, block, size);
  FileClose(handle);
  return n;
}

}  // namespace

int32_t CopyBytes(const void* source, void* destination, int32_t count) {
  if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
  return count;
}

void MemAlloc(void*& block, uint32_t size) {
  // A block of 0 bytes is a valid, distinct block too (an empty file loads into one).
  void* memory = std::calloc(size == 0 ? 1 : size, 1);
  if (memory == nullptr) QV_RUN_ERROR(platform::kErrorOutOfMemory);
  LiveBlocks().insert(memory);
  block = memory;
}

void MemFree(void* block) {
  if (LiveBlocks().erase(block) == 0) QV_RUN_ERROR(platform::kErrorOutOfMemory);
  std::free(block);
}

FileHandle FileOpenRead(const ShortString& name, uint32_t mode) {
  return OpenHostFile(platform::HostPath(name.view()), mode);
}

FileHandle FileCreate(const ShortString& name, uint32_t mode) {
  const std::string path = platform::HostPath(name.view());
  if (path.empty()) return -1;
  int access = HostAccess(mode);
  if (access == O_RDONLY) access = O_RDWR;  // emptying a file needs write access on Linux
  const int fd = ::open(path.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  platform::ForgetDirectoryListing();  // the directory may have changed
  return fd < 0 ? -1 : fd;
}

int32_t FileClose(FileHandle handle) {
  return ::close(handle) == 0 ? 0 : -1;
}

int32_t FileSize(FileHandle handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  if (info.st_size > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(info.st_size);
}

int32_t FileSeek(FileHandle handle, int32_t offset) {
  if (offset < 0) return -1;
  const off_t position = ::lseek(handle, offset, SEEK_SET);
  return position < 0 ? -1 : static_cast<int32_t>(position);
}

void FileSetStamp(FileHandle handle, DosStamp stamp) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // last access stays as it is
  times[1].tv_sec = TimeFromStamp(stamp);
  times[1].tv_nsec = 0;
  (void)::futimens(handle, times);
}

int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count) {
  if (count < 0) return -1;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t written = 0;
  while (written < count) {
    const ssize_t n = ::write(handle, bytes + written, static_cast<std::size_t>(count - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk (or a file-size limit) ends the write short, as on the original system.
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return written;
      return -1;
    }
    if (n == 0) break;
    written += static_cast<int32_t>(n);
  }
  return written;
}

int32_t FileRead(FileHandle handle, void* buffer, int32_t count) {
  if (count < 0) return -1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (total < count) {
    const ssize_t n = ::read(handle, bytes + total, static_cast<std::size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // end of file
    total += static_cast<int32_t>(n);
  }
  return total;
}

int32_t FileReadAt(FileHandle handle, int64_t offset, void* buffer, int32_t count) {
  if (count < 0 || offset < 0) return -1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (total < count) {
    const ssize_t n = ::pread(handle, bytes + total, static_cast<std::size_t>(count - total),
                              static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // end of file
    total += static_cast<int32_t>(n);
  }
  return total;
}

int64_t FileLength(FileHandle handle) {
  struct stat info;
  if (::fstat(handle, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int32_t FileDelete(const ShortString& name) {
  const std::string path = platform::HostPath(name.view());
  if (path.empty()) return -1;
  const int result = ::unlink(path.c_str());
  platform::ForgetDirectoryListing();  // the directory may have changed
  return result == 0 ? 0 : -1;
}

int32_t FindFirst(const ShortString& name, uint32_t attributes, FindRecord& record) {
  attributes &= ~kAttrVolume;
  if (!SearchFirst(name, attributes, record)) {
    record.search_handle = -1;
    return -1;
  }
  SearchTable& searches = Searches();
  record.search_handle = searches.next_handle++;
  if (searches.next_handle < 1) searches.next_handle = 1;
  searches.open.insert(record.search_handle);
  return 0;
}

void FindClose(FindRecord& record) {
  if (record.search_handle == -1) return;
  Searches().open.erase(record.search_handle);
}

int32_t FileQuery(const ShortString& name, int32_t& size, DosStamp& stamp) {
  FindRecord record;
  const bool found = FindFirst(name, kAttrAnyEntry, record) == 0;
  FindClose(record);
  if (!found) return -1;
  size = static_cast<int32_t>(record.size);
  stamp = (static_cast<DosStamp>(record.date) << 16) | record.time;
  return 0;
}

void MakeDirPath(const ShortString& path) {
  ShortString work = path;
  if (!work.empty() && platform::IsDosSeparator(work[work.size() - 1])) --work.length;
  FindRecord record;
  const bool exists = FindFirst(work, kAttrDirectory, record) == 0;
  FindClose(record);
  if (exists) return;  // exists already, as a directory or as a file
  const std::size_t length = work.size();
  std::size_t i = 1;
  while (i <= length) {
    std::size_t k = 0;
    while (i + k <= length && !platform::IsDosSeparator(work[i + k - 1]))
      ++k;
    const std::string_view prefix = work.view().substr(0, i + k - 1);
    if (!prefix.empty() && prefix.back() != ':') {
      const std::string host = platform::HostPath(prefix);
      (void)::mkdir(host.c_str(), 0777);  // an existing level or a bad name is not an error here
      platform::ForgetDirectoryListing();
    }
    i = i + k + 1;
  }
}

int32_t LoadWholeFile(const ShortString& name, uint8_t*& block) {
  return LoadOpenFile(FileOpenRead(name, kOpenReadShared), block);
}

int32_t LoadWholeHostFile(const std::string& host_path, uint8_t*& block) {
  return LoadOpenFile(OpenHostFile(platform::MatchLastComponentNoCase(host_path), kOpenReadShared),
                      block);
}

FileHandle OpenHostFileAt(const std::string& host_path) {
  return OpenHostFile(host_path, kOpenReadShared);
}

int64_t HostFileLength(FileHandle handle) {
  struct stat info;
  if (handle < 0 || ::fstat(handle, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool ReadHostFileAt(FileHandle handle, int64_t offset, void* buffer, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(handle, bytes + got, static_cast<std::size_t>(count - got),
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<int32_t>(n);
  }
  return true;
}

int32_t LoadHostFilePart(const std::string& host_path, int64_t offset, int32_t length,
                         uint8_t*& block) {
  block = nullptr;
  if (offset < 0 || length < 0) return -1;
  const FileHandle handle = OpenHostFileAt(host_path);
  if (handle < 0) return -1;
  void* memory = nullptr;
  MemAlloc(memory, static_cast<uint32_t>(length));
  AdviseFilledWhole(memory, static_cast<uint32_t>(length));
  const bool read = ReadHostFileAt(handle, offset, memory, length);
  ::close(handle);
  if (!read) {
    MemFree(memory);
    return -1;
  }
  block = static_cast<uint8_t*>(memory);
  return length;
}

}  // namespace os
