#pragma once
// Removing what the install record of a target lists (`qinstall --uninstall DIR`). Every name is
// reached from the target's handle, one folder at a time, never through a link: a link standing
// where a recorded folder or file should be is left where it is and reported. A recorded file is
// removed only when it is still a regular file of the recorded size and SHA-256 (its mode may have
// been changed since); any other is kept and reported. Then the recorded folders that are empty
// go, the deepest first. Nothing the record does not list is ever touched. Last the record
// itself goes when everything went; otherwise it is written anew with what was kept, so that a
// later run can try again.

#include <cstdint>
#include <string>
#include <vector>

#include "os/install_record.h"

namespace os {

enum class RemovalResult : uint8_t {
  kRemoved,
  kGone,      // nothing stood there any more (nothing to remove)
  kChanged,   // a file whose size or contents differ from the record: kept
  kLink,      // a symbolic link stands at the name or at a folder on its way: kept, not followed
  kOther,     // not a regular file (a file) or not a folder (a folder): kept
  kNotEmpty,  // a folder that still holds something: kept
  kFailed,    // the system refused to read or remove it: kept
};

struct RemovalItem {
  std::string path;  // as recorded, relative to the target
  bool folder = false;
  RemovalResult result = RemovalResult::kFailed;
};

struct Removal {
  RecordReadState record = RecordReadState::kFailed;  // how the record read; kRead to go on
  int damaged_line = 0;                               // kDamaged: the line
  std::vector<RemovalItem> items;                     // files in record order, then folders
  bool everything_went = false;                       // nothing was kept (gone ones count as gone)
  bool record_written = true;  // the record is removed or rewritten as it should be
};

// True for the results that leave something in place.
bool RemovalKeeps(RemovalResult result);

// Removes the recorded installation from the target open as target_fd.
Removal RemoveRecordedInstallation(int target_fd);

}  // namespace os
