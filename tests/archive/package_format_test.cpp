// The package archive's outer layer: signature, group headers and GroupCode.

#include <gtest/gtest.h>

#include "archive/byte_order.h"
#include "archive/package_check.h"
#include "archive/package_format.h"
#include "archive_builder.h"

namespace archive {
namespace {

using archive_test::Bytes;

void PutName(Bytes& image, size_t at, const std::string& name) {
  image[at] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), image.begin() + static_cast<long>(at) + 1);
}

// Signature, then one group per (first name, second name, data).
Bytes PackageImage(const std::vector<std::tuple<std::string, std::string, Bytes>>& groups) {
  Bytes image(kPackageSignatureSize);
  StoreLe32(image.data(), kPackageSignature);
  for (const auto& [first, second, data] : groups) {
    size_t at = image.size();
    image.resize(at + kGroupHeaderSize, 0);
    PutName(image, at + kGroupFirstNameOffset, first);
    PutName(image, at + kGroupSecondNameOffset, second);
    StoreLe32(image.data() + at + kGroupDataSizeOffset, static_cast<uint32_t>(data.size()));
    image.insert(image.end(), data.begin(), data.end());
  }
  return image;
}

int32_t Size(const Bytes& image) {
  return static_cast<int32_t>(image.size());
}

TEST(PackageSignature, SharedValueReadsQVPK) {
  Bytes image = PackageImage({});
  EXPECT_EQ(std::string(image.begin(), image.end()), "QVPK");
  EXPECT_TRUE(HasPackageSignature(image.data(), Size(image)));
  image[3] ^= 1;
  EXPECT_FALSE(HasPackageSignature(image.data(), Size(image)));
  EXPECT_FALSE(HasPackageSignature(image.data(), 3));
  // The signature alone: no groups, and nothing to read at its end.
  PackageGroup group;
  image = PackageImage({});
  EXPECT_FALSE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group));
}

TEST(ReadPackageGroup, WalksGroupsToTheEnd) {
  Bytes image = PackageImage({{"33025.PAK", "README.TXT", {1, 2, 3}}, {"READ.ME", "X", {}}});
  PackageGroup group;
  ASSERT_TRUE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group));
  EXPECT_EQ(group.first_name, "33025.PAK");
  EXPECT_EQ(group.second_name, "README.TXT");
  ASSERT_EQ(group.data_size, 3);
  EXPECT_EQ(group.data[2], 3);
  EXPECT_EQ(group.next_offset, kPackageSignatureSize + kGroupHeaderSize + 3);
  ASSERT_TRUE(ReadPackageGroup(image.data(), Size(image), group.next_offset, group));
  EXPECT_EQ(group.first_name, "READ.ME");
  EXPECT_EQ(group.data_size, 0);
  EXPECT_EQ(group.next_offset, Size(image));
}

TEST(ReadPackageGroup, RefusesHeaderOrDataPastTheEndAndBadSizes) {
  const Bytes valid = PackageImage({{"1.PAK", "A.TXT", {9, 9, 9, 9}}});
  PackageGroup group;
  ASSERT_TRUE(ReadPackageGroup(valid.data(), Size(valid), kPackageSignatureSize, group));

  // Data one byte past the end.
  Bytes image = valid;
  image.pop_back();
  EXPECT_FALSE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group));
  // Header cut short.
  EXPECT_FALSE(ReadPackageGroup(valid.data(), kPackageSignatureSize + kGroupHeaderSize - 1,
                                kPackageSignatureSize, group));
  // Negative data size, and one so large that offset + size would wrap.
  for (uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    image = valid;
    StoreLe32(image.data() + kPackageSignatureSize + kGroupDataSizeOffset, size);
    EXPECT_FALSE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group)) << size;
  }
  // A name length that does not fit its 12-character field.
  image = valid;
  image[kPackageSignatureSize + kGroupSecondNameOffset] = 13;
  EXPECT_FALSE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group));
  // Offsets outside the image.
  EXPECT_FALSE(ReadPackageGroup(valid.data(), Size(valid), Size(valid) + 1, group));
  EXPECT_FALSE(ReadPackageGroup(valid.data(), Size(valid), -1, group));
}

TEST(ReadPackageGroup, ReadsNoNameCharacterBeyondTheLengthByte) {
  Bytes image = PackageImage({{"AB", "CD", {}}});
  image[kPackageSignatureSize + 3] = 'Z';  // third character of the first name field
  PackageGroup group;
  ASSERT_TRUE(ReadPackageGroup(image.data(), Size(image), kPackageSignatureSize, group));
  EXPECT_EQ(group.first_name, "AB");
}

TEST(GroupCode, FromTheBaseNameOfTheFirstName) {
  struct Case {
    const char* first_name;
    uint16_t code;
  };
  const Case cases[] = {
      {"33025.PAK", 0x8101}, {"$8101.PAK", 0x8101}, {"READ.ME", 0},     {"0.PAK", 0},
      {"257", 0x0101},       {"65537.PAK", 1},      {"-1.PAK", 0xFFFF}, {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GroupCode(c.first_name), c.code) << c.first_name;

  uint16_t code = GroupCode("33025.PAK");
  EXPECT_EQ(GroupComponent(code), 1);
  EXPECT_EQ(GroupSubDirectory(code), GroupSubDir::kDocument);
  EXPECT_TRUE(GroupIsDocumentation(code));
  EXPECT_EQ(GroupSubDirectory(GroupCode("$300")), GroupSubDir::kRegister);
  EXPECT_FALSE(GroupIsDocumentation(GroupCode("$7FFF")));
}

// Regression: a group name holding DEL was taken, though every other control byte is refused:
// group names follow the rule of the entry names.
TEST(IsSafeGroupName, RefusesEveryControlByteAndDel) {
  for (int byte = 0; byte < 0x100; ++byte) {
    const std::string name = "A" + std::string(1, static_cast<char>(byte)) + ".PAK";
    const bool control = byte < 0x20 || byte == 0x7F;
    const bool path = byte == '\\' || byte == '/' || byte == ':';
    EXPECT_EQ(IsSafeGroupName(os::ShortString(name)), !control && !path) << byte;
  }
}

}  // namespace
}  // namespace archive
