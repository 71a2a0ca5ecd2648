// Selecting entries by the run's mask (names split as os/text_utils.h says).

#include <gtest/gtest.h>

#include "archive/name_match.h"

namespace archive {
namespace {

struct MatchCase {
  const char* mask;
  const char* name;
  bool match;
};

TEST(MatchWildcard, StarQuestionMarkDotAndCase) {
  const MatchCase cases[] = {
      {"*.*", "SETUP.EXE", true},
      {"*.*", "README", true},  // a "." in the mask matches the end of a name without extension
      {"*.*", ".PROFILE", true},
      {"*.*", "A.B.C", false},  // "*" stops at the first "."
      {"*.*", "", true},
      {"*", "SETUP", true},
      {"*", "SETUP.EXE", false},
      {"*.EXE", "setup.exe", true},  // letters compare without regard to case
      {"*.EXE", "SETUP.COM", false},
      {"ABC?", "ABC", false},  // "?" needs a character that is there
      {"ABC?", "ABCD", true},
      {"A?TXT", "A.TXT", true},  // and it matches a "."
      {"S*.E*", "SETUP.EXE", true},
      {"S*.E*", "XETUP.EXE", false},
      {"README.TXT", "README.TXT", true},
      {"README.TXT", "README.TX", false},
      {"README.TX", "README.TXT", false},
      {"README.", "README", true},
      {"README..", "README", true},
      {"", "", true},
      {"", "A", false},
      {"\x84*.*", "\x84X.Y", true},  // bytes above 0x7F compare exactly
      {"\x84*.*",
       "\x8E"
       "X.Y",
       false},  // and are not case-folded
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchWildcard(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

TEST(CompareNoCase, EqualityAndPrefix) {
  EXPECT_TRUE(CompareNoCase("docs\\", "DOCS\\", false));
  EXPECT_FALSE(CompareNoCase("DOCS\\", "DOCS\\SUB\\", false));
  EXPECT_TRUE(CompareNoCase("DOCS\\", "docs\\sub\\", true));
  EXPECT_TRUE(CompareNoCase("", "ANY\\", true));
  EXPECT_FALSE(CompareNoCase("DOCS\\SUB\\", "DOCS\\", true));
  EXPECT_FALSE(CompareNoCase("[", "{", false));  // only a-z fold, not the bytes next to them
}

TEST(IsSelected, MaskNameAndDirectory) {
  const MatchCase cases[] = {
      // mask, entry name, selected
      {"*.*", "README", true},
      {"*.*", "SETUP.EXE", true},
      {"*.*", ".PROFILE", true},
      {"*.*", "A.B.C", false},
      {"*.*", "DOCS\\README.TXT", true},  // any stored directory
      {"*.EXE", "BIN\\setup.exe", true},
      {"DOCS\\*.*", "docs\\README.TXT", true},
      {"DOCS\\*.*", "DOCS\\SUB\\README.TXT", true},  // with wildcards: a directory prefix
      {"DOCS\\*.*", "README.TXT", false},
      {"DOCS\\README.TXT", "DOCS\\README.TXT", true},
      {"DOCS\\README.TXT", "DOCS\\SUB\\README.TXT", false},  // without: the same directory
      {"README.TXT", "DOCS\\README.TXT", false},
      {"README.TXT", "README.TXT", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(IsSelected(c.name, c.mask), c.match) << c.mask << " selects " << c.name;
  }
}

}  // namespace
}  // namespace archive
