/*
 * Runs the path form. SetUp lays out the fields from the control file's form layout and highlights
 * field 1. RunPathForm then loops on Navigate, which moves the highlight and keeps the install
 * state's help topic on the current field. Enter edits the directory field in the input line or
 * flips a toggle field. F10 leaves only once a target directory is set, and Esc asks whether to
 * cancel. On leaving, the toggle states become the component flags, with component 0 on.
 */
#include "driver/path_form.h"

#include <algorithm>
#include <string>

#include "control/form_layout.h"
#include "driver/button_definitions.h"
#include "driver/install_state.h"
#include "driver/section_texts.h"
#include "driver/window_placement.h"
#include "ui/colour_schemes.h"
#include "ui/edit_line.h"
#include "ui/markup_text.h"
#include "ui/message_box.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace driver {

namespace {

constexpr int16_t kWholeLabel = -1;   // HighlightBar: up to the first blank
constexpr int16_t kInCanDefault = 1;  // No
constexpr int16_t kAnswerYes = 0;

// Fields are numbered from 1, so number must lie between 1 and the array's size; the index is not
// checked.
FormField& Field(PathForm& form, int number) {
  return form.fields[static_cast<size_t>(number - 1)];
}

// Writes the toggle text of the field's state at its value position. The cells of the longer
// of the two texts are cleared first, so that a shorter text leaves nothing of a longer one.
void ShowToggle(const FormField& field) {
  const DefinedTexts& texts = DriverTexts();
  const int32_t cells =
      std::max(ui::TextCells(texts.toggle_on.view()), ui::TextCells(texts.toggle_off.view()));
  ui::WriteTextAt(field.value_column, field.value_row,
                  os::ShortString(std::string(static_cast<std::size_t>(cells), ' ')));
  ui::WriteTextAt(field.value_column, field.value_row,
                  field.on ? texts.toggle_on : texts.toggle_off);
}

void Highlight(const FormField& field) {
  ui::HighlightBar(field.column, field.row, kWholeLabel);
}

void SetUp(PathForm& form) {
  const control::FormLayout layout = control::ReadFormLayout();
  ShowStatus(layout.status.text);
  ui::OpenWindow(DialogueRect(layout.width.value, layout.height.value, kLowerRowBase),
                 ui::kStyleFrameShadow, ui::kSchemeTitle);
  ui::WriteTextAt(0, 0, layout.title.text);
  // Set before any edit, so that EditDirectory's input line draws in kInputTextAttribute.
  ui::Scheme(ui::kSchemeInputLine).attr[0] = kInputTextAttribute;
  form.count = static_cast<int>(layout.fields.size());
  for (int i = 1; i <= form.count; ++i) {
    const control::FormFieldLayout& read = layout.fields[static_cast<std::size_t>(i - 1)];
    FormField& field = Field(form, i);
    field.column = static_cast<int16_t>(read.column.value);
    field.row = static_cast<int16_t>(read.row.value);
    field.code = read.code;
    field.label = read.label.text;
    field.topic = read.help_topic;
    ui::WriteTextAt(field.column, field.row, field.label);
    // The cursor left just past the label marks where this field's value is written later.
    const ui::CursorPosition value = ui::GetCursor();
    field.value_column = value.column;
    field.value_row = value.row;
    field.on = read.starts_on;
    // Later fields show no toggle text until Enter flips them.
    if (i <= kLastToggleShownAtStart) ShowToggle(field);
  }
  InstallState& state = Install();
  state.components[0] = true;
  // The directory starts empty on every run, so F10 is refused with NoPth until one has been
  // edited in.
  state.target_directory = os::ShortString();
  form.current = 1;
  if (form.count > 0) {
    state.help_topic = Field(form, 1).topic;
    Highlight(Field(form, 1));
  }
}

// Reads keys until the current field changes or Enter, Esc or F10 comes; returns that key.
ui::KeyCode Navigate(PathForm& form) {
  for (;;) {
    const ui::KeyCode key = ui::ReadKey();
    if (key == ui::kKeyEnter || key == ui::kKeyEsc || key == ui::kKeyF10) return key;
    int next = form.current;
    switch (key) {
      case ui::kKeyUp:
        // Up and Down stop at the ends without wrapping. For example, Down on field 3 of 3 leaves
        // next at 3 and nothing is redrawn.
        next = std::max(1, form.current - 1);
        break;
      case ui::kKeyDown:
        next = std::min(form.count, form.current + 1);
        break;
      case ui::kKeyHome:
      case ui::kKeyPgUp:
        next = 1;
        break;
      case ui::kKeyEnd:
      case ui::kKeyPgDn:
        next = form.count;
        break;
      default:
        break;
    }
    // next >= 1 stops End, PgDn or Down from selecting field 0 when the form has no fields, where
    // count is 0.
    if (next != form.current && next >= 1) {
      ui::RemoveHighlight();
      form.current = next;
      Install().help_topic = Field(form, next).topic;
      Highlight(Field(form, next));
    }
  }
}

void EditDirectory(PathForm& form) {
  FormField& field = Field(form, kDirectoryField);
  ui::RemoveHighlight();
  InstallState& state = Install();
  state.target_directory =
      ui::EditLine(static_cast<int16_t>(field.value_column - 1), field.value_row,
                   state.target_directory, field.code, kDirectoryEditOptions);
  Highlight(field);
}

}  // namespace

void RunPathForm() {
  PathForm form;
  SetUp(form);
  InstallState& state = Install();
  for (;;) {
    const ui::KeyCode key = Navigate(form);
    // form.count > 0 keeps Field from indexing into an empty form.
    if (key == ui::kKeyEnter && form.count > 0) {
      if (form.current == kDirectoryField) {
        EditDirectory(form);
      } else {
        FormField& field = Field(form, form.current);
        field.on = !field.on;
        ShowToggle(field);
      }
    } else if (key == ui::kKeyF10) {
      if (!state.target_directory.empty()) break;
      const ui::ButtonSet ok = ui::OkButtons();
      SectionBox("NoPth", ui::kSchemeQuestion, &ok, 0);
    } else if (key == ui::kKeyEsc) {
      // The form is hidden while the InCan box stands and shown again when the answer is No. Yes
      // calls EndRun.
      ui::HideWindow();
      const ui::ButtonSet yes_no = ui::YesNoButtons();
      if (SectionBox("InCan", ui::kSchemeQuestion, &yes_no, kInCanDefault) == kAnswerYes) EndRun();
      ui::ReshowWindow();
    }
  }
  // Field i sets component i, and fields at or beyond kComponentCount have no component.
  for (int i = 1; i <= form.count && i < archive::kComponentCount; ++i) {
    state.components[static_cast<size_t>(i)] = Field(form, i).on;
  }
  state.components[0] = true;
  ui::CloseWindow();
  state.help_topic = os::ShortString();
}

}  // namespace driver
