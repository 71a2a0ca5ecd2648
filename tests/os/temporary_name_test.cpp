#include "os/temporary_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Names come from one secret per run and a count, no longer from the system's randomness per
// name: every name of a large group must still be fresh and of the documented form.
TEST(TemporaryNameTest, ManyNamesAreAllDistinctAndOfTheDocumentedForm) {
  constexpr int kNames = 200000;
  constexpr std::size_t kLetters = 10;
  std::set<std::string> seen;
  for (int i = 0; i < kNames; ++i) {
    const std::string name = os::TemporaryName();
    ASSERT_EQ(name.size(), std::strlen(os::kTemporaryPrefix) + kLetters) << name;
    ASSERT_EQ(name.compare(0, std::strlen(os::kTemporaryPrefix), os::kTemporaryPrefix), 0) << name;
    for (std::size_t j = std::strlen(os::kTemporaryPrefix); j < name.size(); ++j) {
      const char c = name[j];
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
          << name;
    }
    ASSERT_TRUE(seen.insert(name).second) << "repeated: " << name;
  }
}

}  // namespace
