// qinstall: the installer's program entry on a real terminal.

#include <cstdio>

#include "driver/startup.h"
#include "platform/runtime.h"
#include "platform/video.h"

int main() {
  platform::IgnoreFileSizeSignal();
  if (!platform::VideoOpen(platform::VideoBackend::kTerminal)) {
    std::fputs(
        "qinstall: cannot take over the terminal: run it in a terminal window whose type ($TERM) "
        "is known and can place the cursor\n",
        stderr);
    return 1;
  }
  driver::Entry();
}
