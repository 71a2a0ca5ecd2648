#pragma once
// Whole-file reads, writes and scrambling for qpack's commands, with the one-line messages they
// print. Paths are host paths as typed on the command line (no DOS-name mapping).

#include <ostream>
#include <string>

namespace tools {

// Reads path whole into bytes. Returns 0, or the system's error number when it cannot (EISDIR
// for a directory).
int ReadHostFile(const std::string& path, std::string& bytes);

// Reads path whole into bytes. On failure prints "qpack: CONTEXT: cannot read 'PATH': REASON"
// to err and returns false.
bool ReadWholeHostFile(const std::string& path, std::string& bytes, const char* context,
                       std::ostream& err);

// Scrambles (or descrambles) bytes in place: one keystream run from the first byte. Bytes the
// installer could not load (more than 2 GiB) are refused with "qpack: CONTEXT: 'PATH' is larger
// than the installer can load"; path names the file they came from.
bool ScrambleHostBytes(std::string& bytes, const std::string& path, const char* context,
                       std::ostream& err);

// Writes bytes to path through a temporary file beside it, renamed over path only when every
// byte is on disk, so that a failed write never leaves a cut file (and path may be the input).
// On failure prints "qpack: CONTEXT: cannot write 'PATH': REASON" and returns false.
bool WriteWholeHostFile(const std::string& path, const std::string& bytes, const char* context,
                        std::ostream& err);

}  // namespace tools
