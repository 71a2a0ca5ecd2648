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

struct DocumentConversion {
  int64_t source_size = -1;  // the source's size in bytes; -1 when it gives no bytes
  bool written = false;      // the whole .DOC text was written to the output
};

// Reads the scrambled documentation source open as source_fd (from offset 0, whatever its
// position), descrambles it and writes its .DOC text to output_fd. The source gives no bytes
// (source_size -1) when it cannot be read; written is false when the output took fewer bytes.
DocumentConversion ConvertDocument(int source_fd, int output_fd);

}  // namespace control
