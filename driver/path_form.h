#pragma once
// The path form (section IPath): up to seven fields, each a label with a help topic. Field 6 is
// the target directory, edited with the input line; every other field is a component toggle
// that Enter switches between the off and on texts of ButDef. Up, Down, Home, End, PgUp and
// PgDn move between the fields (no wrapping); F10 finishes when a directory is set (NoPth
// otherwise); Esc asks whether to cancel (InCan: Yes ends the run, No comes back).

#include <array>
#include <cstdint>

#include "control/form_layout.h"
#include "os/short_string.h"

namespace driver {

using control::kDirectoryField;
using control::kMaxFormFields;
inline constexpr int kLastToggleShownAtStart = 5;       // fields 1 to 5 show their state at once
inline constexpr uint8_t kDirectoryEditOptions = 0x03;  // upper case, path
inline constexpr uint8_t kInputTextAttribute = 0x1F;    // A0 of the input line's scheme

struct FormField {
  int16_t column = 0;
  int16_t row = 0;
  uint16_t code = 0;  // high number * 256 + low number
  os::ShortString label;
  os::ShortString topic;  // at most 5 bytes
  int16_t value_column = 0;
  int16_t value_row = 0;
  bool on = false;
};

struct PathForm {
  std::array<FormField, kMaxFormFields> fields;
  int count = 0;    // fields in use
  int current = 1;  // 1-based
};

// Runs the form. Returns with TargetDirectory set (not empty), the component flags taken from
// the fields' states, the form closed and the help topic cleared.
void RunPathForm();

}  // namespace driver
