#include "os/staging_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    c = platform::FoldAscii(c);
  return folded;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Removes the staging directory (emptied first) and forgets it.
void RemoveStaging(StagingDirectory& staging) {
  if (staging.fd >= 0) platform::EmptyDirectoryAt(staging.fd);
  ::unlinkat(staging.parent_fd, staging.name.c_str(), AT_REMOVEDIR);
  platform::ForgetFileInProgress(staging.note);
  CloseIfOpen(staging.fd);
  staging.note = -1;
  staging.entries.clear();
  staging.by_folded.clear();
  staging.name.clear();
  platform::ForgetDirectoryListing();
}

// StageFileAt without noting a refusal.
int CreateStagedFile(StagingDirectory& staging, std::string_view dos_component,
                     const std::string& final_name) {
  if (staging.fd < 0 || staging.open_fd >= 0) return -1;
  // A directory at the final name takes no file: nothing would ever be put in place there.
  // StagedFinalName has just looked at the name it gave.
  bool directory = false;
  if (!staging.probed_name.empty() && staging.probed_name == final_name) {
    directory = staging.probed_directory;
  } else {
    struct stat standing;
    directory =
        ::fstatat(staging.parent_fd, final_name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(standing.st_mode);
  }
  staging.probed_name.clear();
  if (directory) return -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string temporary = TemporaryName();
    const int fd = ::openat(staging.fd, temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) {
      staging.open_fd = fd;
      staging.open_entry = {std::move(temporary), final_name};
      // The lead is known by its DOS name; whether this file is it, by its own.
      if (!staging.lead.empty() && platform::SameNameNoCase(dos_component, staging.lead)) {
        staging.open_entry.final_name = final_name;
        staging.open_is_lead = true;
      } else {
        staging.open_is_lead = false;
      }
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
      platform::HostNameAt(staging.parent_fd, dos_component, staging.probed_directory);
  return staging.probed_name;
}

int StageFileAt(StagingDirectory& staging, std::string_view dos_component,
                const std::string& final_name) {
  const int fd = CreateStagedFile(staging, dos_component, final_name);
  if (fd < 0 && staging.refused_name.empty()) staging.refused_name = final_name;
  return fd;
}

bool FinishStagedFile(StagingDirectory& staging) {
  if (staging.open_fd < 0) return false;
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
  const std::string folded = Folded(staging.open_entry.final_name);
  const auto it = staging.by_folded.find(folded);
  if (it == staging.by_folded.end()) {
    staging.by_folded.emplace(folded, staging.entries.size());
    staging.entries.push_back(std::move(staging.open_entry));
  } else {
    // A later file of the same name replaces the earlier one, as it would on disk.
    StagedEntry& earlier = staging.entries[it->second];
    ::unlinkat(staging.fd, earlier.temporary.c_str(), 0);
    earlier.temporary = std::move(staging.open_entry.temporary);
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
  for (const StagedEntry& entry : staging.entries) {
    struct stat info;
    if (::fstatat(parent, entry.final_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      commit.failed_name = entry.final_name;
      return commit;
    }
    // Only a file of the installing user's own hands its bits on: whoever else may write the
    // directory could otherwise have a file of theirs make the installed one writable by all.
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
      (void)::fchmodat(staging.fd, entry.temporary.c_str(), info.st_mode & kPermissionBits, 0);
    }
  }
  for (const StagedEntry& entry : staging.entries) {
    if (::renameat(staging.fd, entry.temporary.c_str(), parent, entry.final_name.c_str()) != 0) {
      RemoveStaging(staging);
      return commit;
    }
  }
  if (!staging.lead.empty() && !staging.lead_written) {
    const std::string lead = platform::HostNameAt(parent, staging.lead);
    struct stat info;
    if (::fstatat(parent, lead.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
      ::unlinkat(parent, lead.c_str(), 0);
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
