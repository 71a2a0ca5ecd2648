#pragma once
// The files that must not outlive the run that writes them: a file being written under its
// temporary name, and a group's private staging directory with everything in it
// (os/staging_directory.h). Every way out of the process removes the files noted here: the
// runtime's Halt (normal ends, failures, the abort question's Yes, fatal runtime errors) and the
// handlers of the signals that end the process.
//
// The record is plain fixed storage, so that a signal handler can read it: noting fills a slot
// before the slot is marked as used, and removing only calls unlink, rmdir, getdents64 and
// unlinkat. A staging directory is held by handles, not by path: the handle of the directory it
// lies in, its name there and its own handle, so that its removal reaches it whatever happened
// to the names above it, and whatever order the slots are removed in (its files need no slots:
// they are found by reading the directory itself). A noted path that is a directory goes once
// every other noted file is gone.

#include <cstddef>
#include <string_view>

namespace platform {

// At most this many files and staging directories are in progress at once (a group's staging
// directory, a .DOC file's, and files a qpack command stages by path), with room to spare.
inline constexpr int kFilesInProgressSlots = 8;
// The longest host path that can be noted, its terminating NUL included.
inline constexpr std::size_t kFileInProgressPathBytes = 4096;

// Notes host_path (a path as the system takes it; an empty directory may be noted too). Returns a
// note (0 or more, never the same twice), or -1 when every slot is in use or the path is too long;
// the caller must then not create the file.
int NoteFileInProgress(std::string_view host_path);
// Notes the staging directory name in the directory open as parent_fd, before it is made; its
// own handle follows with SetStagingHandle once it is open. Both handles must stay open until
// the note is forgotten. Returns a note, or -1 (the caller must then not make the directory).
int NoteStagingInProgress(int parent_fd, std::string_view name);
// The staging directory of note is open as fd: its removal empties it through fd.
void SetStagingHandle(int note, int fd);
// The noted file is done (kept under its name, or removed by the caller). A note whose file was
// already removed (and whose slot may hold another file by now), and -1, are ignored.
void ForgetFileInProgress(int note);
// Removes every noted file and staging directory (a staging directory with everything in it) and
// forgets them all, the most recently noted first (so that a file noted by a path through a link
// noted before it is reached through that link), every noted directory after the files. Safe
// inside a signal handler.
void RemoveFilesInProgress();
// Empties the directory open as fd (its entries that are no directories) with the system's own
// calls, as a signal handler may. Safe inside a signal handler.
void EmptyDirectoryAt(int fd);
// The number of files noted now.
int FilesInProgress();

}  // namespace platform
