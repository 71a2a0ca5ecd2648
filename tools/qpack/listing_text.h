#pragma once
// Text forms of inner-archive header fields, shared by qpack's listings (`qpack l`, `qpack bin
// list`), so that the same field reads the same in both.

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "os/file_services.h"
#include "os/short_string.h"

namespace tools {

// A DosStamp as "YYYY-MM-DD HH:MM:SS", fields taken as they are stored.
std::string StampText(os::DosStamp stamp);

// value in upper-case hex, zero-padded to at least digits digits ("0102", "CBF43926").
std::string HexText(uint32_t value, int digits);

// A name as stored in a package or archive (code page 437, the installer's character set) as
// the author reads it: UTF-8, as the installer names the file it writes, with every control byte
// shown as an escape (os/shown_text.h). Every name and text qpack prints from a package,
// archive, manifest or control file goes through os::ShownText, this for short strings.
std::string ShownName(const os::ShortString& name);
// An entry's name as listed: a Unix entry's mode as ls shows it and its whole path in UTF-8 with
// "/" between its parts ("-rwxr-xr-x bin/mintleaf"); any other entry's name as ShownName. The
// name alone is archive::ShownEntryName (archive/block_walk.h).
std::string ListedEntryName(const os::ShortString& name, const archive::FileBlockHeader& header);

}  // namespace tools
