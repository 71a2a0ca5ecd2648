#pragma once
// The one place where the installer's DOS-style file names meet the Linux file system.
//
// - "\" and "/" both separate components; a run of separators counts as one.
// - A leading drive letter ("C:") stands for the file-system root; a name that starts with a
//   separator is absolute too; any other name is taken from the current directory.
// - A component that does not exist as written is matched against the entries of its
//   directory without regard to ASCII letter case ("qinstall.HLP" reaches "qinstall.hlp"); a
//   component that does not exist at all is kept as written, so that creating it gives that name.
// - Bytes above 0x7F are code page 437 characters and reach the system as UTF-8; a name read
//   back from the system comes back in code page 437.

#include <string>
#include <string_view>

namespace platform {

// The host path for a DOS-style name. Trailing separators are dropped ("C:\" gives "/"). An
// empty name gives an empty path, which every system call refuses.
std::string HostPath(std::string_view dos_name);

// A component in the host's form: code page 437 bytes above 0x7F become UTF-8.
std::string HostComponent(std::string_view dos_component);

// A host (UTF-8) entry name in code page 437; a character the code page lacks becomes "?".
std::string DosComponent(std::string_view host_name);

// A host path (bytes as the system takes them, never mapped or cut) whose last component is
// looked up the way the installer's names are: host_path itself when it exists; otherwise the
// entry of its directory whose name equals the last component without regard to ASCII case;
// otherwise host_path unchanged. Nothing but the last component is looked up.
std::string MatchLastComponentNoCase(std::string_view host_path);

// The name, as the system takes it, of the entry of the directory open as dir_fd that the DOS
// component reaches: the component in host form when an entry has exactly that name (whatever
// it is, a link included); otherwise the entry whose name equals it without regard to ASCII
// case; otherwise the host form unchanged, so that creating it gives that name.
std::string HostNameAt(int dir_fd, std::string_view dos_component);
// The same, and whether a directory (not a link to one) stood at that name when it was looked up.
std::string HostNameAt(int dir_fd, std::string_view dos_component, bool& directory);
// HostNameAt for many names in one directory that this process does not change meanwhile (the
// files of a group, staged elsewhere): the names are looked up in the kept listing of the
// directory (platform/directory_listing.h), which costs one look at the directory's identity
// while it is current, where HostNameAt looks at the exact name first and so spends a second
// system call on every name that is not there. Only a name that is found is looked at itself.
// A directory that cannot be listed is left to HostNameAt.
std::string ListedHostNameAt(int dir_fd, std::string_view dos_component, bool& directory);

// True when the two names are equal, ASCII letters compared without regard to case.
bool SameNameNoCase(std::string_view a, std::string_view b);

inline bool IsDosSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace platform
