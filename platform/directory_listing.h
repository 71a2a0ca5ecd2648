#pragma once
// The names of the directory looked in last, kept between lookups of a name without regard to
// case (platform/dos_path.h). Such a lookup of a name that does not exist must read the whole
// directory; an installation that writes a thousand files into one directory would read it a
// thousand times, each time longer. The listing is kept with the directory's identity (device,
// inode, size, change and modification times) and read again as soon as that differs.
//
// This process's own changes would make it differ every time, so a caller that creates, renames
// or removes an entry by path can tell it here, between a begin and an end, to have it folded
// into the listing, which then takes the directory's new identity. Any other change this process
// makes through os/ drops the listing, and the extraction engine drops it at each run's start and
// end: it is trusted within one run only. A change by another process shows as a differing
// identity at the next lookup or begin, except one made within the same tick of the file
// system's clock as the identity taken; such a change, in the middle of a run, was never safe
// from the run either (it may as well come between a lookup and the creation that follows).

#include <cstdint>
#include <string>

namespace platform {

// The entry of directory ("" for the current one) whose name equals component without regard
// to ASCII case; the first in byte order when several do. False when there is none, or the
// directory cannot be read.
bool FindEntryNoCase(const std::string& directory, const std::string& component,
                     std::string& found);
// The same for the directory open as dir_fd, whatever path leads to it now. The listing is kept
// with the directory's identity as for a path; a change this process makes below the handle
// (os/staging_directory.h) shows as a differing identity, so the next lookup reads it again.
bool FindEntryNoCaseAt(int dir_fd, const std::string& component, std::string& found);

// What the kept listing of the directory open as dir_fd (read again when its identity differs)
// says of the name component.
enum class ListedEntry : uint8_t {
  kFound,     // found: component itself when an entry has exactly that name, else the first
              // entry in byte order whose name equals it without regard to ASCII case
  kAbsent,    // no entry has that name in any case
  kUnlisted,  // the directory cannot be read
};
ListedEntry ListedEntryAt(int dir_fd, const std::string& component, std::string& found);

// A change this process is about to make to the directory of a host path.
struct DirectoryChange {
  std::string directory;
  bool listing_current = false;  // the kept listing is of that directory and still true
};

DirectoryChange BeginDirectoryChange(const std::string& entry_path);

// The change was made: added_path came into the directory and removed_path left it (either
// empty when none did; both are full host paths in the same directory). With made false the
// change failed, and the listing, if any, is dropped.
void EndDirectoryChange(const DirectoryChange& change, bool made, const std::string& added_path,
                        const std::string& removed_path);

// Drops the kept listing.
void ForgetDirectoryListing();

}  // namespace platform
