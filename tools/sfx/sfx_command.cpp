/*
 * Builds the one-file installer in two phases. First the stub, the control file and the package
 * are each checked, and nothing is written unless all three pass. WriteOneFile then plans the
 * layout from the three lengths and streams stub, leader, control file, package and trailer into a
 * temporary file beside OUTPUT. It fills in the head, control and package digests as it goes,
 * before it encodes the trailer. The mode is set and the file renamed only when every copy and
 * write succeeded, and otherwise it is unlinked.
 */
#include "tools/sfx/sfx_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "archive/one_file_layout.h"
#include "control/control_file.h"
#include "os/sha256.h"
#include "platform/elf_image.h"
#include "platform/executable_path.h"
#include "platform/files_in_progress.h"
#include "tools/bin/package_reader.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

namespace {

constexpr char kContext[] = "sfx";
constexpr char kDefaultStub[] = "qinstall";
constexpr std::size_t kCopyPiece = 1 << 20;
constexpr mode_t kProgramMode = 0755;

int Refuse(const std::string& text, std::ostream& err) {
  QpackMessage(err, kContext, "", text);
  return kQpackFailed;
}

// The qinstall beside the running qpack.
std::string DefaultStub() {
  const std::string self = platform::ExecutablePath();
  const std::size_t slash = self.rfind('/');
  // A bare program name without a slash gives plain "qinstall", which open then resolves against
  // the working directory.
  if (slash == std::string::npos) return kDefaultStub;
  return self.substr(0, slash + 1) + kDefaultStub;
}

// The stub checked: a program whose ELF image ends where the file ends, carrying no package.
bool CheckStub(const std::string& path, int64_t& length, std::ostream& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // Anything that opened but is not a regular file is reported as EISDIR.
    const int error = fd < 0 ? errno : EISDIR;
    if (fd >= 0) ::close(fd);
    QpackMessage(err, kContext, "",
                 "cannot read the stub " + FileText(path) + ": " + std::strerror(error) +
                     " (give the static qinstall with --stub FILE)");
    return false;
  }
  length = info.st_size;
  const platform::ElfImage image = platform::ReadElfImage(fd, length);
  ::close(fd);
  if (!image.is_elf) {
    Refuse("the stub " + FileText(path) + " is not a program (it has no ELF header)", err);
    return false;
  }
  // This check comes before the length check because a stub that already carries a package also
  // has bytes past its image, and this message is the more precise one.
  const archive::OneFile found = archive::FindOneFile(path);
  if (found.state != archive::OneFileState::kPlainProgram) {
    Refuse("the stub " + FileText(path) +
               " is a one-file installer already (it carries a package); give qinstall itself",
           err);
    return false;
  }
  if (image.end != length) {
    Refuse("the stub " + FileText(path) + " is " + std::to_string(length) +
               " bytes where its program image ends at " + std::to_string(image.end) +
               " (cut short, or bytes appended); give qinstall itself",
           err);
    return false;
  }
  // Only a warning: a dynamically linked stub is still used.
  if (image.has_interpreter) {
    QpackWarning(
        err, kContext, "",
        "the stub " + FileText(path) + " is linked dynamically (it needs the program interpreter " +
            (image.interpreter.empty() ? std::string("named in it") : FileText(image.interpreter)) +
            "); the one file runs only where those libraries are: use a Release "
            "build's static qinstall");
  }
  return true;
}

// The control file read whole and checked as the installer checks it at its start.
bool ReadControl(const std::string& path, std::string& bytes, std::ostream& err) {
  if (!ReadWholeHostFile(path, bytes, kContext, err)) return false;
  // The scrambled bytes are kept in bytes for writing into the one file; only a copy is
  // descrambled, because scrambling and descrambling are the same operation.
  std::string plain = bytes;
  if (plain.empty() || !ScrambleHostBytes(plain, path, kContext, err)) {
    if (plain.empty()) Refuse(FileText(path) + " is empty: no control file", err);
    return false;
  }
  // ReadBufferLine takes the remaining length as int32_t, which is why the size is cast.
  int32_t remaining = static_cast<int32_t>(plain.size());
  if (control::ReadBufferLine(reinterpret_cast<const uint8_t*>(plain.data()), remaining) !=
      control::kControlVersion) {
    Refuse(FileText(path) + " is not a control file (its first line does not read " +
               std::string(control::kControlVersion) + " after descrambling)",
           err);
    return false;
  }
  return true;
}

// Writes the one file into fd; the digests go into layout.
struct OneFileWriter {
  int fd = -1;
  // The first errno of a failed write. Once set, every later Write returns without writing.
  int error = 0;
  std::vector<uint8_t> piece = std::vector<uint8_t>(kCopyPiece);

