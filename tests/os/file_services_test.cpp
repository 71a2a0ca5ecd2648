/*
 * Tests of the os file services, driven through DOS-style names that the fixture maps onto a fresh
 * scratch directory under /tmp. Each test writes host files with the standard library, calls the
 * services, and checks both the return value and the host file system. The shared conventions are
 * -1 for a failed call, a short count for a write that runs out of room, and names matched
 * whatever their case. Stamps go both ways between DOS fields and local time, and the memory
 * blocks are checked as zeroed, distinct and ended with exit code 216 when misused.
 */
#include "os/file_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/dos_time.h"

namespace {

namespace fs = std::filesystem;
using os::ShortString;

// A scratch directory under /tmp, reached through DOS-style names (C:\tmp\qv_files_...\).
class FileServicesTest : public testing::Test {
 protected:
  // mkdtemp replaces the six X's in place, so the array holds the directory's real name once the
  // call succeeds.
  void SetUp() override {
    char pattern[] = "/tmp/qv_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // ro.txt may be absent in most tests, so the error code takes the failure instead of an
  // exception; owner_all restores write access before remove_all runs.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_ / "ro.txt", fs::perms::owner_all, ignored);
    fs::remove_all(root_);
  }
  // For example, a root of /tmp/qv_files_ab12cd with rest "NO\SUCH\DIR.TXT" gives
  // "C:\tmp\qv_files_ab12cd\NO\SUCH\DIR.TXT". An empty rest leaves a trailing backslash, which
  // names the directory itself.
  ShortString Dos(const std::string& rest) const {
    std::string path = "C:" + root_.string() + "\\" + rest;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return ShortString(path);
  }
  void WriteHostFile(const std::string& name, const std::string& contents) const {
    std::ofstream(root_ / name, std::ios::binary) << contents;
  }
  fs::path root_;
};

TEST_F(FileServicesTest, CreateWriteReadRoundTripsAndCreateEmptiesAnExistingFile) {
  WriteHostFile("DATA.BIN", std::string(1000, 'x'));
  const os::FileHandle out = os::FileCreate(Dos("data.bin"), os::kOpenReadWriteShared);
  ASSERT_NE(out, -1);
  EXPECT_EQ(os::FileSize(out), 0);  // the 1,000 bytes are gone
  EXPECT_EQ(os::FileWrite(out, "hello", 5), 5);
  EXPECT_EQ(os::FileClose(out), 0);
  // The lower-case name given to FileCreate reached the existing upper-case host file.
  EXPECT_EQ(fs::file_size(root_ / "DATA.BIN"), 5u);  // the existing name, not a second file

  const os::FileHandle in = os::FileOpenRead(Dos("DATA.BIN"), os::kOpenReadShared);
  ASSERT_NE(in, -1);
  char buffer[16] = {};
  EXPECT_EQ(os::FileRead(in, buffer, 16), 5);  // end of file gives a smaller count
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(os::FileSeek(in, 1), 1);
  EXPECT_EQ(os::FileRead(in, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "el");
  EXPECT_EQ(os::FileClose(in), 0);
  // A handle already closed is refused rather than closed twice.
  EXPECT_EQ(os::FileClose(in), -1);
}

TEST_F(FileServicesTest, ReadAtReadsAnywhereAndLeavesThePositionAlone) {
  WriteHostFile("DATA.BIN", "0123456789");
  const os::FileHandle in = os::FileOpenRead(Dos("DATA.BIN"), os::kOpenReadShared);
  ASSERT_NE(in, -1);
  EXPECT_EQ(os::FileSeek(in, 2), 2);
  char buffer[16] = {};
  EXPECT_EQ(os::FileReadAt(in, 6, buffer, 16), 4);  // end of file gives a smaller count
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(os::FileReadAt(in, 10, buffer, 1), 0);
  // A negative offset fails outright instead of giving a zero count.
  EXPECT_EQ(os::FileReadAt(in, -1, buffer, 1), -1);
  EXPECT_EQ(os::FileRead(in, buffer, 1), 1);
  EXPECT_EQ(buffer[0], '2') << "the position stayed where FileSeek put it";
  EXPECT_EQ(os::FileLength(in), 10);
  EXPECT_EQ(os::FileClose(in), 0);
  // After close, both the positioned read and the length query fail on the stale handle.
  EXPECT_EQ(os::FileReadAt(in, 0, buffer, 1), -1);
  EXPECT_EQ(os::FileLength(in), -1);
}

TEST_F(FileServicesTest, MissingFilesAndDirectoriesGiveMinusOne) {
  EXPECT_EQ(os::FileOpenRead(Dos("NOPE.TXT"), os::kOpenReadShared), -1);
  EXPECT_EQ(os::FileDelete(Dos("NOPE.TXT")), -1);
  EXPECT_EQ(os::FileOpenRead(Dos(""), os::kOpenReadShared), -1);  // a directory is no file
  EXPECT_EQ(os::FileCreate(Dos("NO\\SUCH\\DIR.TXT"), os::kOpenReadWriteShared), -1);
  // An empty name is a failure, not the current directory.
  EXPECT_EQ(os::FileOpenRead(ShortString(""), os::kOpenReadShared), -1);
  WriteHostFile("gone.txt", "x");
  EXPECT_EQ(os::FileDelete(Dos("GONE.TXT")), 0);
  EXPECT_FALSE(fs::exists(root_ / "gone.txt"));
}

TEST_F(FileServicesTest, FullDiskGivesAShortCountNotMinusOne) {
  // /dev/full refuses every byte as a full disk does.
  const os::FileHandle full = os::FileCreate(ShortString("/dev/full"), os::kOpenReadWriteShared);
  if (full == -1) GTEST_SKIP() << "/dev/full is not available";
  std::vector<char> data(10000, 'z');
  // Not a byte fits, and the count is 0, so a caller cannot mistake a full disk for a bad handle.
  EXPECT_EQ(os::FileWrite(full, data.data(), 10000), 0);
  os::FileClose(full);

  // A disk with room for 4,096 bytes, made with a file-size limit: the first 4,096 go in.
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  // With SIGXFSZ ignored, a write past the limit returns short instead of ending the process. The
  // limit and handler are put back before any ASSERT can return, and the -2 on the next lines
  // keeps a failed create from skipping that.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const os::FileHandle out = os::FileCreate(Dos("BIG.BIN"), os::kOpenReadWriteShared);
  const int32_t written = out == -1 ? -2 : os::FileWrite(out, data.data(), 10000);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_NE(out, -1);
  os::FileClose(out);
  EXPECT_EQ(written, 4096);
}

TEST_F(FileServicesTest, LoadWholeFileReadsEverythingAndAnEmptyFileGivesAnEmptyBlock) {
  // The length is given explicitly because the literal starts with a NUL; it also carries CR LF
  // and 0xFF to show nothing is translated.
  WriteHostFile("control.hlp", std::string("\0line\r\n\xFF", 8));
  uint8_t* block = nullptr;
  ASSERT_EQ(os::LoadWholeFile(Dos("CONTROL.HLP"), block), 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), std::string("\0line\r\n\xFF", 8));
  os::MemFree(block);

  WriteHostFile("empty.hlp", "");
  block = nullptr;
  EXPECT_EQ(os::LoadWholeFile(Dos("EMPTY.HLP"), block), 0);
  ASSERT_NE(block, nullptr);  // a real block, which the caller may give back
  os::MemFree(block);

  block = nullptr;
  // On failure the out pointer is left as it was, here still null.
  EXPECT_EQ(os::LoadWholeFile(Dos("MISSING.HLP"), block), -1);
  EXPECT_EQ(block, nullptr);
}

TEST_F(FileServicesTest, FindFirstAttributeRulesAndWildcards) {
  fs::create_directory(root_ / "Document");
  WriteHostFile("Install.Hlp", "12345");
  WriteHostFile("README", "1");
  WriteHostFile("ro.txt", "1");
  fs::permissions(root_ / "ro.txt", fs::perms::owner_read);

  struct Case {
    std::string pattern;
    uint32_t attributes;
    const char* found;  // nullptr: nothing found
  };
  // A directory needs kAttrDirectory in the request, while files and read-only files match under
  // any request.
  const Case cases[] = {
      {"DOCUMENT", 0, nullptr},  // a directory matches only when asked for
      {"DOCUMENT", os::kAttrDirectory, "Document"},
      {"DOCUMENT", os::kAttrDirectory | os::kAttrVolume, "Document"},
      {"install.hlp", 0, "Install.Hlp"},
      {"install.hlp", os::kAttrDirectory, "Install.Hlp"},  // files match whatever is asked
      {"*.HLP", 0, "Install.Hlp"},
      {"I?STALL.*", 0, "Install.Hlp"},
      {"READ*.*", 0, "README"},  // ".*" also takes a name without extension
      {"*.TXT", 0, "ro.txt"},    // read-only files match without asking
      {"DOC*", 0, nullptr},
      {"DOC*", os::kAttrDirectory, "Document"},
      {"*.XYZ", os::kAttrAnyEntry, nullptr},
      {"NOPE\\*.*", os::kAttrAnyEntry, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " attributes " + std::to_string(c.attributes));
    os::FindRecord record;
    // The result and the record's search_handle agree: 0 with a live handle, or -1 with -1.
    const int32_t result = os::FindFirst(Dos(c.pattern), c.attributes, record);
    if (c.found == nullptr) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(record.search_handle, -1);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(record.name, c.found);
      EXPECT_NE(record.search_handle, -1);
    }
    // FindClose is also called on records whose search found nothing, so it must accept a handle
    // of -1.
    os::FindClose(record);
  }

