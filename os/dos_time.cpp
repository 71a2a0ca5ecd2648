#include "os/dos_time.h"

#include <cstdint>

namespace os {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kDosLastYear = kDosEpochYear + 127;
constexpr DosStamp kFirstStamp = (1u << 16 | 1u << 21);  // 1980-01-01 00:00:00
constexpr DosStamp kLastStamp = (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);

constexpr int64_t kMonthsPerYear = 12;
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to the first of month (1-12) of year, in the Gregorian calendar: years
// counted from March on, so that the leap day comes last, in eras of 400 years.
int64_t DaysFromCivil(int64_t year, int64_t month) {
  constexpr int64_t kDaysPerEra = 146097;       // 400 years
  constexpr int64_t kDaysBeforeEpoch = 719468;  // 0000-03-01 to 1970-01-01
  constexpr int64_t kFirstMonthOfYear = 3;      // March
  if (month < kFirstMonthOfYear) --year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month_from_march = month >= kFirstMonthOfYear ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPerEra + day_of_era - kDaysBeforeEpoch;
}

// Seconds east of UTC of the local time zone at time. The zone is read once per process (and
// again after tzset): mktime would look at the zone file again for every file stamped.
int64_t ZoneOffset(int64_t time) {
  const auto at = static_cast<std::time_t>(time);
  std::tm local{};
  if (::localtime_r(&at, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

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
  // Out-of-range months carry into the year, days, hours and minutes into the next larger field.
  const int64_t month_index = static_cast<int64_t>((date >> 5) & 0x0F) - 1;
  const int64_t year = static_cast<int64_t>(date >> 9) + kDosEpochYear +
                       (month_index < 0 ? -1 : month_index / kMonthsPerYear);
  const int64_t month = (month_index + kMonthsPerYear) % kMonthsPerYear + 1;
  const int64_t days = DaysFromCivil(year, month) + static_cast<int64_t>(date & 0x1F) - 1;
  const int64_t local = days * kSecondsPerDay + static_cast<int64_t>(clock >> 11) * 3600 +
                        static_cast<int64_t>((clock >> 5) & 0x3F) * 60 +
                        static_cast<int64_t>(clock & 0x1F) * 2;
  // The zone's offset on that day decides; the offset is looked up at a first guess and again
  // at the time it gives, so that a stamp just across a change of daylight saving gets the
  // offset of its own side.
  std::time_t time = static_cast<std::time_t>(local - ZoneOffset(local));
  time = static_cast<std::time_t>(local - ZoneOffset(time));
  return time;
}

}  // namespace os
