/*
 * Reads section IPath token by token in a fixed order: status, width, height, count, title, then
 * six values per field, leaving the cursor behind the last field read.
 */
#include "control/form_layout.h"

#include <algorithm>

namespace control {

namespace {

constexpr int kByteBits = 8;

}  // namespace

FormLayout ReadFormLayout() {
  SectionCursor cursor = FindSection("IPath");
  FormLayout form;
  form.status = ReadSectionText(cursor);
  form.width = ReadSectionNumber(cursor);
  form.height = ReadSectionNumber(cursor);
  form.count = ReadSectionNumber(cursor);
  form.title = ReadSectionText(cursor);
  // A negative count reads no fields, and a larger one stops at seven, leaving the later fields
  // unread.
  const int32_t fields = std::clamp<int32_t>(form.count.value, 0, kMaxFormFields);
  for (int32_t i = 1; i <= fields; ++i) {
    FormFieldLayout field;
    field.column = ReadSectionNumber(cursor);
    field.row = ReadSectionNumber(cursor);
    field.high = ReadSectionNumber(cursor);
    field.low = ReadSectionNumber(cursor);
    field.label = ReadSectionText(cursor);
    field.topic = ReadSectionText(cursor);
    const auto high = static_cast<uint8_t>(field.high.value);
    const auto low = static_cast<uint8_t>(field.low.value);
    // Each number keeps only its low byte: high 2 and low 258 give 2 * 256 + 2 = 514.
    field.code = static_cast<uint16_t>(high << kByteBits | low);
    field.help_topic = os::ShortString(field.topic.text.view().substr(0, kHelpTopicLength));
    field.starts_on = (low & 1) != 0;
    form.fields.push_back(field);
  }
  form.after = cursor;
  return form;
}

}  // namespace control