  os::FindRecord record;
  ASSERT_EQ(os::FindFirst(Dos("INSTALL.HLP"), 0, record), 0);
  EXPECT_EQ(record.size, 5u);
  // A plain writable file reports exactly kAttrArchived and no other bit.
  EXPECT_EQ(record.attributes, os::kAttrArchived);
  os::FindClose(record);
  ASSERT_EQ(os::FindFirst(Dos("RO.TXT"), 0, record), 0);
  EXPECT_EQ(record.attributes & os::kAttrReadOnly, os::kAttrReadOnly);
  os::FindClose(record);
  ASSERT_EQ(os::FindFirst(Dos("document"), os::kAttrDirectory, record), 0);
  EXPECT_EQ(record.attributes, os::kAttrDirectory);
  os::FindClose(record);
}

TEST_F(FileServicesTest, FileQueryFindsFilesAndDirectoriesAndSetsOutputsOnlyWhenFound) {
  fs::create_directory(root_ / "DOCUMENT");
  WriteHostFile("a.doc", "abc");
  int32_t size = 77;
  os::DosStamp stamp = 88;
  // A failed query writes neither output, so 77 and 88 survive.
  EXPECT_EQ(os::FileQuery(Dos("missing"), size, stamp), -1);
  EXPECT_EQ(size, 77);
  EXPECT_EQ(stamp, 88u);
  EXPECT_EQ(os::FileQuery(Dos("A.DOC"), size, stamp), 0);
  EXPECT_EQ(size, 3);
  // A directory is found too, and under a name that differs from it in case.
  EXPECT_EQ(os::FileQuery(Dos("Document"), size, stamp), 0);
}