  void Write(const uint8_t* bytes, std::size_t count, os::Sha256* digest) {
    // The digest takes the bytes before they are written, so it covers them even when the write
    // then fails.
    if (digest != nullptr) os::Sha256Add(*digest, std::span<const uint8_t>(bytes, count));
    std::size_t written = 0;
    while (written < count && error == 0) {
      const ssize_t n = ::write(fd, bytes + written, count - written);
      // A write interrupted by a signal leaves error at 0 and the loop retries. A partial write
      // advances written and writes the rest.
      if (n < 0 && errno != EINTR) error = errno;
      if (n > 0) written += static_cast<std::size_t>(n);
    }
  }
  // Copies length bytes of the file at path; false (with err told) when it cannot be read whole.
  bool Copy(const std::string& path, int64_t length, os::Sha256& digest, std::ostream& err) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      QpackMessage(err, kContext, path, CannotText("read", errno));
      return false;
    }
    int64_t copied = 0;
    while (copied < length && error == 0) {
      const ssize_t n = ::read(in, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const auto count =
          static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(n), length - copied));
      Write(piece.data(), count, &digest);
      copied += static_cast<int64_t>(count);
    }
    ::close(in);
    // A file shorter than length, or a read error (which also ends the loop), ends up here and is
    // reported as changed while it was copied.
    if (copied != length) {
      QpackMessage(err, kContext, path, "changed while it was copied");
      return false;
    }
    return true;
  }
};

int WriteOneFile(const std::string& stub, const std::string& control, const std::string& package,
                 int64_t package_length, const std::string& output, int64_t stub_length,
                 std::ostream& out, std::ostream& err) {
  // The layout is planned from the three lengths before writing, since the leader written after
  // the stub already encodes them.
  archive::OneFileLayout layout =
      archive::PlanOneFile(stub_length, static_cast<int64_t>(control.size()), package_length);
  // mkstemp template: OUTPUT's own path with ".qpack-XXXXXX" appended, so the temporary file lies
  // in OUTPUT's directory and the rename stays within one directory.
  std::vector<char> temporary(output.begin(), output.end());
  for (char c : std::string(".qpack-XXXXXX"))
    temporary.push_back(c);
  temporary.push_back('\0');
  OneFileWriter writer;
  writer.fd = ::mkstemp(temporary.data());
  if (writer.fd < 0) {
    QpackMessage(err, kContext, output, CannotText("write", errno));
    return kQpackFailed;
  }
  // A fatal error or a signal that ends qpack meanwhile takes it along.
  const int note = platform::NoteFileInProgress(temporary.data());
  // The head digest covers the stub and the leader; the control file and the package each get
  // their own digest.
  os::Sha256 head = os::Sha256Start();
  bool copied = writer.Copy(stub, stub_length, head, err);
  if (copied) {
    const auto leader = archive::EncodeLeader(layout);
    writer.Write(leader.data(), leader.size(), &head);
    layout.head_digest = os::Sha256Finish(head);
    const auto* control_bytes = reinterpret_cast<const uint8_t*>(control.data());
    layout.control_digest = os::Sha256Of(std::span<const uint8_t>(control_bytes, control.size()));
    writer.Write(control_bytes, control.size(), nullptr);
    os::Sha256 package_digest = os::Sha256Start();
    copied = writer.Copy(package, package_length, package_digest, err);
    layout.package_digest = os::Sha256Finish(package_digest);
  }
  // The trailer carries the digests, so it is encoded only after the package digest is finished.
  if (copied) {
    const auto trailer = archive::EncodeTrailer(layout);
    writer.Write(trailer.data(), trailer.size(), nullptr);
  }
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = writer.error;
  // With a umask of 022, 0755 & ~022 stays 0755; with 077 it gives 0700.
  if (copied && error == 0 && ::fchmod(writer.fd, kProgramMode & ~mask) != 0) error = errno;
  if (::close(writer.fd) != 0 && error == 0) error = errno;
  if (copied && error == 0 && ::rename(temporary.data(), output.c_str()) != 0) error = errno;
  // Whatever failed, the temporary file is removed, and only then forgotten as in progress.
  if (!copied || error != 0) ::unlink(temporary.data());
  platform::ForgetFileInProgress(note);
  // A failed Copy has already told err, so no second message is written.
  if (!copied) return kQpackFailed;
  if (error != 0) {
    QpackMessage(err, kContext, output, CannotText("write", error));
    return kQpackFailed;
  }
  out << ShownPath(output) << ": one-file installer, " << layout.file_length << " bytes (program "
      << stub_length << ", control file " << layout.control_length << ", package "
      << layout.package_length << ")\n";
  return kQpackOk;
}

}  // namespace

int RunSfxCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const bool stub_given = words.Has("--stub");
  std::string stub = words.Value("--stub");
  const std::vector<std::string>& files = words.operands;
  if (!stub_given) stub = DefaultStub();
  const std::string& control_path = files[0];
  const std::string& package_path = files[1];
  const std::string& output = files[2];

  int64_t stub_length = 0;
  if (!CheckStub(stub, stub_length, err)) return kQpackFailed;
  std::string control;
  if (!ReadControl(control_path, control, err)) return kQpackFailed;
  PackageFile package;
  std::string error;
  // The package is opened only to check it and take its size, then closed; WriteOneFile reopens it
  // by path to copy it.
  const bool opened = OpenPackage(package_path, package, error);
  const int64_t package_length = package.size;
  ClosePackage(package);
  if (!opened) return Refuse(error, err);
  return WriteOneFile(stub, control, package_path, package_length, output, stub_length, out, err);
}

}  // namespace tools
