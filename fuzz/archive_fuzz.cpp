// Fuzz target: arbitrary bytes as an inner archive, extracted by ExtractArchive into a scratch
// directory and then tested by TestArchive. Checks that every run ends with a result the engine
// documents and that nothing appears outside the destination directory (nor anything but plain
// files inside it, and no file left under its temporary name). The scratch directory is
// emptied before every run.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "archive/extract_engine.h"
#include "archive/name_match.h"
#include "platform/dos_path.h"
#include "platform/files_in_progress.h"

namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path root;
  fs::path archive;
  fs::path out;
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_archive_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    archive = root / "a.rar";
    out = root / "out";
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

ScratchDir& Scratch() {
  static ScratchDir scratch;
  return scratch;
}

void Fail(const char* what, const fs::path& path) {
  std::fprintf(stderr, "archive_fuzz: %s: %s\n", what, path.c_str());
  std::abort();
}

void CheckResult(const char* run, int32_t result) {
  if (result != archive::kExtractOk && result != archive::kExtractDamaged &&
      result != archive::kExtractDataError) {
    std::fprintf(stderr, "archive_fuzz: %s gave result %d\n", run, result);
    std::abort();
  }
}

// The files the run wrote, by their host names: an entry may itself be named like a temporary
// file, and then it stands in the destination by right.
std::set<std::string>& WrittenNames() {
  static std::set<std::string> names;
  return names;
}

// The engine writes an entry under the last component of its name (behind its last "\" or
// ":"), which reaches the system in its host form: code page 437 bytes become UTF-8.
void NoteWritten(void* /*context*/, const archive::EntryReport& report) {
  if (!report.written || report.name == nullptr) return;
  const std::string_view name = report.name->view();
  const std::string_view last = name.substr(archive::SplitFileName(name).directory.size());
  WrittenNames().insert(platform::HostComponent(last));
}

// Only the archive and the destination may be in the scratch root, and only plain files in the
// destination.
void CheckNothingOutside(const ScratchDir& s) {
  for (const auto& entry : fs::directory_iterator(s.root)) {
    if (entry.path() != s.archive && entry.path() != s.out) Fail("written outside", entry.path());
  }
  for (const auto& entry : fs::directory_iterator(s.out)) {
    if (!entry.is_regular_file() || entry.is_symlink()) Fail("not a plain file", entry.path());
    // A file written under its temporary name is put in place or removed before the run ends.
    const std::string file_name = entry.path().filename().string();
    if (file_name.rfind(".qv-", 0) == 0 && WrittenNames().count(file_name) == 0) {
      Fail("left staged", entry.path());
    }
  }
  if (platform::FilesInProgress() != 0) Fail("files still noted as in progress", s.out);
}

// The lowest file handle the system hands out next: a handle a run left open would take it.
int LowestFreeHandle() {
  const int probe = ::open("/dev/null", O_RDONLY);
  ::close(probe);
  return probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchDir& s = Scratch();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(s.root, ignored))
    fs::remove_all(entry, ignored);
  fs::create_directory(s.out);
  {
    std::ofstream file(s.archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const os::ShortString archive_name(std::string_view(s.archive.native()));
  const os::ShortString destination(std::string_view(s.out.native() + "/"));

  WrittenNames().clear();
  archive::Extraction().report = NoteWritten;
  const int free_handle = LowestFreeHandle();
  CheckResult("ExtractArchive",
              archive::ExtractArchive(archive::kCommandExtract, archive_name, "*.*", destination));
  CheckNothingOutside(s);

  CheckResult("TestArchive", archive::TestArchive(archive_name));
  CheckNothingOutside(s);
  // The work block is watched by the leak checker, the staged files by CheckNothingOutside.
  if (LowestFreeHandle() != free_handle) Fail("file handle left open after the run", s.archive);
  return 0;
}
