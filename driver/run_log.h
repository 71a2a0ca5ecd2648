#pragma once
// The log of a run (`--log FILE`, in every mode): one line per decision (the components chosen,
// each group installed, skipped or failed and why, the result) and one per file or folder put in
// place, so that a failed installation can be reported. Each line is written with its own write
// as the run goes, so that whatever ends the run leaves what had happened. FILE is replaced, not
// appended to. The log never touches the terminal: in the full-screen run nothing of it shows.
// Names in it are shown as os/shown_text.h shows untrusted names.

#include <string>
#include <string_view>

namespace driver {

// Opens (creates or empties) the log at the host path; false when it cannot be had.
bool OpenRunLog(const std::string& path);
// Writes one line (a line feed is added). Nothing when no log is open.
void LogLine(std::string_view line);
bool RunLogOpen();
void CloseRunLog();

}  // namespace driver
