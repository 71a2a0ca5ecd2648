#pragma once
// The signals that end a run without the terminal (an unattended installation). SIGINT,
// SIGTERM, SIGHUP and SIGQUIT first remove the files in progress (platform/files_in_progress.h),
// then end the process as the signal's default action does, so that a script or container sees
// the usual "killed by signal" status and no file cut short is left behind. A signal that was
// ignored when the handlers were installed stays ignored (nohup keeps working). The full-screen
// installer has its own handlers, which also give the terminal back.

namespace platform {

void RemoveFilesOnEndingSignals();

}  // namespace platform
