/*
 * Builds a fixed package image in memory: the signature, then one group for each kGroups entry. A
 * group is a header holding the two names and the data size, followed by data_size zero bytes.
 * Each code is a component number combined with directory bits shifted into place, and the last
 * entry also carries the documentation bit.
 */
#include "tools/preview/builtin_package.h"

#include <string>

#include "archive/byte_order.h"
#include "archive/package_format.h"

namespace tools::preview {
namespace {

struct BuiltinGroup {
  uint16_t code;  // component, directory and documentation bits: the first name is code.PAK
  const char* lead;
  int32_t data_size;
};

// Directory values are moved to their bit position in the code so they can be or'ed with the
// component number.
constexpr uint16_t kDocument = static_cast<uint16_t>(archive::GroupSubDir::kDocument)
                               << archive::kGroupSubDirShift;
constexpr uint16_t kTemplate = static_cast<uint16_t>(archive::GroupSubDir::kTemplate)
                               << archive::kGroupSubDirShift;
constexpr uint16_t kRegister = static_cast<uint16_t>(archive::GroupSubDir::kRegister)
                               << archive::kGroupSubDirShift;

constexpr BuiltinGroup kGroups[] = {
    {0, "PROGRAM.CMD", 6000},
    {1, "TOOLS.CMD", 2000},
    {2 | kTemplate, "REQUEST.TPL", 3000},
    {3 | kRegister, "REGISTER.FRM", 1500},
    {4 | kDocument, "WHATSNEW.TXT", 2500},
    {5 | kDocument | archive::kGroupDocumentation, "MANUAL.SRC", 5000},
};

void PutName(uint8_t* field, const std::string& name) {
  field[0] = static_cast<uint8_t>(name.size());
  for (std::size_t i = 0; i < name.size(); ++i)
    field[1 + i] = static_cast<uint8_t>(name[i]);
}

}  // namespace

std::vector<uint8_t> BuiltinPackageImage() {
  std::vector<uint8_t> image(archive::kPackageSignatureSize);
  archive::StoreLe32(image.data(), archive::kPackageSignature);
  for (const BuiltinGroup& group : kGroups) {
    const std::size_t header = image.size();
    // resize zero-fills, so the header bytes not written below and the whole data area are zeros.
    image.resize(header + archive::kGroupHeaderSize + static_cast<std::size_t>(group.data_size));
    uint8_t* p = image.data() + header;
    // The first name is the code in decimal plus .PAK; for example, code 0 gives "0.PAK".
    PutName(p + archive::kGroupFirstNameOffset, std::to_string(group.code) + ".PAK");
    PutName(p + archive::kGroupSecondNameOffset, group.lead);
    archive::StoreLe32(p + archive::kGroupDataSizeOffset, static_cast<uint32_t>(group.data_size));
  }
  return image;
}

}  // namespace tools::preview
