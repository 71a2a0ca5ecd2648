/*
 * Keeps one process-wide Recording: its own handle on the target directory, the install record
 * read through it, and the outcome flags. The first hook call that brings a valid target handle
 * starts it (Started), which reads the record standing there. RecordFilesCommitted and
 * RecordExportedDocument add entries and rewrite the record at once, while RecordFolderCreated
 * adds a folder without writing. FinishRecording writes once more, closes the handle and resets
 * the state, so it must end each run before the next one starts.
 */
#include "driver/install_recording.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

#include <string>

#include "control/document_file.h"
#include "driver/run_log.h"
#include "os/directory_walk.h"
#include "os/file_digest.h"
#include "os/install_record.h"
#include "os/shown_text.h"
#include "platform/dos_path.h"

namespace driver {
namespace {

struct Recording {
  int target_fd = -1;  // a handle of the target of our own, open while the run records
  os::InstallRecord record;
  RecordingResult result;
};

Recording& State() {
  static Recording recording;
  return recording;
}

std::string ShownPath(std::string_view path) {
  return os::ShownText(path, os::TextCode::kUtf8);
}

// Starts the recording on the first target handle handed over: reads the record standing there.
Recording& Started(int target_fd) {
  Recording& recording = State();
  // Only the first valid handle starts a recording; later handles are ignored until
  // FinishRecording resets the state, and a negative handle leaves it unstarted.
  if (recording.target_fd >= 0 || target_fd < 0) return recording;
  recording.target_fd = ::fcntl(target_fd, F_DUPFD_CLOEXEC, 0);
  // When the duplicate fails, used stays false and the next call tries again.
  if (recording.target_fd < 0) return recording;
  recording.result.used = true;
  const os::RecordRead read = os::ReadInstallRecordAt(recording.target_fd);
  switch (read.state) {
    case os::RecordReadState::kRead:
      recording.record = read.record;
      LogLine("record: " + std::string(os::kInstallRecordName) +
              " of an earlier installation read (" + std::to_string(read.record.files.size()) +
              " files, " + std::to_string(read.record.folders.size()) + " folders)");
      break;
    case os::RecordReadState::kMissing:
      LogLine("record: none yet; " + std::string(os::kInstallRecordName) + " is made");
      break;
    // Any other read state leaves the record empty and sets replaced, so the next Write puts a new
    // record over the damaged one.
    default:
      recording.result.replaced = true;
      LogLine("record: the " + std::string(os::kInstallRecordName) +
              " standing there cannot be read (line " + std::to_string(read.line) +
              "); it is written anew");
      break;
  }
  return recording;
}

void Write(Recording& recording) {
  if (recording.target_fd < 0) return;
  if (!os::WriteInstallRecordAt(recording.target_fd, recording.record)) {
    // Only the first failed write is logged: written is false after it, so later failures stay
    // silent.
    if (recording.result.written) LogLine("record: cannot be written");
    recording.result.written = false;
  }
}

// Logs a file put in place.
void LogFile(const os::RecordedFile& file) {
  if (!RunLogOpen()) return;
  LogLine("file " + ShownPath(file.path) + ": put in place, " + std::to_string(file.size) +
          " bytes, mode " +
          [&] {
            char mode[8];
            // The mode is written as four octal digits, for example 0755 as "0755" and 0644 as
            // "0644".
            std::snprintf(mode, sizeof mode, "%04o", file.mode);
            return std::string(mode);
          }() +
          ", sha256 " + os::Sha256Text(file.digest));
}

void Note(Recording& recording, os::RecordedFile file) {
  LogFile(file);
  os::RecordFile(recording.record, std::move(file));
}

}  // namespace

void RecordFilesCommitted(void* /*context*/, int target_fd, std::string_view folder,
                          const std::vector<os::CommittedFile>& files) {
  Recording& recording = Started(target_fd);
  std::vector<os::RecordedFile> recorded;
  recorded.reserve(files.size());
  for (const os::CommittedFile& committed : files) {
    os::RecordedFile file;
    file.path = std::string(folder) + committed.name;
    file.size = committed.size;
    file.mode = committed.mode;
    file.digest = committed.digest;
    LogFile(file);
    recorded.push_back(std::move(file));
  }
  // All files of one group go in with one call, and the record is then written, so the record on
  // disk matches every finished group.
  os::RecordFiles(recording.record, std::move(recorded));
  Write(recording);
}

void RecordFolderCreated(void* /*context*/, int target_fd, std::string_view path) {
  Recording& recording = Started(target_fd);
  LogLine("folder " + ShownPath(path) + ": made");
  os::RecordFolder(recording.record, path);
}

void RecordExportedDocument(int target_fd, const os::ShortString& lead_name) {
  Recording& recording = Started(target_fd);
  if (recording.target_fd < 0) return;
  // Found as the export found it: each part without regard to case, never through a link.
  const std::string name(control::DocumentOutputName({}, lead_name).view());
  std::string path;
  int dir_fd = recording.target_fd;
  std::size_t start = 0;
  bool reached = true;
  // Opens each backslash-separated directory part below the previous one and closes the previous
  // one unless it is the recording's own handle. path collects the host names, each followed by
  // "/". For "DOCUMENT\NAME.DOC" one part is opened and start is left at "NAME.DOC". A part that
  // cannot be opened sets reached to false, and then nothing is recorded.
  while (reached) {
    const std::size_t separator = name.find('\\', start);
    if (separator == std::string::npos) break;
    os::SubDirectory sub = os::OpenSubDirectory(
        dir_fd, std::string_view(name).substr(start, separator - start), false);
    if (dir_fd != recording.target_fd) ::close(dir_fd);
    reached = sub.state == os::SubDirectoryState::kOpened;
    dir_fd = sub.fd;
    path += sub.host_name + "/";
    start = separator + 1;
  }
  if (reached) {
    const std::string host = platform::HostNameAt(dir_fd, std::string_view(name).substr(start));
    os::FileDigest read;
    // Only a file whose digest could be read is recorded; otherwise the exported document is left
    // out without a log line.
    if (os::DigestFileAt(dir_fd, host, read) == os::DigestState::kRead) {
      os::RecordedFile file;
      file.path = path + host;
      file.size = read.size;
      file.mode = read.mode;
      file.digest = read.digest;
      Note(recording, std::move(file));
      Write(recording);
    }
  }
  // This closes the last directory opened. When the name has no separator, dir_fd is the
  // recording's own handle and stays open.
  if (dir_fd >= 0 && dir_fd != recording.target_fd) ::close(dir_fd);
}

RecordingResult FinishRecording() {
  Recording& recording = State();
  // Folders made by a run that put no file in place are recorded too.
  Write(recording);
  const RecordingResult result = recording.result;
  // Resetting to a default Recording does not close the handle, so it is closed first; the reset
  // lets a later run in the same process start afresh.
  if (recording.target_fd >= 0) ::close(recording.target_fd);
  recording = Recording{};
  return result;
}

}  // namespace driver
