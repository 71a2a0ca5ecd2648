/*
 * Carries out the uninstall command. It opens the target directory, lets
 * os::RemoveRecordedInstallation remove what the record lists, and reports the outcome. Lines go
 * to the output stream and are mirrored into the run log through Say; problems go to the error
 * stream. The record's read state decides first: any state but kRead stops with kExitNoRecord and
 * no item lines. Otherwise every item gets a line, kept items are counted, and the exit code says
 * whether everything went and the record was dealt with.
 */
#include "driver/uninstall_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "driver/run_log.h"
#include "os/install_record.h"
#include "os/install_removal.h"
#include "os/shown_text.h"

namespace driver {
namespace {

std::string Shown(const std::string& path) {
  return os::ShownText(path, os::TextCode::kUtf8);
}

// What happened to one recorded name, as the line says it.
std::string ItemLine(const std::string& directory, const os::RemovalItem& item) {
  // Only folders carry the word "folder", and the kChanged line leaves it out even then.
  const std::string what = item.folder ? "folder " : "";
  const std::string name = Shown(directory + item.path);
  switch (item.result) {
    case os::RemovalResult::kRemoved:
      return "removed " + what + name;
    case os::RemovalResult::kGone:
      return "gone " + what + name + ": it was removed already";
    case os::RemovalResult::kChanged:
      return "kept " + name + ": changed since it was installed";
    case os::RemovalResult::kLink:
      return "kept " + what + name + ": a symbolic link stands there or on its way; not followed";
    case os::RemovalResult::kOther:
      return "kept " + what + name + (item.folder ? ": not a folder" : ": not a regular file");
    case os::RemovalResult::kNotEmpty:
      return "kept " + what + name + ": it holds files the record does not list";
    case os::RemovalResult::kFailed:
      // kFailed, and any value the switch does not name, end in the "cannot be read or removed"
      // line below.
      break;
  }
  return "kept " + what + name + ": it cannot be read or removed";
}

void Say(std::ostream& out, const std::string& line) {
  out << line << "\n";
  LogLine(line);
}

}  // namespace

int RunUninstall(const CommandLine& command, std::ostream& out, std::ostream& err) {
  std::string directory = command.target;
  // The trailing slash lets record and item names be appended directly: "/srv/app" becomes
  // "/srv/app/".
  if (directory.back() != '/') directory += '/';
  const std::string record_name = Shown(directory + os::kInstallRecordName);
  LogLine("uninstall: " + Shown(command.target));
  // DIR is reached as the user's path reaches it, as it was for the installation; below it,
  // nothing is followed.
  const int target_fd = ::open(command.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target_fd < 0) {
    err << "qinstall: " << Shown(command.target) << ": no such directory\n";
    Say(out, "nothing removed: " + Shown(command.target) + " cannot be opened");
    return kExitNoRecord;
  }
  const os::Removal removal = os::RemoveRecordedInstallation(target_fd);
  ::close(target_fd);
  switch (removal.record) {
    case os::RecordReadState::kRead:
      break;
    case os::RecordReadState::kMissing:
      err << "qinstall: " << record_name << ": no install record; nothing was installed here\n";
      Say(out, "nothing removed");
      return kExitNoRecord;
    case os::RecordReadState::kDamaged:
      err << "qinstall: " << record_name << ": the install record is damaged (line "
          << removal.damaged_line << "); nothing is removed\n";
      Say(out, "nothing removed");
      return kExitNoRecord;
    case os::RecordReadState::kLink:
      err << "qinstall: " << record_name
          << ": not a regular file (a symbolic link?); it is not followed, nothing is removed\n";
      Say(out, "nothing removed");
      return kExitNoRecord;
    case os::RecordReadState::kFailed:
      err << "qinstall: " << record_name << ": the install record cannot be read\n";
      Say(out, "nothing removed");
      return kExitNoRecord;
  }
  int kept = 0;
  for (const os::RemovalItem& item : removal.items) {
    Say(out, ItemLine(directory, item));
    // os::RemovalKeeps decides which results count as kept; the count appears only in the closing
    // line.
    if (os::RemovalKeeps(item.result)) ++kept;
  }
  if (!removal.record_written) {
    // When everything went, the record was to be deleted; otherwise it was to be written anew
    // listing what was kept. The message names whichever of the two failed.
    err << "qinstall: " << record_name << ": the install record cannot be "
        << (removal.everything_went ? "removed" : "written anew") << "\n";
  }
  // Both are needed: all items gone but the record left standing still exits with kExitKept.
  if (removal.everything_went && removal.record_written) {
    Say(out, "uninstalled from " + Shown(command.target));
    return kExitInstalled;
  }
  Say(out, "not everything was removed from " + Shown(command.target) + ": " +
               std::to_string(kept) + " kept, listed in " + record_name);
  return kExitKept;
}

}  // namespace driver
