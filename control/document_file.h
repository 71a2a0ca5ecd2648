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

struct DocumentWrite {
  int32_t source_size = -1;  // the source's size in bytes; -1 when it gives no bytes
  bool written = false;      // output is complete under its name, with the source's stamp
};

// Loads the source whole and descrambles it; when that gives no bytes, nothing is written.
// Otherwise writes the .DOC text under a temporary name beside output, gives it the source's
// last-write date and time and puts it in place of output (os/staged_file.h: whatever stood
// there, a link included, is replaced, never written through). When it cannot be created or
// written completely (a full disk), nothing is put in place and the temporary file is removed.
DocumentWrite WriteDocumentFile(const os::ShortString& source, const os::ShortString& output);

}  // namespace control
