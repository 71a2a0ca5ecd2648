#include "driver/document_export.h"

#include <algorithm>

#include "driver/install_storage.h"
#include "driver/section_texts.h"
#include "ui/colour_schemes.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace driver {

bool ExportDocument(const archive::DocumentLead& lead) {
  SectionBox("DoX", ui::kSchemeQuestion, nullptr, 0);  // stays open as the current window
  const control::DocumentConversion write =
      Storage().export_document(lead.target_fd, lead.source_fd, lead.name);
  if (write.source_size < 0) {
    ui::CloseWindow();
    return true;  // no source, no document: nothing was asked of the disk
  }
  ui::Delay(static_cast<uint32_t>(
      std::min<int64_t>(write.source_size / kExportBytesPerMs, kLongestExportPauseMs)));
  ui::CloseWindow();
  return write.written;
}

}  // namespace driver
