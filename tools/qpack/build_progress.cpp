/*
 * Throttles a one-line progress display on stderr. StartProgress decides once whether anything is
 * shown. UpdateProgress redraws the line in place, no sooner than a second after the start and no
 * more than every 200 ms, and EndProgress erases it.
 */
#include "tools/qpack/build_progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietStart = std::chrono::seconds(1);        // short builds show nothing
constexpr auto kShowEvery = std::chrono::milliseconds(200);  // redraw at most this often
constexpr double kMegabyte = 1e6;

}  // namespace

BuildProgress StartProgress(std::ostream& err, uint64_t total) {
  BuildProgress p;
  // The test is on file descriptor 2 itself, not on the stream passed in. When it is not a
  // terminal, err stays null and the other calls do nothing.
  if (::isatty(STDERR_FILENO) == 1) p.err = &err;
  p.total = total;
  p.started = Clock::now();
  p.last_shown = p.started;
  return p;
}

std::string ProgressLine(uint64_t done, uint64_t total, double seconds) {
  char line[96];
  // A megabyte here is 1,000,000 bytes: 12,000,000 bytes after 2 seconds shows 12.0 MB at 6.0
  // MB/s. Zero seconds gives a rate of 0.
  const double rate = seconds > 0 ? static_cast<double>(done) / kMegabyte / seconds : 0.0;
  std::snprintf(line, sizeof line, "%.1f of %.1f MB, %.1f MB/s",
                static_cast<double>(done) / kMegabyte, static_cast<double>(total) / kMegabyte,
                rate);
  return QpackMessageLine("", "", line);
}

void UpdateProgress(BuildProgress& p, uint64_t done) {
  if (p.err == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - p.started < kQuietStart || now - p.last_shown < kShowEvery) return;
  p.last_shown = now;
  const double seconds = std::chrono::duration<double>(now - p.started).count();
  *p.err << "\r" << ProgressLine(done, p.total, seconds) << "\x1b[K" << std::flush;
  p.shown = true;
}

void EndProgress(BuildProgress& p) {
  // The carriage return and the erase-to-end-of-line sequence leave the cursor at the start of an
  // empty line.
  if (p.err != nullptr && p.shown) *p.err << "\r\x1b[K" << std::flush;
  p.shown = false;
}

}  // namespace tools
