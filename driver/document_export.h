#pragma once
// The documentation export: after a documentation group has been unpacked while component 5 is
// on, its lead file (a scrambled documentation source) is written out as a plain .DOC file in
// DOCUMENT\ below the target directory, while the notice of section DoX is on screen. The
// conversion itself is control/document_file.h. A source that cannot be read closes the notice
// at once and is not reported. A .DOC file that cannot be created or written completely (a full
// disk) is not left behind, and the caller reports it like any other write failure (WrErr).

#include <cstdint>

#include "os/short_string.h"

namespace driver {

inline constexpr int32_t kExportBytesPerMs = 150;  // the notice stays size / 150 ms

// Returns false when the .DOC file could not be created or written completely.
bool ExportDocument(const os::ShortString& source_path);

}  // namespace driver
