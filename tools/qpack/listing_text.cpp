/*
 * Formats inner-archive header fields as text for listings: a DOS date-and-time stamp, zero-padded
 * hex, a code page 437 name made printable, and an entry's name led, for Unix entries, by its mode
 * in ls form.
 */
#include "tools/qpack/listing_text.h"

#include <cstdio>

#include "archive/block_walk.h"
#include "os/shown_text.h"

namespace tools {

std::string StampText(os::DosStamp stamp) {
  unsigned time = stamp & 0xFFFF;
  unsigned date = stamp >> 16;
  char text[32];
  // The date sits in the high 16 bits, with years counted from 1980. Seconds are stored in
  // two-second units, so a stored 15 prints as 30.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  return text;
}

std::string HexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string ShownName(const os::ShortString& name) {
  return os::ShownText(name.view(), os::TextCode::kCp437);
}

std::string ListedEntryName(const os::ShortString& name, const archive::FileBlockHeader& header) {
  if (!archive::IsUnixEntry(header)) return ShownName(name);
  const uint32_t mode = header.attributes;
  char type = '?';
  switch (mode & archive::kUnixTypeMask) {
    case 0:
    case archive::kUnixRegular:
      type = '-';
      break;
    case archive::kUnixDirectory:
      type = 'd';
      break;
    // The POSIX symbolic-link type.
    case 0120000:
      type = 'l';
      break;
    default:
      break;
  }
  std::string text(1, type);
  const char* const kLetters = "rwxrwxrwx";
  // Bit 8 (0400) gives the owner's read letter at text[1], down to bit 0 (01) at text[9]: mode
  // 0100755 gives "-rwxr-xr-x".
  for (int bit = 8; bit >= 0; --bit)
    text += (mode & (1u << bit)) != 0 ? kLetters[8 - bit] : '-';
  // Set-user-ID, set-group-ID and sticky are shown, as ls does, though never given to a file.
  if (mode & 04000) text[3] = (mode & 0100) ? 's' : 'S';
  if (mode & 02000) text[6] = (mode & 010) ? 's' : 'S';
  if (mode & 01000) text[9] = (mode & 01) ? 't' : 'T';
  return text + " " + archive::ShownEntryName(name, header);
}

}  // namespace tools
