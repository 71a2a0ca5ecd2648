#include "os/staging_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/directory_walk.h"
#include "os/file_digest.h"
#include "os/file_services.h"
#include "os/temporary_name.h"
#include "platform/ascii_case.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/files_in_progress.h"

namespace os {
namespace {

constexpr mode_t kStagingMode = 0700;  // nobody else may place anything in it
constexpr mode_t kNewFileMode = 0666;  // the umask takes off what the user withholds
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kRecordedModeBits = 07777;  // what the install record keeps of a file's mode

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    c = platform::FoldAscii(c);
  return folded;
}

// The size, mode and digest of the staged file entry: as written, or read from the file when
// something wrote it past WriteStagedFile; false when it cannot be read.
bool DescribeStagedFile(const StagingDirectory& staging, const StagedEntry& entry,
                        CommittedFile& file) {
  if (entry.described) {
    file.size = entry.size;
    file.mode = entry.mode;
    file.digest = entry.digest;
  } else {
    FileDigest read;
    if (DigestFileAt(staging.fd, entry.temporary, read) != DigestState::kRead) return false;
    file.size = read.size;
    file.mode = read.mode;
    file.digest = read.digest;
  }
  file.name = entry.folder < 0 ? entry.final_name
                               : staging.folders[static_cast<std::size_t>(entry.folder)].path +
                                     "/" + entry.final_name;
  return true;
}

// Describes the complete file open as fd from the bytes written through WriteStagedFile, when
// the file holds exactly those: a regular file whose size is their count.
void DescribeFromWrites(StagingDirectory& staging, int fd) {
  StagedEntry& entry = staging.open_entry;
  struct stat info;
  entry.described = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<uint64_t>(info.st_size) == staging.open_digest.total;
  if (!entry.described) return;
  entry.size = staging.open_digest.total;
  entry.mode = static_cast<uint32_t>(info.st_mode & kRecordedModeBits);
  entry.digest = Sha256Finish(staging.open_digest);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The handle of the directory a staged file goes to.
int FolderFd(const StagingDirectory& staging, int folder) {
  return folder < 0 ? staging.parent_fd : staging.folders[static_cast<std::size_t>(folder)].fd;
}

// Closes the folders of Unix entries, removing those the staging made that are still empty
// (the deepest first): a group that failed leaves no folder of its own behind.
void CloseFolders(StagingDirectory& staging) {
  for (auto it = staging.folders.rbegin(); it != staging.folders.rend(); ++it) {
    if (it->made) ::unlinkat(FolderFd(staging, it->parent), it->name.c_str(), AT_REMOVEDIR);
  }
  for (StagedFolder& folder : staging.folders)
    CloseIfOpen(folder.fd);
  staging.folders.clear();
}

// Removes the staging directory (emptied first) and forgets it.
void RemoveStaging(StagingDirectory& staging) {
  if (staging.fd >= 0) platform::EmptyDirectoryAt(staging.fd);
  ::unlinkat(staging.parent_fd, staging.name.c_str(), AT_REMOVEDIR);
  CloseFolders(staging);
  platform::ForgetFileInProgress(staging.note);
  CloseIfOpen(staging.fd);
  staging.note = -1;
  staging.entries.clear();
  staging.by_folded.clear();
  staging.name.clear();
  platform::ForgetDirectoryListing();
}

// Where a staged file goes and how it is made.
struct StagePlace {
  int folder = -1;  // StagedEntry::folder
  bool is_lead = false;
  bool own_mode = false;
  mode_t mode = kNewFileMode;
};

// StageFileAt without noting a refusal.
int CreateStagedFile(StagingDirectory& staging, const StagePlace& place,
                     const std::string& final_name) {
  if (staging.fd < 0 || staging.open_fd >= 0) return -1;
  // A directory at the final name takes no file: nothing would ever be put in place there.
  // StagedFinalName has just looked at the name it gave (in the parent directory).
  bool directory = false;
  if (place.folder < 0 && !staging.probed_name.empty() && staging.probed_name == final_name) {
    directory = staging.probed_directory;
  } else {
    struct stat standing;
    directory = ::fstatat(FolderFd(staging, place.folder), final_name.c_str(), &standing,
                          AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(standing.st_mode);
  }
  staging.probed_name.clear();
  if (directory) return -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = TemporaryName();
    const int fd = ::openat(staging.fd, temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, place.mode);
    if (fd >= 0) {
      staging.open_fd = fd;
      staging.open_entry = {std::move(temporary), final_name, place.folder, place.own_mode};
      staging.open_is_lead = place.is_lead;
      staging.open_digest = Sha256Start();
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool OpenStaging(int parent_fd, std::string_view lead, StagingDirectory& staging) {
  staging = StagingDirectory{};
  staging.parent_fd = parent_fd;
  staging.lead = std::string(lead);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName();
    // Noted before it exists, so that no moment passes in which it exists unnoted.
    const int note = platform::NoteStagingInProgress(parent_fd, name);
    if (note < 0) return false;
    if (::mkdirat(parent_fd, name.c_str(), kStagingMode) != 0) {
      const int error = errno;
      platform::ForgetFileInProgress(note);
      if (error == EEXIST) continue;
      return false;
    }
    staging.name = name;
    staging.note = note;
    staging.fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    // Whoever may write the parent could have put something else in its place meanwhile.
    if (staging.fd < 0 || ::fstat(staging.fd, &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & ~S_IFMT & kPermissionBits & ~kStagingMode) != 0) {
      CloseIfOpen(staging.fd);
      RemoveStaging(staging);
      return false;
    }
    platform::SetStagingHandle(note, staging.fd);
    return true;
  }
  return false;
}

std::string StagedFinalName(StagingDirectory& staging, std::string_view dos_component) {
  staging.probed_name.clear();
  const auto it = staging.by_folded.find(Folded(platform::HostComponent(dos_component)));
  if (it != staging.by_folded.end()) return staging.entries[it->second].final_name;
  staging.probed_name =
      platform::ListedHostNameAt(staging.parent_fd, dos_component, staging.probed_directory);
  return staging.probed_name;
}

int StageFileAt(StagingDirectory& staging, std::string_view dos_component,
                const std::string& final_name) {
  StagePlace place;
  // The lead is known by its DOS name; whether this file is it, by its own.
  place.is_lead = !staging.lead.empty() && platform::SameNameNoCase(dos_component, staging.lead);
  const int fd = CreateStagedFile(staging, place, final_name);
  if (fd < 0 && staging.refused_name.empty()) staging.refused_name = final_name;
  return fd;
}

int StageUnixFile(StagingDirectory& staging, const std::vector<std::string>& parts, uint32_t mode) {
  if (parts.empty() || staging.fd < 0) return -1;
  StagePlace place;
  std::string path;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!path.empty()) path += '/';
    path += parts[i];
    int found = -1;
    for (std::size_t f = 0; f < staging.folders.size(); ++f) {
      if (staging.folders[f].path == path) found = static_cast<int>(f);
    }
    if (found < 0) {
      // A link or a file at a folder's name stops the walk: the file is not written.
      const SubDirectory sub =
          OpenSubDirectoryNamed(FolderFd(staging, place.folder), parts[i], true);
      if (sub.state != SubDirectoryState::kOpened) {
        if (staging.refused_name.empty()) staging.refused_name = path;
        return -1;
      }
      staging.folders.push_back({path, sub.fd, place.folder, parts[i], sub.made});
      found = static_cast<int>(staging.folders.size() - 1);
    }
    place.folder = found;
  }
  if (!path.empty()) path += '/';
  path += parts.back();
  // The lead of a group may name a path; "\" and "/" both separate its parts.
  std::string lead = staging.lead;
  for (char& c : lead)
    if (c == '\\') c = '/';
  place.is_lead = !lead.empty() && lead == path;
  place.own_mode = true;
  place.mode = static_cast<mode_t>(mode & kPermissionBits);
  const int fd = CreateStagedFile(staging, place, parts.back());
  if (fd < 0 && staging.refused_name.empty()) staging.refused_name = path;
  return fd;
}

int32_t WriteStagedFile(StagingDirectory& staging, const uint8_t* bytes, int32_t count) {
  const int32_t n = FileWrite(staging.open_fd, bytes, count);
  if (n > 0)
    Sha256Add(staging.open_digest, std::span<const uint8_t>(bytes, static_cast<std::size_t>(n)));
  return n;
}

bool FinishStagedFile(StagingDirectory& staging) {
  if (staging.open_fd < 0) return false;
  DescribeFromWrites(staging, staging.open_fd);
  if (staging.open_is_lead) {
    CloseIfOpen(staging.lead_fd);
    staging.lead_fd = staging.open_fd;  // kept open: the lead is read again after the commit
    staging.open_fd = -1;
  } else if (::close(staging.open_fd) != 0) {
    staging.open_fd = -1;
    ::unlinkat(staging.fd, staging.open_entry.temporary.c_str(), 0);
    return false;
  }
  staging.open_fd = -1;
  if (staging.open_is_lead) staging.lead_written = true;
  // Files of Unix entries are known by their exact path (which no DOS name holds: it begins
  // with "/"), every other file by its name in any letter case.
  std::string folded;
  if (staging.open_entry.own_mode) {
    if (staging.open_entry.folder >= 0) {
      folded = staging.folders[static_cast<std::size_t>(staging.open_entry.folder)].path;
    }
    folded = "/" + folded + "/" + staging.open_entry.final_name;
  } else {
    folded = Folded(staging.open_entry.final_name);
  }
  const auto it = staging.by_folded.find(folded);
  if (it == staging.by_folded.end()) {
    staging.by_folded.emplace(folded, staging.entries.size());
    staging.entries.push_back(std::move(staging.open_entry));
  } else {
    // A later file of the same name replaces the earlier one, as it would on disk.
    StagedEntry& earlier = staging.entries[it->second];
    ::unlinkat(staging.fd, earlier.temporary.c_str(), 0);
    earlier.temporary = std::move(staging.open_entry.temporary);
    earlier.described = staging.open_entry.described;
    earlier.size = staging.open_entry.size;
    earlier.mode = staging.open_entry.mode;
    earlier.digest = staging.open_entry.digest;
  }
  staging.open_entry = {};
  return true;
}

void DropStagedFile(StagingDirectory& staging) {
  if (staging.open_fd < 0) return;
  CloseIfOpen(staging.open_fd);
  ::unlinkat(staging.fd, staging.open_entry.temporary.c_str(), 0);
  staging.dropped_name = staging.open_entry.final_name;
  staging.open_entry = {};
}

StagingCommit CommitStaging(StagingDirectory& staging) {
  StagingCommit commit;
  if (staging.fd < 0) return commit;
  DropStagedFile(staging);
  const int parent = staging.parent_fd;
  // First what stands at every final name: a directory there stops the group before anything
  // has moved; a regular file hands its permission bits on.
  for (StagedEntry& entry : staging.entries) {
    struct stat info;
    const int folder = FolderFd(staging, entry.folder);
    if (::fstatat(folder, entry.final_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      commit.failed_name = entry.final_name;
      return commit;
    }
    // Only a file of the installing user's own hands its bits on: whoever else may write the
    // directory could otherwise have a file of theirs make the installed one writable by all.
    // A file of a Unix entry says its mode itself.
    if (!entry.own_mode && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::fchmodat(staging.fd, entry.temporary.c_str(), info.st_mode & kPermissionBits, 0) == 0) {
      entry.mode = static_cast<uint32_t>(info.st_mode & kPermissionBits);
    }
  }
  for (const StagedEntry& entry : staging.entries) {
    CommittedFile file;
    const bool described = DescribeStagedFile(staging, entry, file);
    if (::renameat(staging.fd, entry.temporary.c_str(), FolderFd(staging, entry.folder),
                   entry.final_name.c_str()) != 0) {
      RemoveStaging(staging);
      return commit;
    }
    if (described) commit.files.push_back(std::move(file));
  }
  // A lead that names a path (of a Unix entry) is left alone: its folders would have to be
  // walked again, and an old file there is no DOS-named lead of an earlier release.
  if (!staging.lead.empty() && !staging.lead_written &&
      staging.lead.find_first_of("/\\") == std::string::npos) {
    const std::string lead = platform::HostNameAt(parent, staging.lead);
    struct stat info;
    if (::fstatat(parent, lead.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
      ::unlinkat(parent, lead.c_str(), 0);
  }
  for (const StagedFolder& folder : staging.folders) {
    if (folder.made) commit.folders_made.push_back(folder.path);
  }
  RemoveStaging(staging);
  commit.done = true;
  return commit;
}

void DiscardStaging(StagingDirectory& staging) {
  CloseIfOpen(staging.lead_fd);
  if (staging.fd < 0 && staging.note < 0) return;
  DropStagedFile(staging);
  RemoveStaging(staging);
}

}  // namespace os
