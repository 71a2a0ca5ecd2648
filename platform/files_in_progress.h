#pragma once
// The files that must not outlive the run that writes them: a file being written under its
// temporary name, a group's archive file while it is unpacked, and a short alias of a host path
// (a link and the private directory holding it, os/short_alias.h). Every way out of the process
// removes the files noted here: the runtime's Halt (normal ends, failures, the abort question's
// Yes, fatal runtime errors) and the handlers of the signals that end the process.
//
// The record is plain fixed storage, so that a signal handler can read it: noting a file fills a
// slot's path before the slot is marked as used, and removing the files only calls unlink, and
// rmdir for a noted directory once every other file is gone (so a directory goes after the files
// noted in it, whichever slots they took).

#include <cstddef>
#include <string_view>

namespace platform {

// At most this many files are in progress at once (a group's archive file and the entry being
// written, or a .DOC file, beside the two aliases of a qpack command or the installer's target
// alias, each a link and its directory), with room to spare.
inline constexpr int kFilesInProgressSlots = 8;
// The longest host path that can be noted, its terminating NUL included.
inline constexpr std::size_t kFileInProgressPathBytes = 4096;

// Notes host_path (a path as the system takes it; an empty directory may be noted too). Returns a
// note (0 or more, never the same twice), or -1 when every slot is in use or the path is too long;
// the caller must then not create the file.
int NoteFileInProgress(std::string_view host_path);
// The noted file is done (kept under its name, or removed by the caller). A note whose file was
// already removed (and whose slot may hold another file by now), and -1, are ignored.
void ForgetFileInProgress(int note);
// Removes every noted file and forgets them all, the most recently noted first (so that a file
// noted by a path through a link noted before it is reached through that link), every noted
// directory after the files. Safe inside a signal handler.
void RemoveFilesInProgress();
// The number of files noted now.
int FilesInProgress();

}  // namespace platform
