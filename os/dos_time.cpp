#include "os/dos_time.h"

namespace os {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kDosLastYear = kDosEpochYear + 127;
constexpr DosStamp kFirstStamp = (1u << 16 | 1u << 21);  // 1980-01-01 00:00:00
constexpr DosStamp kLastStamp = (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);

}  // namespace

DosStamp StampFromTime(std::time_t time) {
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return kFirstStamp;
  const int year = local.tm_year + 1900;
  if (year < kDosEpochYear) return kFirstStamp;
  if (year > kDosLastYear) return kLastStamp;
  const auto date =
      static_cast<DosStamp>((year - kDosEpochYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  const auto clock = static_cast<DosStamp>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
  return date << 16 | clock;
}

std::time_t TimeFromStamp(DosStamp stamp) {
  const DosStamp date = stamp >> 16;
  const DosStamp clock = stamp & 0xFFFF;
  std::tm local{};
  local.tm_year = static_cast<int>(date >> 9) + kDosEpochYear - 1900;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>(clock >> 11);
  local.tm_min = static_cast<int>((clock >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(clock & 0x1F) * 2;
  local.tm_isdst = -1;  // the zone's rule for that day decides
  return std::mktime(&local);
}

}  // namespace os
