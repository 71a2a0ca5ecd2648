#include "tools/qpack/listing_text.h"

#include <cstdio>

#include "os/shown_text.h"

namespace tools {

std::string StampText(os::DosStamp stamp) {
  unsigned time = stamp & 0xFFFF;
  unsigned date = stamp >> 16;
  char text[32];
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

std::string DamagedBlockText(int64_t block_start, archive::BlockDamage damage) {
  const char* block = block_start == archive::kMarkerSize ? "main header" : "block";
  return std::string("damaged ") + block + " at offset " + std::to_string(block_start) + ": " +
         std::string(archive::BlockDamageText(damage));
}

}  // namespace tools
