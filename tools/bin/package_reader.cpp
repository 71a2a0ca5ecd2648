#include "tools/bin/package_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace tools {

namespace {

constexpr int64_t kLargestPackage = std::numeric_limits<int32_t>::max();

// Reads count bytes at offset and descrambles them with keystream, which moves past them.
bool ReadDescrambled(int fd, int64_t offset, uint8_t* buffer, int32_t count,
                     decode::ScramblerState& keystream) {
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, buffer + got, static_cast<size_t>(count - got),
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<int32_t>(n);
  }
  decode::ScramblerApplyFrom(keystream, buffer, count);
  return true;
}

int32_t ReadGroupSource(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  return ReadScrambledInput(*static_cast<ScrambledInput*>(context), position, buffer, count);
}

}  // namespace

bool OpenPackage(const std::string& path, PackageFile& package, std::string& error,
                 const GroupVisit& visit) {
  ClosePackage(package);
  package.groups.clear();
  package.path = path;
  package.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (package.fd < 0 || ::fstat(package.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ClosePackage(package);
    error = path + ": cannot read the package archive";
    return false;
  }
  package.size = info.st_size;
  if (package.size > kLargestPackage) {
    ClosePackage(package);
    error = path + ": too large for a package archive";
    return false;
  }
  const auto size = static_cast<int32_t>(package.size);
  auto cannot_read = [&] {
    ClosePackage(package);
    error = path + ": cannot read the package archive";
    return false;
  };

  decode::ScramblerState keystream = decode::ScramblerStart();
  uint8_t signature[archive::kPackageSignatureSize] = {};
  const int32_t signature_size = std::min(size, archive::kPackageSignatureSize);
  if (!ReadDescrambled(package.fd, 0, signature, signature_size, keystream)) return cannot_read();
  if (!archive::HasPackageSignature(signature, signature_size)) {
    ClosePackage(package);
    error = path + ": not a package archive (its signature is wrong after descrambling)";
    return false;
  }

  int32_t offset = archive::kPackageSignatureSize;
  int number = 0;
  while (offset < size) {
    ++number;
    // The header alone is read; CheckPackageGroup takes it as the start of the rest.
    uint8_t header[archive::kGroupHeaderSize] = {};
    const int32_t rest = size - offset;
    if (!ReadDescrambled(package.fd, offset, header, std::min(rest, archive::kGroupHeaderSize),
                         keystream)) {
      return cannot_read();
    }
    StreamedGroup streamed;
    archive::PackageGroup& group = streamed.group;
    const archive::PackageFault fault = archive::CheckPackageGroup(header, rest, 0, group);
    if (fault != archive::PackageFault::kNone) {
      ClosePackage(package);
      error = path + ": " + GroupLabel(number, group) + " at offset " + std::to_string(offset) +
              " is refused: " + archive::DescribePackageFault(fault);
      return false;
    }
    group.data = nullptr;
    group.offset = offset;
    group.next_offset = offset + archive::kGroupHeaderSize + group.data_size;
    streamed.data_start = offset + archive::kGroupHeaderSize;
    streamed.data_keystream = keystream;
    if (visit) {
      GroupSource source;
      OpenGroupSource(package, streamed, source);
      visit(streamed, source);
      keystream = ScrambledInputEndState(source.input);
    } else {
      decode::ScramblerSkip(keystream, group.data_size);
    }
    package.groups.push_back(streamed);
    offset = group.next_offset;
  }
  return true;
}

void ClosePackage(PackageFile& package) {
  if (package.fd >= 0) ::close(package.fd);
  package.fd = -1;
}

void OpenGroupSource(const PackageFile& package, const StreamedGroup& group, GroupSource& source) {
  OpenScrambledInput(source.input, package.fd, group.data_start, group.group.data_size,
                     group.data_keystream);
  source.source.context = &source.input;
  source.source.size = group.group.data_size;
  source.source.read_at = ReadGroupSource;
}

std::string GroupLabel(int number, const archive::PackageGroup& group) {
  return "group " + std::to_string(number) + " (" + group.first_name.str() + ", lead " +
         group.second_name.str() + ")";
}

}  // namespace tools
