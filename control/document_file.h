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

// The .DOC text for the descrambled bytes of a documentation source, all in memory: for sources
// at hand (tests, tools). The installer converts with ConvertDocument, whose output is the same.
std::string DocumentText(const uint8_t* source, int32_t size);

struct DocumentConversion {
  int64_t source_size = -1;  // the source's size in bytes; -1 when it gives no bytes
  bool written = false;      // the whole .DOC text went to the output
};

// Reads the scrambled documentation source through source_fd with pread from offset 0 (the
// handle's position is neither used nor moved), descrambles it as it goes and writes the
// .DOC text to output_fd in bounded pieces. source_size -1 when the source gives no bytes.
//
// Memory stays the same whatever the source's size: one buffer of a piece and a line's look
// ahead for the source, one of a piece and a line for the text. A source of any size is read,
// also one beyond 2 GiB. When the output takes less than it was given (a full disk), writing
// stops and written is false; nothing is closed, stamped or removed, that is the caller's.
DocumentConversion ConvertDocument(int source_fd, int output_fd);

// The bytes read from the source at a time and the text gathered before it is written.
inline constexpr int32_t kDocumentPieceBytes = 1 << 20;

// ConvertDocument with pieces of piece_bytes (1 or more) instead: tests shrink them so that
// lines and their line ends fall across the edges of reads and writes.
DocumentConversion ConvertDocumentInPieces(int source_fd, int output_fd, int32_t piece_bytes);

}  // namespace control
