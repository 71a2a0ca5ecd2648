#pragma once
// What an installation (either mode) notes in the target's install record (os/install_record.h)
// and in the run's log (driver/run_log.h) as the walk puts files and folders in place. The record
// is read when the walk first hands over the target's handle, so that the entries of earlier runs
// stay, and is written anew after every group put in place and every .DOC file exported: a run
// that ends at a later group leaves a record true to what is on disk.

#include <cstdint>
#include <string_view>
#include <vector>

#include "os/short_string.h"
#include "os/staging_directory.h"

namespace driver {

// The InstallHooks files_committed and folder_created of both modes (context unused).
void RecordFilesCommitted(void* context, int target_fd, std::string_view folder,
                          const std::vector<os::CommittedFile>& files);
void RecordFolderCreated(void* context, int target_fd, std::string_view path);
// The documentation of lead_name was written out below the target (DOCUMENT\NAME.DOC).
void RecordExportedDocument(int target_fd, const os::ShortString& lead_name);

struct RecordingResult {
  bool used = false;      // the target was reached and a record kept
  bool written = true;    // every write of the record succeeded
  bool replaced = false;  // the record found was damaged and was written anew
};

// Ends the run's recording (the record was written at every step already) and says how it went.
RecordingResult FinishRecording();

}  // namespace driver
