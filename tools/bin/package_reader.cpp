#include "tools/bin/package_reader.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "os/short_alias.h"
#include "platform/files_in_progress.h"
#include "tools/bin/package_builder.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/listing_text.h"

namespace tools {

bool LoadPackage(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  std::string content;
  if (ReadHostFile(path, content) != 0) {
    error = path + ": cannot read the package archive";
    return false;
  }
  if (content.size() > static_cast<size_t>(INT32_MAX)) {
    error = path + ": too large for a package archive";
    return false;
  }
  image.assign(content.begin(), content.end());
  ScrambleImage(image);
  if (!archive::HasPackageSignature(image.data(), static_cast<int32_t>(image.size()))) {
    error = path + ": not a package archive (its signature is wrong after descrambling)";
    return false;
  }
  archive::PackageCheck check =
      archive::CheckPackageGroups(image.data(), static_cast<int32_t>(image.size()));
  if (check.fault != archive::PackageFault::kNone) {
    error = path + ": " + GroupLabel(check.group_number, check.group) + " at offset " +
            std::to_string(check.offset) +
            " is refused: " + archive::DescribePackageFault(check.fault);
    return false;
  }
  return true;
}

std::vector<archive::PackageGroup> PackageGroups(const std::vector<uint8_t>& image) {
  std::vector<archive::PackageGroup> groups;
  int32_t size = static_cast<int32_t>(image.size());
  int32_t offset = archive::kPackageSignatureSize;
  archive::PackageGroup group;
  while (offset < size && archive::ReadPackageGroup(image.data(), size, offset, group)) {
    groups.push_back(group);
    offset = group.next_offset;
  }
  return groups;
}

bool WithGroupFile(const archive::PackageGroup& group,
                   const std::function<void(const std::string&)>& use, std::string& error) {
  std::string name = (std::filesystem::temp_directory_path() / "qpackXXXXXX").string();
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a temporary file";
    return false;
  }
  // A fatal error or a signal that ends qpack meanwhile takes it along.
  const int note = platform::NoteFileInProgress(name);
  size_t done = 0;
  auto size = static_cast<size_t>(group.data_size);
  while (done < size) {
    ssize_t n = ::write(fd, group.data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != size) {
    ::unlink(name.c_str());
    platform::ForgetFileInProgress(note);
    error = "cannot write the temporary file " + name;
    return false;
  }
  // The engine reads names the installer's way and holds 80 characters: a $TMPDIR that is long
  // or holds letters beyond ASCII would name another file. It reads a short alias instead.
  os::ShortAlias alias;
  const bool aliased = os::MakeShortAlias(name, 'g', alias, error);
  if (aliased) use(alias.name.str());
  os::RemoveShortAlias(alias);
  ::unlink(name.c_str());
  platform::ForgetFileInProgress(note);
  return aliased;
}

std::string GroupLabel(int number, const archive::PackageGroup& group) {
  return "group " + std::to_string(number) + " (" + group.first_name.str() + ", lead " +
         ShownName(group.second_name) + ")";
}

}  // namespace tools
