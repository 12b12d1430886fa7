// SPDX-License-Identifier: GPL-3.0-or-later
// Writes icon 128 as an icon file: write_panel_icon FILE
#include <cstdio>

#include "resources/icon_file.h"

// Builds the icon in memory and writes it to the named file, returning 2 for wrong usage and 1 for
// a failure, including one that shows only when fclose flushes.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_panel_icon FILE\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = quelmora::PanelIconFile();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
