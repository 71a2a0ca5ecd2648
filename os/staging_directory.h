#pragma once
// A group of files put in place as a whole. The files are written into a private staging
// directory made in the directory they go to (".qv-" and random letters, mode 0700, always a
// fresh one), each under a temporary name of its own there, created with O_CREAT | O_EXCL |
// O_NOFOLLOW. Nothing under a real name changes while they are written. CommitStaging then
// renames every complete file over its final name (replacing whatever file stands there; a link
// there is replaced, never followed) and removes the staging directory; DiscardStaging removes
// the staging directory with everything in it, and the directory the files were meant for is as
// it was.
//
// Everything works relative to directory handles: the staging directory is made, filled, read
// and removed through its own handle and its parent's, never by a path looked up afresh. While
// it exists it is noted as in progress by those handles (platform/files_in_progress.h), so
// every way out of the process removes it, whatever happened to the names above it.
//
// Final names are found without regard to ASCII letter case, as everywhere: a file staged for
// "readme.txt" replaces an existing "README.TXT", and of two staged files whose names differ
// only in case the later replaces the earlier. A file that replaces an existing regular file of
// the installing user's takes over that file's permission bits (never set-user-ID, set-group-ID
// or sticky); any other file gets 0666 less the umask. A file of a Unix entry is the exception:
// it has its own mode less the umask, whatever it replaces, and it may lie in folders below the
// parent (StageUnixFile), made as needed and reached without following a link.
//
// One file of the group can be named as its lead (the documentation source of a documentation
// group): its handle stays open, so that what was written can be read again after the commit
// from the very file written, never through a name someone else could have changed meanwhile.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/sha256.h"

