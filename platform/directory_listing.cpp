/*
 * Keeps one process-wide cache of a single directory's names, grouped by ASCII-folded name, so
 * that case-blind lookups need not read the directory each time. A lookup first takes the
 * directory's identity with stat or fstat. It reuses the cache only when the cache was read the
 * same way (by path or by handle) and that identity matches; otherwise it reads the directory
 * afresh. BeginDirectoryChange records whether the cache was current before this process's own
 * change. EndDirectoryChange then folds the added and removed names in and adopts the new
 * identity, or drops the cache.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/ascii_case.h"

namespace platform {
namespace {

struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  off_t size = 0;
};

// Two identities count as the same directory state only when all five fields match, nanoseconds
// included.
bool SameIdentity(const DirectoryIdentity& a, const DirectoryIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec && a.size == b.size;
}

bool IdentityFrom(const struct stat& info, DirectoryIdentity& identity) {
  // Only directories get an identity, so a path naming a file fails a lookup as an unreadable
  // directory does.
  if (!S_ISDIR(info.st_mode)) return false;
  identity = {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, info.st_size};
  return true;
}

bool IdentityOf(const std::string& directory, DirectoryIdentity& identity) {
  struct stat info;
  return ::stat(directory.c_str(), &info) == 0 && IdentityFrom(info, identity);
}

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    c = FoldAscii(c);
  return folded;
}

struct Listing {
  bool kept = false;
  bool by_handle = false;  // read through a directory handle; directory is then empty
  std::string directory;
  DirectoryIdentity identity;
  std::map<std::string, std::set<std::string>> names;  // by folded name; sets in byte order
};

// The single kept listing. Each lookup either reuses it or replaces it, so a lookup in another
// directory discards the previous one.
Listing g_listing;

// "" and "." name the current directory; a trailing "/" (but the root's) is dropped.
std::string DirectoryKey(const std::string& directory) {
  if (directory.empty()) return ".";
  if (directory.size() > 1 && directory.back() == '/')
    return directory.substr(0, directory.size() - 1);
  return directory;
}

bool ListingIsOf(const std::string& key, const DirectoryIdentity& now) {
  return g_listing.kept && !g_listing.by_handle && g_listing.directory == key &&
         SameIdentity(now, g_listing.identity);
}

// Reads the names of dir (closed here) into a fresh listing of identity.
bool ReadNames(DIR* dir, const DirectoryIdentity& identity) {
  if (dir == nullptr) return false;
  g_listing.identity = identity;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // readdir also returns "." and "..", which enter the listing like any other name. A set per
    // folded name keeps names that differ only in case, so Readme and README both sit under
    // README.
    g_listing.names[Folded(name)].insert(name);
  }
  ::closedir(dir);
  g_listing.kept = true;
  return true;
}

// Reads the directory again; its identity is taken first, so that a change while reading
// shows at the next lookup.
bool ReadListing(const std::string& key, const DirectoryIdentity& identity) {
  // The listing is cleared first so that no names of the previous one survive. It is cleared again
  // on failure so that the key of an unreadable directory is not left behind.
  ForgetDirectoryListing();
  g_listing.directory = key;
  if (ReadNames(::opendir(key.c_str()), identity)) return true;
  ForgetDirectoryListing();
  return false;
}

bool ReadListingAt(int dir_fd, const DirectoryIdentity& identity) {
  ForgetDirectoryListing();
  g_listing.by_handle = true;
  // A handle of its own: reading moves its position, and closedir closes it.
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  // fdopendir owns fd only when it succeeds, so a failure closes fd here.
  if (dir == nullptr && fd >= 0) ::close(fd);
  if (ReadNames(dir, identity)) return true;
  ForgetDirectoryListing();
  return false;
}

bool FindIn(const std::string& component, std::string& found) {
  const auto it = g_listing.names.find(Folded(component));
  // A set can be empty after EndDirectoryChange erased its last name; that counts as not found.
  if (it == g_listing.names.end() || it->second.empty()) return false;
  found = *it->second.begin();
  return true;
}

// Makes the kept listing that of the directory open as dir_fd as it is now; false when it cannot
// be read.
bool CurrentListingAt(int dir_fd) {
  struct stat info;
  DirectoryIdentity now;
  if (::fstat(dir_fd, &info) != 0 || !IdentityFrom(info, now)) return false;
  // A handle listing is matched by identity alone, never by path, and a path listing never serves
  // a handle.
  const bool current =
      g_listing.kept && g_listing.by_handle && SameIdentity(now, g_listing.identity);
  return current || ReadListingAt(dir_fd, now);
}

// The directory of a host path and the entry's name in it.
void SplitEntryPath(const std::string& path, std::string& directory, std::string& name) {
  const std::size_t slash = path.rfind('/');
  // Examples: /tmp/a gives /tmp and a; /a gives / and a; a gives "" and a, which DirectoryKey
  // turns into ".".
  directory = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FindEntryNoCase(const std::string& directory, const std::string& component,
                     std::string& found) {
  const std::string key = DirectoryKey(directory);
  DirectoryIdentity now;
  if (!IdentityOf(key, now)) return false;
  if (!ListingIsOf(key, now) && !ReadListing(key, now)) return false;
  return FindIn(component, found);
}

bool FindEntryNoCaseAt(int dir_fd, const std::string& component, std::string& found) {
  return CurrentListingAt(dir_fd) && FindIn(component, found);
}

ListedEntry ListedEntryAt(int dir_fd, const std::string& component, std::string& found) {
  if (!CurrentListingAt(dir_fd)) return ListedEntry::kUnlisted;
  const auto it = g_listing.names.find(Folded(component));
  if (it == g_listing.names.end() || it->second.empty()) return ListedEntry::kAbsent;
  // An exact match wins over the first folded one. With Readme and README present, README comes
  // back as README.
  found = it->second.count(component) != 0 ? component : *it->second.begin();
  return ListedEntry::kFound;
}

DirectoryChange BeginDirectoryChange(const std::string& entry_path) {
  DirectoryChange change;
  std::string name;
  SplitEntryPath(entry_path, change.directory, name);
  change.directory = DirectoryKey(change.directory);
  DirectoryIdentity now;
  // This is taken before the change: once the change is made, the identity differs, and whether
  // the listing was current can no longer be judged.
  change.listing_current = IdentityOf(change.directory, now) && ListingIsOf(change.directory, now);
  return change;
}

void EndDirectoryChange(const DirectoryChange& change, bool made, const std::string& added_path,
                        const std::string& removed_path) {
  if (!g_listing.kept) return;
  DirectoryIdentity now;
  if (g_listing.by_handle ||
      g_listing.directory != change.directory) {  // another directory, or the same by another path
    ForgetDirectoryListing();
    return;
  }
  // Folding is sound only onto a listing that was exact before the change. A failed change, or a
  // directory that can no longer be stat'ed, drops the listing.
  if (!made || !change.listing_current || !IdentityOf(change.directory, now)) {
    ForgetDirectoryListing();
    return;
  }
  std::string removed_directory;
  std::string removed;
  std::string added_directory;
  std::string added;
  SplitEntryPath(removed_path, removed_directory, removed);
  SplitEntryPath(added_path, added_directory, added);
  // An empty name means that side of the change did not happen. A path in another directory drops
  // the listing rather than fold in a wrong name.
  if ((!removed.empty() && DirectoryKey(removed_directory) != change.directory) ||
      (!added.empty() && DirectoryKey(added_directory) != change.directory)) {
    ForgetDirectoryListing();
    return;
  }
  // A rename within the directory gives both sides: the old name leaves its set and the new one
  // joins its own.
  if (!removed.empty()) {
    const auto it = g_listing.names.find(Folded(removed));
    if (it != g_listing.names.end()) it->second.erase(removed);
  }
  if (!added.empty()) g_listing.names[Folded(added)].insert(added);
  // The identity after the change becomes the listing's, so the next lookup reuses the listing
  // instead of reading the directory again.
  g_listing.identity = now;
}

void ForgetDirectoryListing() {
  g_listing = Listing{};
}

}  // namespace platform
