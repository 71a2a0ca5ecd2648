#pragma once
// Where a documentation group's .DOC file is written: DOCUMENT\<base name>.DOC below the target
// directory, reached from the target's handle (never through a link at DOCUMENT's name, and
// never made here: without DOCUMENT\ there is no .DOC file), written into a staging directory
// and renamed into place whole (os/staging_directory.h). The source is read from the handle the
// installation itself wrote it through, never looked up again by name, so nobody who may change
// names in DOCUMENT\ can have another file's contents exported in its place. The .DOC file takes
// the source's last-write date and time, from the same handle.

#include "control/document_file.h"
#include "os/short_string.h"

namespace control {

// Converts the source open as source_fd (-1: the group held none: nothing is written, and the
// result's source size is -1) whose name is source_name into target_fd's DOCUMENT\ directory.
DocumentConversion ExportDocumentAt(int target_fd, int source_fd,
                                    const os::ShortString& source_name);

}  // namespace control
