#pragma once
// The test data the repository keeps under tests/fixtures: real inner archives written by other
// tools (rar15/, their origin in FIXTURES.md) and the compression corpus (corpus/). Tests,
// benchmarks and the fuzz seed maker all find it here, so a fresh clone needs nothing beside it.
//
// The environment variable QV_FIXTURE_DIR, when set, stands for tests/fixtures; the check that a
// missing fixture fails its test cleanly points it at an empty folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fixture_files {

inline constexpr char kDirectoryVariable[] = "QV_FIXTURE_DIR";

inline std::filesystem::path Directory() {
  const char* chosen = std::getenv(kDirectoryVariable);
  return (chosen != nullptr && *chosen != '\0') ? std::filesystem::path(chosen)
                                                : std::filesystem::path(QUORVANE_FIXTURE_DIR);
}

// A file of the real inner archives (and their expected contents).
inline std::filesystem::path Rar15(std::string_view name) {
  return Directory() / "rar15" / name;
}

// A file of the compression corpus.
inline std::filesystem::path Corpus(std::string_view name) {
  return Directory() / "corpus" / name;
}

// What a test or benchmark says when a fixture cannot be read.
inline std::string MissingMessage(const std::filesystem::path& path) {
  return "fixture missing or empty: " + path.string() +
         " (the test data is part of the repository under tests/fixtures; "
         "restore it with: git checkout -- tests/fixtures)";
}

// The whole file into bytes. False when it cannot be read or is empty: no fixture is empty, so
// an empty read means the file is not there.
inline bool Read(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !bytes.empty();
}

// For tests: the file's bytes. A fixture that cannot be read ends the test at once with an
// exception that names it; GoogleTest reports that as the test's failure, so nothing goes on to
// index data that is not there.
inline std::vector<uint8_t> Require(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!Read(path, bytes)) throw std::runtime_error(MissingMessage(path));
  return bytes;
}

// For tests that hand a fixture's path to a program: the path, after the same check.
inline std::string RequirePath(const std::filesystem::path& path) {
  std::error_code error;
  const bool readable = std::filesystem::is_regular_file(path, error) &&
                        std::filesystem::file_size(path, error) > 0 && !error;
  if (!readable) throw std::runtime_error(MissingMessage(path));
  return path.string();
}

}  // namespace fixture_files
