#pragma once
// Documentation sources turned into plain .DOC files, without any screen: the part of the
// documentation export that both the installer (which shows its notice box around it) and
// `qpack bin extract` run.
//
// A documentation source is scrambled whole like the control file and holds CR LF lines. The
// first line is dropped. A line that holds "{" is a heading, read without its markup: EOF (any
// letter case) ends the document, X stands for an empty paragraph, a heading that starts with a
// digit is written whole and any other loses its first word; each heading is written followed
// by two CR LF pairs. Every other line is body text, written as two blanks, the line without
// its markup, and CR LF. Lines follow the control file's rules: at most 255 bytes per read,
// trailing TABs, blanks and semicolons removed.

#include <cstdint>
#include <string>

#include "os/short_string.h"

namespace control {

inline constexpr char kDocumentDirectory[] = "DOCUMENT\\";
inline constexpr char kDocumentExtension[] = ".DOC";

// target, "DOCUMENT\", the source's base name and ".DOC".
os::ShortString DocumentOutputName(const os::ShortString& target, const os::ShortString& source);

// The .DOC text for the descrambled bytes of a documentation source.
std::string DocumentText(const uint8_t* source, int32_t size);

// Loads the source whole and descrambles it; when that gives no bytes, returns -1 and writes
// nothing. Otherwise creates (or replaces) output, writes the .DOC text, gives it the source's
// last-write date and time and closes it; when output cannot be created nothing is written.
// Returns the source's size in bytes in both cases. Write errors are not detected.
int32_t WriteDocumentFile(const os::ShortString& source, const os::ShortString& output);

}  // namespace control
