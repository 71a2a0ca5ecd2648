#pragma once
// How a run of the install sequence, which ends its own process, hands its screens back: each
// kept screen, and each note on a run that went another way than planned, is written at once as
// one record into a pipe, which the preview reads to its end.

#include <string>
#include <vector>

#include "tools/preview/preview_screen.h"

namespace tools::preview {

struct PipeRecords {
  std::vector<PreviewScreen> screens;
  std::vector<std::string> notes;
};

// Write one record to the file descriptor fd; false when the pipe does not take it whole.
bool SendScreen(int fd, const PreviewScreen& screen);
bool SendNote(int fd, const std::string& note);

// Reads records from fd up to its end. A record cut short ends the reading.
PipeRecords ReceiveRecords(int fd);

}  // namespace tools::preview
