#include "tools/bin/package_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "decode/keystream_marks.h"
#include "tools/qpack/listing_text.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

namespace {

constexpr int64_t kLargestPackage = std::numeric_limits<int32_t>::max();

// The walk's keystream: its state at offset.
struct WalkKeystream {
  decode::ScramblerState state = decode::ScramblerStart();
  int64_t offset = 0;
};

// Moves the keystream over count bytes, XOR-ing them into buffer unless it is null (a group
// passed over goes by the keystream marks, not byte by byte).
void Advance(WalkKeystream& keystream, int64_t count, uint8_t* buffer) {
  if (buffer != nullptr) {
    decode::ScramblerApplyFrom(keystream.state, buffer, static_cast<int32_t>(count));
  } else {
    keystream.state =
        decode::ScramblerMoveTo(keystream.state, keystream.offset, keystream.offset + count);
  }
  keystream.offset += count;
}

// Reads count bytes at the keystream's offset and descrambles them.
bool ReadDescrambled(int fd, uint8_t* buffer, int32_t count, WalkKeystream& keystream) {
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, buffer + got, static_cast<size_t>(count - got),
                              static_cast<off_t>(keystream.offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<int32_t>(n);
  }
  Advance(keystream, count, buffer);
  return true;
}

int32_t ReadGroupSource(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  return ReadScrambledInput(*static_cast<ScrambledInput*>(context), position, buffer, count);
}

}  // namespace

bool OpenPackage(const std::string& path, PackageFile& package, std::string& error,
                 const GroupVisit& visit, KeystreamAhead* ahead) {
  ClosePackage(package);
  package.groups.clear();
  package.path = path;
  package.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (package.fd < 0 || ::fstat(package.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ClosePackage(package);
    error = ShownPath(path) + ": cannot read the package archive";
    return false;
  }
  package.size = info.st_size;
  if (package.size > kLargestPackage) {
    ClosePackage(package);
    error = ShownPath(path) + ": too large for a package archive";
    return false;
  }
  const auto size = static_cast<int32_t>(package.size);
  auto cannot_read = [&] {
    ClosePackage(package);
    error = ShownPath(path) + ": cannot read the package archive";
    return false;
  };

  WalkKeystream keystream;
  if (ahead != nullptr) StartKeystreamAhead(*ahead, package.size);
  uint8_t signature[archive::kPackageSignatureSize] = {};
  const int32_t signature_size = std::min(size, archive::kPackageSignatureSize);
  if (!ReadDescrambled(package.fd, signature, signature_size, keystream)) return cannot_read();
  if (!archive::HasPackageSignature(signature, signature_size)) {
    ClosePackage(package);
    error = ShownPath(path) + ": not a package archive (its signature is wrong after descrambling)";
    return false;
  }

  int32_t offset = archive::kPackageSignatureSize;
  int number = 0;
  while (offset < size) {
    ++number;
    // The header alone is read; CheckPackageGroup takes it as the start of the rest.
    uint8_t header[archive::kGroupHeaderSize] = {};
    const int32_t rest = size - offset;
    if (!ReadDescrambled(package.fd, header, std::min(rest, archive::kGroupHeaderSize),
                         keystream)) {
      return cannot_read();
    }
    StreamedGroup streamed;
    archive::PackageGroup& group = streamed.group;
    const archive::PackageFault fault = archive::CheckPackageGroup(header, rest, 0, group);
    if (fault != archive::PackageFault::kNone) {
      ClosePackage(package);
      error = ShownPath(path) + ": " + GroupLabel(number, group) + " at offset " +
              std::to_string(offset) + " is refused: " + archive::DescribePackageFault(fault);
      return false;
    }
    group.data = nullptr;
    group.offset = offset;
    group.next_offset = offset + archive::kGroupHeaderSize + group.data_size;
    streamed.data_start = offset + archive::kGroupHeaderSize;
    streamed.data_keystream = keystream.state;
    if (visit) {
      GroupSource source;
      OpenGroupSource(package, streamed, source, ahead);
      visit(streamed, source);
    }
    Advance(keystream, group.data_size, nullptr);
    package.groups.push_back(streamed);
    offset = group.next_offset;
  }
  return true;
}

void ClosePackage(PackageFile& package) {
  if (package.fd >= 0) ::close(package.fd);
  package.fd = -1;
}

void OpenGroupSource(const PackageFile& package, const StreamedGroup& group, GroupSource& source,
                     KeystreamAhead* ahead) {
  OpenScrambledInput(source.input, package.fd, group.data_start, group.group.data_size,
                     group.data_keystream, ahead);
  source.source.context = &source.input;
  source.source.size = group.group.data_size;
  source.source.read_at = ReadGroupSource;
}

std::string GroupLabel(int number, const archive::PackageGroup& group) {
  return "group " + std::to_string(number) + " (" + ShownName(group.first_name) + ", lead " +
         ShownName(group.second_name) + ")";
}

}  // namespace tools
