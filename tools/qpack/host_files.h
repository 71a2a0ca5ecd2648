#pragma once
// Whole-file reads, writes and scrambling for qpack's commands, with the one-line messages they
// print. Paths are host paths as typed on the command line (no DOS-name mapping).

#include <ostream>
#include <string>

namespace tools {

// What every message about a file that cannot be read or written says after the file's name:
// "cannot read: No such file or directory".
std::string CannotText(const char* verb, int error);

// What a message says of a file larger than the installer can load (2 GiB).
inline constexpr char kTooLargeText[] = "larger than the installer can load";

// Reads path whole into bytes. Returns 0, or the system's error number when it cannot (EISDIR
// for a directory).
int ReadHostFile(const std::string& path, std::string& bytes);

// Reads path whole into bytes. On failure prints `qpack: CONTEXT: 'PATH': cannot read: REASON`
// to err and returns false.
bool ReadWholeHostFile(const std::string& path, std::string& bytes, const char* context,
                       std::ostream& err);

// Scrambles (or descrambles) bytes in place: one keystream run from the first byte. Bytes the
// installer could not load (more than 2 GiB) are refused with `qpack: CONTEXT: 'PATH': larger
// than the installer can load`; path names the file they came from.
bool ScrambleHostBytes(std::string& bytes, const std::string& path, const char* context,
                       std::ostream& err);

// Writes bytes to path through a temporary file beside it, renamed over path only when every
// byte is on disk, so that a failed write never leaves a cut file (and path may be the input).
// On failure prints `qpack: CONTEXT: 'PATH': cannot write: REASON` and returns false.
bool WriteWholeHostFile(const std::string& path, const std::string& bytes, const char* context,
                        std::ostream& err);

}  // namespace tools
