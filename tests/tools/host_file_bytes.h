#pragma once
// A host file's whole contents, read and written, for the qpack tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tools_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tools_test
