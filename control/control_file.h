#pragma once
// The control file: the scrambled text file beside the executable (its name with the extension
// ".HLP") that holds every screen's numbers and texts. It is loaded whole, descrambled in place
// and accepted only when its first line reads "2.11-00-INST"; from then on it stays in memory,
// unchanged, and every section search and line read works on it by offset.
//
// Lines end in CR LF; a lone CR or a lone LF also ends a line. A line read into a short string
// holds at most 255 bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "os/short_string.h"

namespace control {

inline constexpr std::string_view kControlVersion = "2.11-00-INST";
inline constexpr int32_t kMaxLineLength = 255;
static_assert(kMaxLineLength == os::kShortStringCapacity, "a line fills at most a short string");

// The loaded control file: all descrambled bytes and their number.
struct ControlFile {
  uint8_t* data = nullptr;  // a block from os::MemAlloc, held until the process ends
  int32_t size = 0;
};

// Called by FindSection with the name of a section that is not in the file. The user interface
// sets one that shows "Controlfile is corrupt" and ends the run; it does not return there.
using MissingSectionHandler = void (*)(const os::ShortString& name);

// The control subsystem's process-wide state, one struct so that tests can load many files.
struct ControlContext {
  ControlFile file;
  MissingSectionHandler missing_section;  // null means ReportMissingSectionAndHalt
};
ControlContext& Control();

// The handler in place until a higher layer sets its own: one line on standard error, then the
// run ends with exit code 0, as after the box.
void ReportMissingSectionAndHalt(const os::ShortString& name);

enum class ControlLoadResult {
  kLoaded,        // Control().file holds the descrambled file
  kCannotRead,    // missing, unreadable or empty: "Can't read helpfile."
  kWrongVersion,  // the first line is not the version line: "Illegal version of helpfile."
};

// Loads name whole into a block from os::MemAlloc and descrambles it from a freshly seeded
// keystream. Returns its size; a file that is missing, unreadable or empty gives -1 and no block.
int32_t LoadScrambledFile(const os::ShortString& name, uint8_t*& block);

// LoadScrambledFile for a file named by a host path (os::LoadWholeHostFile): the companion files
// beside the executable.
int32_t LoadScrambledHostFile(const std::string& host_path, uint8_t*& block);

// Loads the file at host_path (the executable's companion, os::LoadWholeHostFile) whole,
// descrambles it from a freshly seeded keystream and checks its first line. On success the file
// replaces the one loaded before (whose block is given back); on failure Control().file is left
// empty.
ControlLoadResult LoadControlFile(const std::string& host_path);

// LoadScrambledHostFile and LoadControlFile for length bytes at offset of the file at host_path:
// the companions inside a one-file installer (archive/one_file_layout.h).
int32_t LoadScrambledHostPart(const std::string& host_path, int64_t offset, int32_t length,
                              uint8_t*& block);
ControlLoadResult LoadControlFilePart(const std::string& host_path, int64_t offset, int32_t length);

// Makes block (from os::MemAlloc, size bytes, already descrambled) the control file, giving back
// the previous one. For tests and tools that have the bytes at hand.
void AdoptControlFile(uint8_t* block, int32_t size);

// Length of the line at position, looking at no more than count bytes: the offset of the first
// CR among them; with none, of the first LF; with neither, count.
int32_t LineLength(const uint8_t* position, int32_t count);

// 0, 1 or 2: the line-end bytes right behind a line of line_length bytes (a CR, an LF, or CR LF),
// looking only inside the count bytes from position.
int32_t LineEndLength(const uint8_t* position, int32_t line_length, int32_t count);

// The line at position, where remaining is the number of bytes from position to the end of the
// buffer: at most 255 bytes of it. remaining goes down by the bytes taken and their line end (a
// longer line leaves its rest, without line end, for the next call); the caller advances its
// position by the decrease.
os::ShortString ReadBufferLine(const uint8_t* position, int32_t& remaining);

// The line of buffer that starts at offset, read looking at no more than 255 bytes and never
// past size; offset moves past the line and its line end, also where that line end lies across
// or right behind the 255 bytes. Trailing TAB, blank and ";" bytes are removed. An offset at or
// past the end gives the empty line and stays.
os::ShortString ReadTextLine(const uint8_t* buffer, int32_t size, int32_t& offset);

// ReadTextLine over the control file.
os::ShortString ReadControlLine(int32_t& offset);

// The line without the bytes os::IsStrippedMarkup names: "{", "}", "~", 0x7F and 0xED.
os::ShortString StripMarkup(const os::ShortString& line);

}  // namespace control
