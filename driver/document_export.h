#pragma once
// The documentation export: after a documentation group has been unpacked while component 5 is
// on, its lead file (a scrambled documentation source) is written out as a plain .DOC file in
// DOCUMENT\ below the target directory, while the notice of section DoX is on screen. The
// source is the file this run wrote, read through the run's own handle; the conversion and
// where it is written are control/document_output.h. A source that cannot be read closes the
// notice at once and is not reported. A .DOC file that cannot be created or written completely (a
// full disk) is not left behind, and the caller reports it like any other write failure (WrErr).

#include <cstdint>

#include "archive/package_install.h"

namespace driver {

inline constexpr int32_t kExportBytesPerMs = 150;  // the notice stays size / 150 ms
// ... but never longer than this: the pause shows that something is written, and a source of
// hundreds of mebibytes would otherwise hold the installation for hours after its .DOC is done.
inline constexpr uint32_t kLongestExportPauseMs = 5000;

// Returns false when the .DOC file could not be created or written completely.
bool ExportDocument(const archive::DocumentLead& lead);

}  // namespace driver
