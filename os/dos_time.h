#pragma once
// DosStamp <-> system time. A DosStamp is local time, as MS-DOS wrote it: the packed time in
// the low 16 bits (bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours) and the packed date in the
// high 16 bits (bits 0-4 day, 5-8 month, 9-15 years since 1980).

#include <ctime>

#include "os/file_services.h"

namespace os {

// The stamp of a system time, in the local time zone. Odd seconds round down; times before
// 1980-01-01 00:00:00 or after 2107-12-31 23:59:58 give the nearest stamp that exists.
DosStamp StampFromTime(std::time_t time);

// The system time of a stamp read as local time. Out-of-range fields (month 13, day 0, hour 31)
// are carried over as the C library's calendar does.
std::time_t TimeFromStamp(DosStamp stamp);

}  // namespace os
