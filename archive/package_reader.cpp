/*
 * Opens a package from a file, part of a file, or an image already descrambled in memory, and
 * walks its group headers once. For a file, the walk descrambles each header as it reads it and
 * keeps the keystream in step with the offset. It passes over each group's data by moving the
 * keystream, not by reading. Each header goes through CheckPackageGroup. An accepted group is
 * recorded with where its data starts and the keystream there. OpenGroupSource turns such a record
 * into an ArchiveSource that reads the data from memory or descrambles it from the file on demand.
 */
#include "archive/package_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "decode/keystream_marks.h"

namespace archive {

namespace {

// Offsets in the walk are int32_t, so a larger package is refused with kTooLarge before anything
// is read.
constexpr int64_t kLargestPackage = std::numeric_limits<int32_t>::max();

// Where the walk reads: the file, or the image held in memory.
struct WalkInput {
  const PackageFile* package = nullptr;
  decode::ScramblerState state = decode::ScramblerStart();  // the keystream at offset
  int64_t offset = 0;
};

// Moves the keystream over count bytes, XOR-ing them into buffer unless it is null (a group
// passed over goes by the keystream marks, not byte by byte). A package in memory has none.
void Advance(WalkInput& input, int64_t count, uint8_t* buffer) {
  if (input.package->image == nullptr) {
    if (buffer != nullptr) {
      decode::ScramblerApplyFrom(input.state, buffer, static_cast<int32_t>(count));
    } else {
      // Jumps the keystream straight from the old offset to the new one, so a group's data is
      // passed over without its bytes being read.
      input.state = decode::ScramblerMoveTo(input.state, input.offset, input.offset + count);
    }
  }
  input.offset += count;
}

// Reads count bytes at the walk's offset, descrambled.
bool ReadAtWalk(WalkInput& input, uint8_t* buffer, int32_t count) {
  const PackageFile& package = *input.package;
  if (package.image != nullptr) {
    std::memcpy(buffer, package.image + input.offset, static_cast<std::size_t>(count));
  } else {
    int32_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(package.fd, buffer + got, static_cast<size_t>(count - got),
                                static_cast<off_t>(package.file_offset + input.offset + got));
      // An interrupted read is retried. A zero-byte read means the file ended before count bytes,
      // and the read fails.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<int32_t>(n);
    }
  }
  Advance(input, count, buffer);
  return true;
}

int32_t ReadGroupSource(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  auto* source = static_cast<GroupSource*>(context);
  if (source->bytes == nullptr)
    return decode::ReadScrambledInput(source->input, position, buffer, count);
  if (position < 0 || count < 0 || position > source->source.size) return -1;
  // Clamped to the bytes left: with size 100, position 90 and count 20, 10 bytes are copied; a
  // position equal to size gives 0.
  const int64_t n = std::min<int64_t>(count, source->source.size - position);
  std::memcpy(buffer, source->bytes + position, static_cast<std::size_t>(n));
  return static_cast<int32_t>(n);
}

// The walk over the headers of package, whose fd or image and size are set.
PackageOpen WalkGroups(PackageFile& package, const GroupVisit& visit,
                       decode::KeystreamAhead* ahead) {
  PackageOpen result;
  if (package.size > kLargestPackage) {
    result.fault = PackageOpenFault::kTooLarge;
    return result;
  }
  const auto size = static_cast<int32_t>(package.size);
  WalkInput input;
  input.package = &package;
  if (ahead != nullptr && package.image == nullptr)
    decode::StartKeystreamAhead(*ahead, package.size);
  uint8_t signature[kPackageSignatureSize] = {};
  // A package shorter than 4 bytes reads only what it has. HasPackageSignature then fails on the
  // size, giving kSignature rather than kCannotRead.
  const int32_t signature_size = std::min(size, kPackageSignatureSize);
  if (!ReadAtWalk(input, signature, signature_size)) {
    result.fault = PackageOpenFault::kCannotRead;
    return result;
  }
  if (!HasPackageSignature(signature, signature_size)) {
    result.fault = PackageOpenFault::kSignature;
    return result;
  }

  int32_t offset = kPackageSignatureSize;
  int32_t number = 0;
  while (offset < size) {
    ++number;
    // The header alone is read; CheckPackageGroup takes it as the start of the rest.
    uint8_t header[kGroupHeaderSize] = {};
    const int32_t rest = size - offset;
    // A header cut short by the end is read as far as it goes, and the rest of the buffer stays
    // zero. Given rest as the size, CheckPackageGroup measures the data size against all that
    // remains, although only the header is in memory.
    if (!ReadAtWalk(input, header, std::min(rest, kGroupHeaderSize))) {
      result.fault = PackageOpenFault::kCannotRead;
      return result;
    }
    StreamedGroup streamed;
    PackageGroup& group = streamed.group;
    const PackageFault fault = CheckPackageGroup(header, rest, 0, group);
    if (fault != PackageFault::kNone) {
      result.fault = PackageOpenFault::kGroupRefused;
      result.check.fault = fault;
      result.check.group_number = number;
      result.check.offset = offset;
      result.check.group = group;
      // The check set data relative to the local header buffer, which goes out of scope on return.
      result.check.group.data = nullptr;
      return result;
    }
    group.offset = offset;
    // The check ran at offset 0, so offset and next_offset are set again relative to the whole
    // package.
    group.next_offset = offset + kGroupHeaderSize + group.data_size;
    streamed.data_start = offset + kGroupHeaderSize;
    group.data = package.image == nullptr ? nullptr : package.image + streamed.data_start;
    // Taken after the header was read, so this is the keystream at the group's first data byte.
    streamed.data_keystream = input.state;
    if (visit) {
      GroupSource source;
      OpenGroupSource(package, streamed, source, ahead);
      visit(streamed, source);
    }
    // After the visit, which may read the data through its own source, the walk skips the data
    // without reading it.
    Advance(input, group.data_size, nullptr);
    package.groups.push_back(streamed);
    offset = group.next_offset;
  }
  return result;
}

}  // namespace

