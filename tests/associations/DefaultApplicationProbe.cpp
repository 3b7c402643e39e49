// Prints the program's answer for the default application of each type named
// on its command line, one line each (empty: none). GLib reads the desktop's
// folders once per process, so every prepared desktop gets a process of its own.
#include <cstdio>

#include "XdgMimeApps.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto handler = folion::xdg::DefaultApplication(QString::fromUtf8(argv[i]));
    std::printf("%s\n", handler ? handler->Id.toUtf8().constData() : "");
  }
  return 0;
}
