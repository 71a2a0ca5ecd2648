#include "tools/archive/archive_packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "archive/entry_decision.h"
#include "archive/extract_engine.h"
#include "archive/name_match.h"
#include "os/shown_text.h"
#include "os/text_utils.h"
#include "platform/files_in_progress.h"
#include "tools/archive/rar_writer.h"

namespace tools {
namespace {

constexpr uint16_t kFileSolid = 0x0010;  // a file block that continues the solid stream
constexpr uint32_t kCopyPiece = 1u << 16;
constexpr uint32_t kPercent = 100;

// ---- Outputs ----------------------------------------------------------------------------------
//
// Each offers: Append (at the end), Size, Mark (the size, as a place Patch and Truncate come back
// to), Patch (bytes already written, from a mark on) and Truncate (back to a mark).

struct MemoryOutput {
  std::vector<uint8_t>* bytes;
  bool Append(const uint8_t* data, size_t count) {
    bytes->insert(bytes->end(), data, data + count);
    return true;
  }
  uint64_t Size() const { return bytes->size(); }
  uint64_t Mark() { return Size(); }
  bool Patch(uint64_t offset, const uint8_t* data, size_t count) {
    std::memcpy(bytes->data() + offset, data, count);
    return true;
  }
  bool Truncate(uint64_t size) {
    bytes->resize(size);
    return true;
  }
};

struct FileOutput {
  int fd = -1;
  uint64_t size = 0;
  bool Append(const uint8_t* data, size_t count) {
    while (count > 0) {
      const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(size));
      if (n <= 0) return false;
      data += n;
      count -= static_cast<size_t>(n);
      size += static_cast<uint64_t>(n);
    }
    return true;
  }
  uint64_t Size() const { return size; }
  uint64_t Mark() { return Size(); }
  bool Patch(uint64_t offset, const uint8_t* data, size_t count) {
    return ::pwrite(fd, data, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
  }
  bool Truncate(uint64_t new_size) {
    size = new_size;
    return ::ftruncate(fd, static_cast<off_t>(new_size)) == 0;
  }
};

// The caller's output, through its functions.
struct CallerOutput {
  const PackOutput* out;
  bool Append(const uint8_t* data, size_t count) { return out->append(out->context, data, count); }
  uint64_t Size() const { return out->size(out->context); }
  uint64_t Mark() { return out->mark(out->context); }
  bool Patch(uint64_t offset, const uint8_t* data, size_t count) {
    return out->patch(out->context, offset, data, count);
  }
  bool Truncate(uint64_t size) { return out->truncate(out->context, size); }
};

// ---- Sources ----------------------------------------------------------------------------------

// Reads one source in pieces, keeping its CRC-32 and byte count.
struct SourceReader {
  const PackSource* source = nullptr;
  int fd = -1;
  uint64_t pos = 0;
  uint32_t crc = archive::kCrc32Start;
  bool failed = false;
  bool too_large = false;
  const PackOptions* options = nullptr;
  uint64_t archive_done = 0;  // bytes of earlier entries, for progress

