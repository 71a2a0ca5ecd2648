#pragma once
// The extraction engine holds archive paths and destination names of at most 80 characters and
// reads names the installer's way (DOS separators, code page 437). A host path given on a
// command line (an author's files for qpack, the target of an unattended installation) is often
// longer, or holds UTF-8 or backslashes. A ShortAlias is a symbolic link with a short, plain name
// in a fresh private directory under /tmp that stands for such a path while one command runs;
// the engine is handed the alias, and the link goes again when the command ends. The link and its
// directory are noted as files in progress (platform/files_in_progress.h), so that a fatal error
// or a signal that ends the process takes them along too.

#include <string>

#include "os/short_string.h"

namespace os {

struct ShortAlias {
  std::string directory;    // the private directory holding the link; empty when none was made
  ShortString name;         // what the engine is given: directory + "/" + a one-letter name
  int directory_note = -1;  // the directory's and the link's notes among the files in progress
  int link_note = -1;
};

// Makes alias stand for host_path (a file or directory that exists, given as the system takes
// it). Returns false with error set when the link cannot be made or cannot be noted.
bool MakeShortAlias(const std::string& host_path, char letter, ShortAlias& alias,
                    std::string& error);

// Removes the link and its directory; nothing when none was made.
void RemoveShortAlias(ShortAlias& alias);

}  // namespace os
