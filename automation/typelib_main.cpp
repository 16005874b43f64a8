// Writes the human-readable type library of the control to the named file,
// or to standard output.
#include <cstdio>
#include <string>

#include "automation/monitor_ctrl_tables.h"

int main(int argc, char** argv) {
  const std::string text = vorn::PrintTypeLibrary(vorn::IVORNMonitorCtrlTable<vorn::DescribedControl>(),
                                                  vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>());
  FILE* f = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (!f) {
    std::fprintf(stderr, "vorn-typelib: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != stdout) std::fclose(f);
  return ok ? 0 : 1;
}