PackageFile::PackageFile(PackageFile&& other) noexcept {
  *this = std::move(other);
}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    ClosePackage(*this);
    // Leaves other's fd at -1, so its destructor does not close the handle this object now holds.
    // image is only a pointer and is never freed here.
    fd = std::exchange(other.fd, -1);
    file_offset = other.file_offset;
    size = other.size;
    image = other.image;
    groups = std::move(other.groups);
  }
  return *this;
}

PackageFile::~PackageFile() {
  ClosePackage(*this);
}

PackageOpen OpenPackagePart(const std::string& path, int64_t offset, int64_t length,
                            PackageFile& package, const GroupVisit& visit,
                            decode::KeystreamAhead* ahead) {
  ClosePackage(package);
  package.groups.clear();
  package.image = nullptr;
  package.file_offset = offset;
  package.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (package.fd < 0 || ::fstat(package.fd, &info) != 0 || !S_ISREG(info.st_mode) || offset < 0 ||
      offset > info.st_size) {
    ClosePackage(package);
    return PackageOpen{PackageOpenFault::kCannotRead, {}};
  }
  package.size = length < 0 ? info.st_size - offset : std::min(length, info.st_size - offset);
  // The size above takes the rest of the file for a negative length and otherwise clamps length to
  // it: with a file of 1000 bytes, offset 200 and length 900, size is 800.
  return WalkGroups(package, visit, ahead);
}

PackageOpen OpenPackage(const std::string& path, PackageFile& package, const GroupVisit& visit,
                        decode::KeystreamAhead* ahead) {
  return OpenPackagePart(path, 0, -1, package, visit, ahead);
}

PackageOpen OpenPackageImage(const uint8_t* image, int32_t size, PackageFile& package) {
  ClosePackage(package);
  package.groups.clear();
  package.image = image;
  package.file_offset = 0;
  package.size = size < 0 ? 0 : size;
  return WalkGroups(package, {}, nullptr);
}

void ClosePackage(PackageFile& package) {
  if (package.fd >= 0) ::close(package.fd);
  package.fd = -1;
}

void OpenGroupSource(const PackageFile& package, const StreamedGroup& group, GroupSource& source,
                     decode::KeystreamAhead* ahead) {
  source.bytes = package.image == nullptr ? nullptr : package.image + group.data_start;
  if (source.bytes == nullptr) {
    decode::OpenScrambledInput(source.input, package.fd, group.data_start, group.group.data_size,
                               group.data_keystream, ahead, package.file_offset);
  }
  // The ArchiveSource points back at this GroupSource, so source must stay where it is for as long
  // as the ArchiveSource is used.
  source.source.context = &source;
  source.source.size = group.group.data_size;
  source.source.read_at = ReadGroupSource;
}

}  // namespace archive
