// The control file is outside input: descrambled bytes go through the line reader, the section
// search and the tokenizer to the end of the file. The bytes lie at the very end of their block,
// so that reading one byte past them is caught at once.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "control/button_layout.h"
#include "control/control_file.h"
#include "control/form_layout.h"
#include "control/licence_layout.h"
#include "control/logo_layout.h"
#include "control/run_layout.h"
#include "control/sections.h"
#include "decode/scrambler.h"
#include "os/file_services.h"

namespace {

void IgnoreMissingSection(const os::ShortString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto count = static_cast<int32_t>(size);
  void* block = nullptr;
  os::MemAlloc(block, static_cast<uint32_t>(size));
  auto* bytes = static_cast<uint8_t*>(block);
  std::memcpy(bytes, data, size);
  // The fuzzer's bytes are the file as it lies on disk: descramble them as the loader does.
  decode::ScramblerSeed();
  decode::ScramblerApply(bytes, count);
  control::AdoptControlFile(bytes, count);
  control::Control().missing_section = IgnoreMissingSection;

  int32_t remaining = count;
  control::ReadBufferLine(bytes, remaining);
  for (int32_t offset = 0; offset < count;) {
    const int32_t before = offset;
    control::StripMarkup(control::ReadControlLine(offset));
    if (offset == before) __builtin_trap();  // a line read must always advance
  }

  // Every header-looking name in the file, then tokens and numbers to the end.
  const char* names[] = {"Logo", "ButDef", "IPath", "UnpErr", "Help"};
  for (const char* name : names) {
    control::SectionCursor cursor = control::FindSection(name);
    for (int tokens = 0; cursor.remaining > 0; ++tokens) {
      const int32_t before = cursor.remaining;
      if ((tokens & 1) != 0) {
        control::NextNumber(cursor);
      } else {
        control::NextToken(cursor);
      }
      if (cursor.remaining > before || cursor.remaining < 0) __builtin_trap();
      if (cursor.remaining == before) break;  // only blanks are left
    }
  }
  control::ReadMessageSection("Done");
  // The layout readers: every value they give stands inside the file, where they read it (an
  // empty token at the end of the file leaves the cursor where it was, before its place).
  const auto inside = [count](const control::SectionText& text) {
    if (text.offset < 0 || text.offset > count || text.end < 0 || text.end > count)
      __builtin_trap();
    if (!text.text.empty() && text.end <= text.offset) __builtin_trap();
  };
  const control::LicenceLayout licence = control::ReadLicenceLayout();
  for (const control::SectionText& line : licence.lines)
    inside(line);
  const control::FormLayout form = control::ReadFormLayout();
  for (const control::FormFieldLayout& field : form.fields)
    inside(field.topic);
  const control::RunLayout run = control::ReadRunLayout();
  for (const control::RunLineLayout& line : run.lines)
    inside(line.label);
  for (const control::LogoLine& line : control::ReadLogoLayout().lines)
    inside(line.text);
  inside(control::ReadButtonDefinitionsLayout().toggle_on);
  control::AdoptControlFile(nullptr, 0);
  return 0;
}
