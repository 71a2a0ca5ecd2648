#pragma once
// Section IPath, as the path form reads it: the status text, the window's width and height, a
// field count, the title, then per field its column, row, high and low number, label and help
// topic. At most seven fields are read; field 6 is the target directory, every other field a
// component toggle whose state starts as bit 0 of its low number.

#include <cstdint>
#include <vector>

#include "control/sections.h"
#include "os/short_string.h"

namespace control {

inline constexpr int kMaxFormFields = 7;
inline constexpr int kDirectoryField = 6;
inline constexpr std::size_t kHelpTopicLength = 5;  // F1 looks for "{" + topic + "}"

struct FormFieldLayout {
  SectionNumber column;
  SectionNumber row;
  SectionNumber high;  // the directory field: the input line's visible width
  SectionNumber low;   // the directory field: its maximum length; a toggle: its state (bit 0)
  SectionText label;
  SectionText topic;  // as written; the form keeps help_topic
  // As the form keeps them:
  uint16_t code = 0;           // high * 256 + low, each taken as one byte
  os::ShortString help_topic;  // the first kHelpTopicLength bytes of topic
  bool starts_on = false;      // bit 0 of the low number
};

struct FormLayout {
  SectionText status;
  SectionNumber width;
  SectionNumber height;
  SectionNumber count;  // as written
  SectionText title;
  std::vector<FormFieldLayout> fields;  // the fields read: count bounded to 0 and kMaxFormFields
  SectionCursor after;
};

FormLayout ReadFormLayout();

}  // namespace control
