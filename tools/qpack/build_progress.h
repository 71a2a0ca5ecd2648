#pragma once
// Progress of a long build on the terminal: `qpack: 12.5 of 40.0 MB, 18.3 MB/s` on one line of
// stderr, rewritten in place at most a few times a second, and cleared at the end. Nothing is
// printed when stderr is not a terminal, nor for builds that end within the first second.

#include <chrono>
#include <cstdint>
#include <ostream>

namespace tools {

struct BuildProgress {
  std::ostream* err = nullptr;  // null: nothing is shown
  uint64_t total = 0;           // bytes to read in all
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point last_shown;
  bool shown = false;
};

// Starts showing progress on err when stderr is a terminal.
BuildProgress StartProgress(std::ostream& err, uint64_t total);

// Tells the bytes read so far; shows them when it is time.
void UpdateProgress(BuildProgress& progress, uint64_t done);

// Clears the progress line if one was shown.
void EndProgress(BuildProgress& progress);

// The line itself, for done of total bytes after seconds.
std::string ProgressLine(uint64_t done, uint64_t total, double seconds);

}  // namespace tools
