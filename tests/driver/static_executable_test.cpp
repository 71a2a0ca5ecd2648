// The release qinstall is one static executable: its ELF file asks for no program interpreter
// (the dynamic loader) and has no dynamic section, which is what `ldd` reports as "not a
// dynamic executable". Runs where the build links qinstall statically (QUORVANE_STATIC).

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ElfLinkage {
  bool readable = false;  // a 64-bit x86-64 ELF file whose program headers lie inside it
  bool interpreter = false;
  bool dynamic_section = false;
};

ElfLinkage ReadLinkage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  ElfLinkage linkage;
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return linkage;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_machine != EM_X86_64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
    return linkage;
  }
  if (header.e_phoff > bytes.size() ||
      (bytes.size() - header.e_phoff) / sizeof(Elf64_Phdr) < header.e_phnum) {
    return linkage;
  }
  linkage.readable = true;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_INTERP) linkage.interpreter = true;
    if (segment.p_type == PT_DYNAMIC) linkage.dynamic_section = true;
  }
  return linkage;
}

// The check tells a dynamic program apart: this test program is one.
TEST(StaticExecutableTest, ADynamicProgramHasAnInterpreter) {
  const ElfLinkage linkage = ReadLinkage("/proc/self/exe");
  ASSERT_TRUE(linkage.readable);
  EXPECT_TRUE(linkage.interpreter);
  EXPECT_TRUE(linkage.dynamic_section);
}

TEST(StaticExecutableTest, ReleaseQinstallNeedsNoSharedLibrary) {
  if (!QUORVANE_STATIC_QINSTALL) {
    GTEST_SKIP() << "qinstall is linked dynamically in this build (QUORVANE_STATIC is OFF, or "
                    "AUTO outside a Release build or without the static libraries)";
  }
  const ElfLinkage linkage = ReadLinkage(std::string(QUORVANE_BIN_DIR) + "/qinstall");
  ASSERT_TRUE(linkage.readable) << "qinstall is not a 64-bit x86-64 ELF program";
  EXPECT_FALSE(linkage.interpreter) << "qinstall asks for the dynamic loader";
  EXPECT_FALSE(linkage.dynamic_section) << "qinstall has a dynamic section";
}

}  // namespace
