/*
 * Translates the installer's DOS-style names into host paths and host entry names back into code
 * page 437. HostPath splits a name at separators and converts each component with HostComponent.
 * While every level so far exists, it swaps a missing component for a case-insensitive match from
 * its parent directory. MatchLastComponentNoCase applies the same lookup to the last component of
 * a host path only. HostNameAt resolves one component against an open directory handle, and
 * ListedHostNameAt tries the kept listing first, falling back to HostNameAt when the directory
 * cannot be listed.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/code_page_437.h"
#include "platform/directory_listing.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// lstat does not follow links, so a dangling symbolic link still counts as existing and is never
// swapped for a case-insensitive match.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string HostComponent(std::string_view dos_component) {
  std::string out;
  out.reserve(dos_component.size());
  for (char c : dos_component) {
    const auto byte = static_cast<uint8_t>(c);
    // Bytes 0x80 to 0xFF become multi-byte UTF-8, so the result can outgrow the reserved size.
    if (byte < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::string DosComponent(std::string_view host_name) {
  std::string out;
  std::size_t position = 0;
  while (position < host_name.size()) {
    const char32_t c = NextUtf8(host_name, position);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Any result below 0x80, including the -1 used for an invalid sequence, becomes '?'. This
    // keeps a non-ASCII character from turning into an ASCII byte such as a separator.
    const int byte = c == kInvalidCodePoint ? -1 : Cp437FromUnicode(c);
    out += byte >= 0x80 ? static_cast<char>(byte) : '?';
  }
  return out;
}

std::string MatchLastComponentNoCase(std::string_view host_path) {
  std::string path(host_path);
  if (path.empty() || Exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string found;
  // A trailing slash leaves the name empty and the path unchanged. For "/Foo", slash is 0 and the
  // directory is empty, so the root "/" is searched instead. Example: "/tmp/A.TXT" is missing and
  // "a.txt" is listed, which gives "/tmp/a.txt".
  if (name.empty() || !FindEntryNoCase(slash == 0 ? "/" : directory, name, found)) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

std::string HostNameAt(int dir_fd, std::string_view dos_component) {
  bool directory = false;
  return HostNameAt(dir_fd, dos_component, directory);
}

std::string HostNameAt(int dir_fd, std::string_view dos_component, bool& directory) {
  directory = false;
  std::string name = HostComponent(dos_component);
  struct stat info;
  if (name.empty()) return name;
  // The exact name is tried first. Because symbolic links are not followed, directory is true only
  // for a real directory, never for a link to one.
  if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    directory = S_ISDIR(info.st_mode);
    return name;
  }
  std::string found;
  // With no match, the host form comes back and directory stays false.
  if (!FindEntryNoCaseAt(dir_fd, name, found)) return name;
  directory =
      ::fstatat(dir_fd, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
  return found;
}

std::string ListedHostNameAt(int dir_fd, std::string_view dos_component, bool& directory) {
  directory = false;
  std::string name = HostComponent(dos_component);
  if (name.empty()) return name;
  std::string found;
  switch (ListedEntryAt(dir_fd, name, found)) {
    case ListedEntry::kAbsent:
      return name;
    case ListedEntry::kFound: {
      struct stat info;
      directory = ::fstatat(dir_fd, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(info.st_mode);
      return found;
    }
    // HostNameAt converts the component again and resets directory itself.
    case ListedEntry::kUnlisted:
      break;
  }
  return HostNameAt(dir_fd, dos_component, directory);
}

std::string HostPath(std::string_view name) {
  if (name.empty()) return {};
  std::string path;
  std::size_t i = 0;
  // A drive letter of either case stands for the root. "C:" alone gives "/", and "C:\DOS" starts
  // scanning at index 2 with path "/".
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) {
    path = "/";
    i = 2;
  } else if (IsDosSeparator(name[0])) {
    path = "/";
  }
  // Components are matched while every level so far exists; below a missing level they are
  // kept as written.
  bool resolving = true;
  while (i < name.size()) {
    while (i < name.size() && IsDosSeparator(name[i]))
      ++i;
    std::size_t end = i;
    while (end < name.size() && !IsDosSeparator(name[end]))
      ++end;
    // This is reached only after trailing separators, so "C:\" stops here with "/".
    if (end == i) break;
    std::string component = HostComponent(name.substr(i, end - i));
    i = end;
    const std::string parent = path;
    if (!path.empty() && path.back() != '/') path += '/';
    // "." and ".." are kept as written without ending resolution. For example, in
    // "C:\TEMP\New\x.txt" with "/tmp" present, TEMP becomes "tmp". New is missing, so New and
    // x.txt are kept as written.
    if (resolving && component != "." && component != ".." && !Exists(path + component)) {
      std::string found;
      if (FindEntryNoCase(parent, component, found)) {
        component = found;
      } else {
        resolving = false;
      }
    }
    path += component;
  }
  return path;
}

}  // namespace platform
