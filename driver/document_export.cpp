#include "driver/document_export.h"

#include "control/document_file.h"
#include "driver/install_state.h"
#include "driver/install_storage.h"
#include "driver/section_texts.h"
#include "ui/colour_schemes.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace driver {

bool ExportDocument(const os::ShortString& source_path) {
  SectionBox("DoX", ui::kSchemeQuestion, nullptr, 0);  // stays open as the current window
  const os::ShortString output =
      control::DocumentOutputName(Install().target_directory, source_path);
  const control::DocumentWrite write = Storage().write_document(source_path, output);
  if (write.source_size < 0) {
    ui::CloseWindow();
    return true;  // no source, no document: nothing was asked of the disk
  }
  ui::Delay(static_cast<uint32_t>(write.source_size / kExportBytesPerMs));
  ui::CloseWindow();
  return write.written;
}

}  // namespace driver