TEST_F(FileServicesTest, MakeDirPathCreatesEveryLevelAndLeavesExistingPathsAlone) {
  os::MakeDirPath(Dos("PRODUCT\\DOCUMENT\\"));
  EXPECT_TRUE(fs::is_directory(root_ / "PRODUCT" / "DOCUMENT"));
  os::MakeDirPath(Dos("product\\A\\"));  // a one-character last level; an existing level reused
  EXPECT_TRUE(fs::is_directory(root_ / "PRODUCT" / "A"));
  // The existing PRODUCT was reused for "product" instead of a second directory being made.
  EXPECT_FALSE(fs::exists(root_ / "product"));
  os::MakeDirPath(Dos("PRODUCT\\DOCUMENT"));  // exists: nothing happens
  WriteHostFile("PLAIN", "x");
  os::MakeDirPath(Dos("PLAIN\\"));  // names a file: nothing happens
  EXPECT_TRUE(fs::is_regular_file(root_ / "PLAIN"));
  os::MakeDirPath(Dos("PLAIN\\SUB\\"));  // cannot be made; not reported
  EXPECT_FALSE(fs::exists(root_ / "PLAIN" / "SUB"));
}

TEST_F(FileServicesTest, DosStampIsLocalTimeBothWays) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz != nullptr ? old_tz : "";
  ::setenv("TZ", "QVT-3", 1);  // three hours east of UTC, no daylight saving
  ::tzset();
  // 2021-06-15 12:34:56 local time.
  const os::DosStamp stamp = (41u << 25 | 6u << 21 | 15u << 16) | (12u << 11 | 34u << 5 | 28u);
  // The stamp's low field holds half-seconds, so 28 gives 56 seconds; 41 years after 1980 gives
  // 2021.
  const os::FileHandle out = os::FileCreate(Dos("STAMP.TXT"), os::kOpenReadWriteShared);
  ASSERT_NE(out, -1);
  os::FileSetStamp(out, stamp);
  os::FileClose(out);
  struct stat info;
  ASSERT_EQ(::stat((root_ / "STAMP.TXT").c_str(), &info), 0);
  std::tm utc{};
  ::gmtime_r(&info.st_mtime, &utc);
  // 12:34 local, three hours east of UTC, is 09:34 UTC.
  EXPECT_EQ(utc.tm_hour, 9);
  EXPECT_EQ(utc.tm_min, 34);
  EXPECT_EQ(utc.tm_sec, 56);
  int32_t size = 0;
  os::DosStamp back = 0;
  ASSERT_EQ(os::FileQuery(Dos("stamp.txt"), size, back), 0);
  EXPECT_EQ(back, stamp);
  // 57 seconds halves to 28 when rounded down, giving the same stamp as 56.
  EXPECT_EQ(os::StampFromTime(info.st_mtime + 1), stamp);  // odd seconds round down
  // Time 0 falls in 1970, so the year field is 0 with month 1 and day 1, which is 1980-01-01
  // 00:00:00.
  EXPECT_EQ(os::StampFromTime(0), 1u << 21 | 1u << 16);    // before 1980: its first day
  if (old_tz != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// The stamp's time is reckoned from the zone taken once, not by the C library's mktime (which
// looks at the zone file again for every file): both must give the same time, on either side of
// a change of daylight saving and with fields out of their range.
TEST(DosTimeTest, TimeFromStampMatchesTheCalendarInAZoneWithDaylightSaving) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz != nullptr ? old_tz : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  struct Case {
    unsigned year, month, day, hour, minute, half_seconds;
  };
  // The cases include the last minute before the spring jump and the first after it, the autumn
  // change, a leap day, 2100 (no leap day), 2107 (the largest year the 7-bit field holds), and
  // months, days, hours and minutes beyond their range.
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0},     {1997, 2, 15, 12, 0, 0}, {2021, 6, 15, 12, 34, 28},
      {2021, 3, 28, 1, 59, 29},  {2021, 3, 28, 3, 0, 0},  {2021, 10, 31, 3, 0, 0},
      {2000, 2, 29, 23, 59, 29}, {2100, 3, 1, 0, 0, 0},   {2107, 12, 31, 23, 59, 29},
      {1999, 13, 1, 0, 0, 0},    {1999, 0, 1, 0, 0, 0},   {2001, 3, 0, 12, 0, 0},
      {2001, 2, 31, 31, 63, 31}, {2024, 15, 31, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The shifts give 4 bits for the month, 5 for the hour and 6 for the minute, so 15, 31 and 63
    // are the largest values each field can carry.
    const os::DosStamp stamp = ((c.year - 1980) << 25 | c.month << 21 | c.day << 16) |
                               (c.hour << 11 | c.minute << 5 | c.half_seconds);
    std::tm local{};
    local.tm_year = static_cast<int>(c.year) - 1900;
    local.tm_mon = static_cast<int>(c.month) - 1;
    local.tm_mday = static_cast<int>(c.day);
    local.tm_hour = static_cast<int>(c.hour);
    local.tm_min = static_cast<int>(c.minute);
    local.tm_sec = static_cast<int>(c.half_seconds) * 2;
    // -1 lets mktime decide whether daylight saving applies, so both sides resolve the hour near
    // each change the same way.
    local.tm_isdst = -1;
    EXPECT_EQ(os::TimeFromStamp(stamp), std::mktime(&local))
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute;
  }
  if (old_tz != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(CopyBytesTest, CopiesOverlappingRegions) {
  char text[] = "abcdef";
  // The source comes first: "abcd" lands at index 2, giving "ab" then "abcd", so the copy acts
  // like memmove and returns the count.
  EXPECT_EQ(os::CopyBytes(text, text + 2, 4), 4);
  EXPECT_STREQ(text, "ababcd");
  EXPECT_EQ(os::CopyBytes(text + 2, text, 4), 4);
  EXPECT_STREQ(text, "abcdcd");
  EXPECT_EQ(os::CopyBytes(text, text + 1, 0), 0);
}

TEST(MemoryDeathTest, GivingBackAnUnknownOrFreedBlockIsRuntimeError216) {
  int not_a_block = 0;
  // EXPECT_EXIT runs the statement in a child process, so an exit with code 216 ends only the
  // child.
  EXPECT_EXIT(os::MemFree(&not_a_block), testing::ExitedWithCode(216), "");
  EXPECT_EXIT(
      {
        void* block = nullptr;
        os::MemAlloc(block, 16);
        os::MemFree(block);
        os::MemFree(block);
      },
      testing::ExitedWithCode(216), "");
}

TEST(MemoryTest, BlocksAreZeroedAndZeroSizedOnesAreDistinct) {
  void* a = nullptr;
  void* b = nullptr;
  // A zero-size request still yields a real block, and two such blocks have different addresses.
  os::MemAlloc(a, 0);
  os::MemAlloc(b, 0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  void* c = nullptr;
  os::MemAlloc(c, 4096);
  // The last byte of a fresh 4,096-byte block reads 0.
  EXPECT_EQ(static_cast<uint8_t*>(c)[4095], 0);
  os::MemFree(a);
  os::MemFree(b);
  os::MemFree(c);
}

}  // namespace
