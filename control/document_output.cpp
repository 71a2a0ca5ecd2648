/*
 * Writes one documentation source's .DOC file into the target's existing DOCUMENT directory. The
 * size comes from fstat of the source handle, and the text goes to a file staged inside DOCUMENT.
 * Only a fully written conversion is stamped, finished and committed. Once staging is opened it is
 * discarded on every path, and the DOCUMENT handle is closed before returning.
 */
#include "control/document_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include "os/directory_walk.h"
#include "os/staging_directory.h"
#include "os/text_utils.h"

namespace control {
namespace {

// kDocumentDirectory without its separator.
constexpr std::string_view kDocumentDirectoryName = "DOCUMENT";

// Gives output the last-write time of source.
void TakeStamp(int source_fd, int output_fd) {
  struct stat info;
  if (::fstat(source_fd, &info) != 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // last access stays as it is
  // Only the modification time is copied, as a whole timespec, so its nanoseconds carry over.
  times[1] = info.st_mtim;
  (void)::futimens(output_fd, times);
}

}  // namespace

DocumentConversion ExportDocumentAt(int target_fd, int source_fd,
                                    const os::ShortString& source_name) {
  DocumentConversion result;
  struct stat source;
  if (source_fd < 0 || ::fstat(source_fd, &source) != 0) return result;
  // What the pause is measured by when nothing can be written.
  result.source_size = source.st_size;
  const os::SubDirectory documents = os::OpenSubDirectory(target_fd, kDocumentDirectoryName, false);
  if (documents.state != os::SubDirectoryState::kOpened) return result;
  os::StagingDirectory staging;
  if (os::OpenStaging(documents.fd, {}, staging)) {
    const os::ShortString name = os::BaseName(source_name) + kDocumentExtension;
    const int output =
        os::StageFileAt(staging, name.view(), os::StagedFinalName(staging, name.view()));
    if (output >= 0) {
      result = ConvertDocument(source_fd, output);
      if (result.written) {
        TakeStamp(source_fd, output);
        // The stamp is set before finishing, so the time lands on the staged file; a failed finish
        // or commit turns written back to false.
        result.written = os::FinishStagedFile(staging) && os::CommitStaging(staging).done;
      }
    }
    os::DiscardStaging(staging);
  }
  ::close(documents.fd);
  return result;
}

}  // namespace control