namespace os {

struct StagedEntry {
  std::string temporary;   // its name in the staging directory
  std::string final_name;  // its name in the parent directory, as the system takes it
  int folder = -1;         // the folder (StagingDirectory::folders) it goes to; -1: the parent
  bool own_mode = false;   // it carries its own mode, which stays when it replaces a file
  // What the install record keeps of it, when every byte of it went through WriteStagedFile:
  // then the commit need not read it back. Otherwise the commit reads it.
  bool described = false;
  uint64_t size = 0;
  uint32_t mode = 0;  // permission bits
  Sha256Digest digest{};
};

// A folder below the parent that files of Unix entries go to, opened (or made) without
// following a link on the way.
struct StagedFolder {
  std::string path;   // its path below the parent, parts separated by "/"
  int fd = -1;        // its handle, open while staging
  int parent = -1;    // the folder it lies in; -1: the parent directory
  std::string name;   // its name there
  bool made = false;  // this staging made it
};

struct StagingDirectory {
  int parent_fd = -1;  // the directory the files go to; the caller's, open while staging
  int fd = -1;         // the staging directory's own handle; -1 when none is open
  std::string name;    // its name in the parent
  int note = -1;       // its record among the files in progress
  std::vector<StagedEntry> entries;                        // complete, in the order written
  std::unordered_map<std::string, std::size_t> by_folded;  // entry index by folded final name
  std::string lead;                                        // the lead's DOS name; empty for none
  bool lead_written = false;  // a complete file of the group is the lead
  int lead_fd = -1;           // the lead file's handle (read-write), once written
  // The file being written: its temporary name and where it goes.
  int open_fd = -1;
  StagedEntry open_entry;
  bool open_is_lead = false;
  Sha256 open_digest;  // of the bytes written through WriteStagedFile
  // What StagedFinalName last found on disk: a file staged next under that name need not look
  // again whether a directory stands there (the commit looks once more before anything moves).
  std::string probed_name;
  bool probed_directory = false;
  std::string dropped_name;  // the final name of the file last given up, for a failure's report
  std::string refused_name;  // the final name of the first file that could not be staged
  // The folders opened for files of Unix entries, each after the one it lies in. Those the
  // staging made are removed again when it ends while they are empty (a group that failed).
  std::vector<StagedFolder> folders;
};

// Makes a fresh staging directory in the directory open as parent_fd (which must stay open until
// the staging is committed or discarded). lead: the DOS name of the group's lead file, or empty.
// False when none can be made or noted (nothing is left then).
bool OpenStaging(int parent_fd, std::string_view lead, StagingDirectory& staging);

// The name, as the system takes it, that a file for dos_component gets in the parent: the final
// name of a file staged already whose name matches it without regard to case, else the name
// that platform::ListedHostNameAt finds (the name platform::HostNameAt would find).
std::string StagedFinalName(StagingDirectory& staging, std::string_view dos_component);

// Creates the temporary file for a file that goes to final_name (from StagedFinalName). Returns
// its handle (read-write; owned by the staging until FinishStagedFile or DropStagedFile), or -1
// (also when a directory stands at final_name; the first such name is kept as refused_name). One
// file is written at a time.
int StageFileAt(StagingDirectory& staging, std::string_view dos_component,
                const std::string& final_name);
// Creates the temporary file for a file of a Unix entry, whose path parts (as the system takes
// them, bytes as they are; the last is the file's name) lead from the parent down: every folder
// on the way is opened, or made when nothing stands at its name, never through a link. mode: its
// permission bits (at most 0777; the umask takes off what the user withholds), which it keeps
// when it replaces a file. Returns its handle, or -1 when it cannot be created, also when a
// link or anything but a directory stands at a folder's name on the way (refused_name is then
// the path up to it, when it is the first refusal).
int StageUnixFile(StagingDirectory& staging, const std::vector<std::string>& parts, uint32_t mode);
// Writes count bytes to the file being written and adds them to its digest. Returns what
// os::FileWrite returns: count, fewer when the system took fewer (a full disk), -1 on an error.
// A file written only this way is described to the install record from the bytes written; one
// written otherwise too (through its handle) is read back at the commit.
int32_t WriteStagedFile(StagingDirectory& staging, const uint8_t* bytes, int32_t count);
// The file being written is complete: its handle is closed (a lead file's is kept open as the
// staging's lead_fd). Returns false when the close failed; the file is dropped then.
bool FinishStagedFile(StagingDirectory& staging);
// The file being written is given up: closed and removed. Nothing when none is being written.
void DropStagedFile(StagingDirectory& staging);

// A file put in place, as it was when it took its final name: for the install record.
struct CommittedFile {
  std::string name;  // its path below the parent as the system takes it: folders, "/", final name
  uint64_t size = 0;
  uint32_t mode = 0;  // permission bits
  Sha256Digest digest{};
};

struct StagingCommit {
  bool done = false;
  // Every file put in place, in the order put (when a rename failed midway: those before it).
  std::vector<CommittedFile> files;
  // The folders of Unix entries that this staging made, parents before the folders in them, by
  // their paths below the parent ("bin", "share/doc"); filled when done.
  std::vector<std::string> folders_made;
  // When not done: the final name that could not be put in place (a directory stands there), as
  // the system takes it; the caller then discards the staging, and nothing was changed. Empty when
  // a rename failed midway (the files before it are in place).
  std::string failed_name;
};

// Puts every complete file in place, in the order written; then deletes the old lead file when
// the group did not replace it itself (the lead named at OpenStaging); then removes the staging
// directory. lead_fd stays open for the caller (who closes it). Each file's size and SHA-256
// are those of the bytes written through WriteStagedFile when the file, looked at through its
// own handle before it was closed, holds that many bytes and nothing else wrote it; else they are
// read from the staged file itself, through the private staging directory (mode 0700: only the
// installing user could have changed it meanwhile), just before it is renamed. Its mode is the
// one it has then.
StagingCommit CommitStaging(StagingDirectory& staging);
// Removes the staging directory with everything in it, and closes lead_fd. Nothing when none is
// open.
void DiscardStaging(StagingDirectory& staging);

}  // namespace os
