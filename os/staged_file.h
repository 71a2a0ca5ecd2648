#pragma once
// Files written so that nobody else's file is written through them and nothing cut short is
// ever left under a real name.
//
// StageFile creates a fresh file under a temporary name in the directory of the final name,
// with O_CREAT | O_EXCL | O_NOFOLLOW: whatever was placed at that temporary name (a symbolic
// link included) makes the creation fail instead of being followed, and a new name is tried.
// The caller writes through the handle and stamps it; CommitStagedFile then renames it over the
// final name, which replaces whatever stands there (a symbolic link is replaced, never
// followed), and DiscardStagedFile removes it. While a file is staged it is noted as in
// progress (platform/files_in_progress.h): every way out of the process removes it.
//
// The same record keeps other files that must not outlive the run (NoteInProgress), such as a
// group's archive file while it is unpacked.

#include <cstdint>
#include <string>

#include "os/file_services.h"
#include "os/short_string.h"

namespace os {

struct StagedFile {
  FileHandle handle = -1;  // open for reading and writing while staged; -1 once closed
  int32_t note = -1;       // its record among the files in progress; -1 when nothing is staged
  std::string temporary;   // host path of the file as it is written
  std::string final_path;  // host path it is renamed to
};

// Creates the temporary file for name (a DOS-style name, as FileCreate takes it). Returns its
// handle, also kept in file.handle, or -1 when the directory takes no new file.
FileHandle StageFile(const ShortString& name, StagedFile& file);
// Closes the handle when it is still open (the caller may have closed it itself, to see a
// close error) and renames the file over its final name. Returns 0, or -1 when it cannot be put
// there (the temporary file is removed then). Nothing is staged afterwards.
int32_t CommitStagedFile(StagedFile& file);
// Closes the handle when it is still open and removes the temporary file. Nothing when nothing
// is staged.
void DiscardStagedFile(StagedFile& file);
// True while a file is staged (neither committed nor discarded).
inline bool IsStaged(const StagedFile& file) {
  return file.note >= 0;
}

// Notes the file at name as one that every way out of the process removes, until
// ForgetInProgress. Returns the note, or -1 when it cannot be noted.
int32_t NoteInProgress(const ShortString& name);
// -1 is ignored.
void ForgetInProgress(int32_t note);

// True when both names reach one and the same existing file. A symbolic link in the last
// component is looked at itself, not followed: writing that name would replace the link.
bool SameFile(const ShortString& a, const ShortString& b);

}  // namespace os