  bool Open(std::string& error) {
    pos = 0;
    crc = archive::kCrc32Start;
    failed = too_large = false;
    if (source->path.empty()) return true;
    fd = ::open(source->path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      error = "cannot read " + os::ShownText(source->path, os::TextCode::kUtf8) + ": " +
              std::strerror(fd < 0 ? errno : (errno != 0 ? errno : EISDIR));
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Back to the first byte, to read the source once more.
  bool Reopen(std::string& error) {
    Close();
    return Open(error);
  }
  // Up to count bytes; 0 at the end, -1 on failure.
  int64_t Take(uint8_t* buffer, uint32_t count) {
    int64_t n;
    if (source->path.empty()) {
      n = static_cast<int64_t>(std::min<uint64_t>(count, source->bytes.size() - pos));
      if (n > 0) std::memcpy(buffer, source->bytes.data() + pos, static_cast<size_t>(n));
    } else {
      do {
        n = ::read(fd, buffer, count);
      } while (n < 0 && errno == EINTR);
    }
    if (n < 0) {
      failed = true;
      return -1;
    }
    if (pos + static_cast<uint64_t>(n) > kLargestPackedEntry) {
      too_large = true;
      return -1;
    }
    crc = archive::Crc32Update(crc, buffer, static_cast<int32_t>(n));
    pos += static_cast<uint64_t>(n);
    if (options->progress) options->progress(archive_done + pos);
    return n;
  }
};

// The encoder's two functions for one entry: reads from the source, writes to the archive.
template <typename Output>
struct EntryIo {
  SourceReader* reader;
  Output* out;
  bool write_failed = false;
  static int64_t Read(void* context, uint8_t* buffer, uint32_t count) {
    return static_cast<EntryIo*>(context)->reader->Take(buffer, count);
  }
  static int32_t Write(void* context, const uint8_t* buffer, uint32_t count) {
    auto& io = *static_cast<EntryIo*>(context);
    if (!io.out->Append(buffer, count)) {
      io.write_failed = true;
      return -1;
    }
    return static_cast<int32_t>(count);
  }
};

bool IsEmptySource(const PackSource& source) {
  if (source.path.empty()) return source.bytes.empty();
  struct stat info;
  return ::stat(source.path.c_str(), &info) == 0 && info.st_size == 0;
}

std::vector<uint8_t> FileHeader(const PackSource& source) {
  const auto name_size = static_cast<uint16_t>(source.name.size());
  std::vector<uint8_t> h(archive::kFileBlockFixedSize + name_size, 0);
  h[2] = archive::kFileBlockType;
  archive::StoreLe16(h.data() + 5, static_cast<uint16_t>(h.size()));
  h[15] = EntryHost(source.unix_entry);
  archive::StoreLe32(h.data() + 20, source.stamp);
  h[24] = archive::kExtractVersion;
  archive::StoreLe16(h.data() + 26, name_size);
  archive::StoreLe32(h.data() + 28, EntryAttributes(source.unix_entry, source.mode));
  const std::string stored = StoredName(source.name, source.unix_entry);
  std::memcpy(h.data() + archive::kFileBlockFixedSize, stored.data(), name_size);
  return h;
}

std::string Describe(const PackSource& source) {
  return os::ShownText(source.name, os::TextCode::kUtf8) +
         (source.path.empty() ? "" : " (" + os::ShownText(source.path, os::TextCode::kUtf8) + ")");
}

}  // namespace

// A control byte anywhere in a name would reach the terminal of whoever lists the archive; a
// name the installer never writes would make an entry that is silently left out.
std::string EntryNameFault(const std::string& name, bool unix_entry) {
  const std::string shown = "the entry name '" + os::ShownText(name, os::TextCode::kUtf8) + "'";
  if (name.empty() || name.size() > UINT16_MAX - archive::kFileBlockFixedSize) {
    return shown + " cannot be stored";
  }
  for (const char c : name) {
    if (os::IsControlByte(static_cast<uint8_t>(c))) {
      return shown + " holds a control byte, which no name the installer writes may hold";
    }
  }
  if (unix_entry) {
    std::string entry_name = name;  // as the installer reads it: "\" between the parts
    for (char& c : entry_name)
      if (c == '/') c = '\\';
    if (entry_name.size() > archive::kEntryNameCapacity || !archive::SplitUnixPath(entry_name).ok) {
      return shown +
             " is not a path the installer writes (longer than 255 bytes, or it begins with \"/\""
             " or holds an empty part, \".\" or \"..\")";
    }
    return "";
  }
  const std::string_view last =
      std::string_view(name).substr(os::SplitFileName(name).directory.size());
  if (!archive::IsWritableComponent(last)) {
    return shown + " ends in a name the installer never writes (empty, \".\" or \"..\")";
  }
  // The installer unpacks a group with the mask "*.*", which selects a name with at most one dot
  // in its last part (the DOS manner): an entry named "python3.11.elf" would be packed and then
  // passed over without a word at every installation, so it is refused, with a name it could
  // have instead.
  std::string engine_name = name;
  std::replace(engine_name.begin(), engine_name.end(), '/', '\\');
  if (!archive::IsSelected(engine_name, archive::kSelectAll)) {
    const size_t last_part = engine_name.find_last_of('\\') + 1;
    const size_t last_dot = name.rfind('.');
    std::string renamed = name;
    for (size_t i = last_part; i < last_dot; ++i) {
      if (renamed[i] == '.') renamed[i] = '_';
    }
    return shown + " holds more than one dot, and the installer, which unpacks the entries " +
           "that the mask " + std::string(archive::kSelectAll) + " selects, would pass it " +
           "over; rename the file ('" + os::ShownText(renamed, os::TextCode::kUtf8) + "', say)";
  }
  return "";
}

namespace {

// Copies the source as it is behind the header. Returns false with error.
template <typename Output>
bool CopyStored(SourceReader& reader, Output& out, std::string& error) {
  std::vector<uint8_t> piece(kCopyPiece);
  for (;;) {
    const int64_t n = reader.Take(piece.data(), kCopyPiece);
    if (n == 0) return true;
    if (n < 0) {
      error = Describe(*reader.source) +
              (reader.too_large ? ": larger than an entry can be" : ": read failed");
      return false;
    }
    if (!out.Append(piece.data(), static_cast<size_t>(n))) {
      error = "cannot write the archive";
      return false;
    }
  }
}

// The marker and the main header.
std::vector<uint8_t> ArchiveStart(bool solid) {
  std::vector<uint8_t> start(archive::kMarkerSize + archive::kMainHeaderSize, 0);
  std::memcpy(start.data(), archive::kMarkerBlock.data(), archive::kMarkerSize);
  uint8_t* main = start.data() + archive::kMarkerSize;
  main[2] = kRarMainHeaderType;
  if (solid) archive::StoreLe16(main + 3, archive::kMainFlagSolid);
  archive::StoreLe16(main + 5, archive::kMainHeaderSize);
  archive::StoreLe16(main, RarHeaderChecksum(main, archive::kMainHeaderSize));
  return start;
}

// Encodes the source behind reader at level into out. Returns false with error (the reader
// closed) when reading or writing failed.
template <typename Output>
bool EncodeFrom(SourceReader& reader, encode::Level level, bool continues,
                encode::EncoderWork& work, Output& out, encode::EncodeResult& r,
                std::string& error) {
  EntryIo<Output> entry_io{&reader, &out};
  encode::EncodeIo io;
  io.read = EntryIo<Output>::Read;
  io.write = EntryIo<Output>::Write;
  io.context = &entry_io;
  r = encode::EncodeEntry(work, level, continues, io);
  if (r.ok) return true;
  reader.Close();
  error = entry_io.write_failed
              ? "cannot write the archive"
              : Describe(*reader.source) +
                    (reader.too_large ? ": larger than an entry can be" : ": read failed");
  return false;
}

// Counts what it is given, and keeps nothing.
struct CountingOutput {
  uint64_t size = 0;
  bool Append(const uint8_t*, size_t count) {
    size += count;
    return true;
  }
};

// The packed size of the source behind reader at the normal level, on its own.
bool CountPacked(SourceReader& reader, encode::EncoderWork& work, uint64_t& size,
                 std::string& error) {
  CountingOutput counter;
  encode::EncodeResult r;
  const bool ok = EncodeFrom(reader, encode::Level::kNormal, false, work, counter, r, error);
  size = r.packed;
  return ok;
}

// One file block, header and data. continues: the entry goes on with the solid stream of the
// entry before it. done: bytes of the earlier entries, for progress. Sets stream_started when
// the entry was packed into a solid stream.
template <typename Output>
bool PackEntry(const PackSource& source, const PackOptions& options, encode::EncoderWork& work,
               bool continues, bool& stream_started, uint64_t done, Output& out, PackedEntry& entry,
               std::string& error) {
  const bool packing = options.level != encode::Level::kStore;
  std::vector<uint8_t> header = FileHeader(source);
  const uint64_t header_pos = out.Mark();
  if (!out.Append(header.data(), header.size())) {
    error = "cannot write the archive";
    return false;
  }
  const uint64_t data_pos = out.Mark();

  SourceReader reader;
  reader.source = &source;
  reader.options = &options;
  reader.archive_done = done;
  if (!reader.Open(error)) return false;

  uint8_t method = archive::kMethodStored;
  bool packed = false;
  if (packing && !IsEmptySource(source)) {
    encode::EncodeResult r;
    if (!EncodeFrom(reader, options.level, continues, work, out, r, error)) return false;
    // Stored when packing does not make it smaller, except in a solid stream (see PackArchive).
    packed = r.packed < r.unpacked || options.solid;
    encode::Level level = options.level;
    // The best level's parse can come out larger than the normal one on some inputs; an entry
    // of its own takes the normal level's stream then, so that best is never larger.
    // Progress was told once; the source is read again quietly.
    if (packed && level == encode::Level::kBest && !options.solid) {
      const PackOptions quiet;
      reader.options = &quiet;
      uint64_t normal = 0;
      bool ok = reader.Reopen(error) && CountPacked(reader, work, normal, error);
      if (ok && normal < r.packed) {
        level = encode::Level::kNormal;
        ok = out.Truncate(data_pos) && reader.Reopen(error) &&
             EncodeFrom(reader, level, false, work, out, r, error);
        if (!ok && error.empty()) error = "cannot write the archive";
      }
      reader.options = &options;
      if (!ok) {
        reader.Close();
        return false;
      }
    }
    if (packed) {
      method = encode::MethodByte(level);
      stream_started = stream_started || options.solid;
    } else {
      // Not smaller: store it. Read it once more from the start.
      if (!out.Truncate(data_pos) || !reader.Reopen(error)) {
        if (error.empty()) error = "cannot write the archive";
        return false;
      }
    }
  }
  if (!packed && !CopyStored(reader, out, error)) {
    reader.Close();
    return false;
  }
  reader.Close();

  const uint64_t data_size = out.Size() - data_pos;
  uint16_t flags = archive::kBlockHasData;
  if (continues) flags |= kFileSolid;
  archive::StoreLe16(header.data() + 3, flags);
  archive::StoreLe32(header.data() + 7, static_cast<uint32_t>(data_size));
  archive::StoreLe32(header.data() + 11, static_cast<uint32_t>(reader.pos));
  archive::StoreLe32(header.data() + 16, ~reader.crc);
  header[25] = method;
  archive::StoreLe16(header.data(),
                     RarHeaderChecksum(header.data(), static_cast<uint32_t>(header.size())));
  if (!out.Patch(header_pos, header.data(), header.size())) {
    error = "cannot write the archive";
    return false;
  }
  entry = {source.name, reader.pos, data_size, method};
  return true;
}

template <typename Output>
bool PackArchive(const std::vector<PackSource>& sources, const PackOptions& options, Output& out,
                 std::vector<PackedEntry>& entries, std::string& error) {
  for (const PackSource& source : sources) {
    error = EntryNameFault(source.name, source.unix_entry);
    if (!error.empty()) return false;
  }
  const std::vector<uint8_t> start = ArchiveStart(options.solid);
  if (!out.Append(start.data(), start.size())) {
    error = "cannot write the archive";
    return false;
  }

  // In a solid stream every entry is packed, and empty entries come last, stored, behind the
  // stream: other readers (unar) take a stored or empty entry between packed ones as part of
  // the stream, and two or more empty entries ahead of it as well, and then fail every packed
  // entry behind them.
  const bool packing = options.level != encode::Level::kStore;
  std::vector<const PackSource*> order;
  for (const PackSource& source : sources)
    order.push_back(&source);
  if (options.solid && packing) {
    std::stable_partition(order.begin(), order.end(),
                          [](const PackSource* s) { return !IsEmptySource(*s); });
  }

  auto work = std::make_unique<encode::EncoderWork>();
  bool stream_started = false;  // a packed entry of the solid stream was written
  uint64_t done = 0;
  entries.clear();
  for (const PackSource* source : order) {
    const bool continues = options.solid && stream_started;
    PackedEntry entry;
    if (!PackEntry(*source, options, *work, continues, stream_started, done, out, entry, error))
      return false;
    entries.push_back(entry);
    done += entry.unpacked;
  }
  return true;
}

// One entry of an archive that is not solid.
template <typename Output>
bool PackLoneEntry(const PackSource& source, const PackOptions& options, encode::EncoderWork& work,
                   Output& out, PackedEntry& entry, std::string& error) {
  error = EntryNameFault(source.name, source.unix_entry);
  if (!error.empty()) return false;
  PackOptions lone = options;
  lone.solid = false;
  bool stream_started = false;
  return PackEntry(source, lone, work, false, stream_started, 0, out, entry, error);
}

}  // namespace

bool PackArchiveToMemory(const std::vector<PackSource>& sources, const PackOptions& options,
                         std::vector<uint8_t>& out, std::vector<PackedEntry>& entries,
                         std::string& error) {
  MemoryOutput output{&out};
  return PackArchive(sources, options, output, entries, error);
}

bool PackArchiveTo(const std::vector<PackSource>& sources, const PackOptions& options,
                   const PackOutput& out, std::vector<PackedEntry>& entries, std::string& error) {
  CallerOutput output{&out};
  return PackArchive(sources, options, output, entries, error);
}

std::vector<uint8_t> ArchiveStartBytes(bool solid) {
  return ArchiveStart(solid);
}

bool PackEntryToMemory(const PackSource& source, const PackOptions& options,
                       encode::EncoderWork& work, std::vector<uint8_t>& out, PackedEntry& entry,
                       std::string& error) {
  MemoryOutput output{&out};
  return PackLoneEntry(source, options, work, output, entry, error);
}

bool PackEntryTo(const PackSource& source, const PackOptions& options, encode::EncoderWork& work,
                 const PackOutput& out, PackedEntry& entry, std::string& error) {
  CallerOutput output{&out};
  return PackLoneEntry(source, options, work, output, entry, error);
}

bool PackArchiveToFile(const std::vector<PackSource>& sources, const PackOptions& options,
                       const std::string& path, std::vector<PackedEntry>& entries,
                       std::string& error) {
  std::string temp = path + ".XXXXXX";
  FileOutput output;
  output.fd = ::mkstemp(temp.data());
  if (output.fd < 0) {
    error =
        "cannot write " + os::ShownText(path, os::TextCode::kUtf8) + ": " + std::strerror(errno);
    return false;
  }
  // A fatal error or a signal that ends qpack meanwhile takes it along.
  const int note = platform::NoteFileInProgress(temp);
  bool ok = PackArchive(sources, options, output, entries, error);
  if (ok && (::fsync(output.fd) != 0 || ::fchmod(output.fd, 0644) != 0)) {
    error =
        "cannot write " + os::ShownText(path, os::TextCode::kUtf8) + ": " + std::strerror(errno);
    ok = false;
  }
  ::close(output.fd);
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error =
        "cannot write " + os::ShownText(path, os::TextCode::kUtf8) + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  platform::ForgetFileInProgress(note);
  return ok;
}

namespace {

struct NamedLevel {
  const char* name;
  encode::Level level;
};
constexpr NamedLevel kLevelNames[] = {{"store", encode::Level::kStore},
                                      {"fast", encode::Level::kFast},
                                      {"normal", encode::Level::kNormal},
                                      {"best", encode::Level::kBest}};

}  // namespace

bool LevelFromName(const std::string& name, encode::Level& level) {
  for (const NamedLevel& n : kLevelNames) {
    if (name == n.name) {
      level = n.level;
      return true;
    }
  }
  return false;
}

const char* LevelName(encode::Level level) {
  for (const NamedLevel& n : kLevelNames) {
    if (n.level == level) return n.name;
  }
  return "normal";
}

std::string RatioText(uint64_t packed, uint64_t unpacked) {
  const uint64_t percent = unpacked == 0 ? kPercent : (packed * kPercent + unpacked / 2) / unpacked;
  return std::to_string(percent) + "%";
}

PackOutput MemoryPackOutput(std::vector<uint8_t>& bytes) {
  PackOutput out;
  out.context = &bytes;
  out.append = [](void* c, const uint8_t* data, size_t count) {
    auto& held = *static_cast<std::vector<uint8_t>*>(c);
    held.insert(held.end(), data, data + count);
    return true;
  };
  out.size = [](void* c) -> uint64_t { return static_cast<std::vector<uint8_t>*>(c)->size(); };
  out.mark = out.size;
  out.patch = [](void* c, uint64_t mark, const uint8_t* data, size_t count) {
    std::copy(data, data + count, static_cast<std::vector<uint8_t>*>(c)->data() + mark);
    return true;
  };
  out.truncate = [](void* c, uint64_t mark) {
    static_cast<std::vector<uint8_t>*>(c)->resize(static_cast<size_t>(mark));
    return true;
  };
  return out;
}

}  // namespace tools
