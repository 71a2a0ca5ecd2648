// qinstall: the installer's program entry on a real terminal.

#include <cstdio>

#include "driver/startup.h"
#include "platform/video.h"

int main() {
  if (!platform::VideoOpen(platform::VideoBackend::kTerminal)) {
    std::fputs("qinstall: no terminal to run in (it needs one whose type TERM names)\n", stderr);
    return 1;
  }
  driver::Entry();
}
