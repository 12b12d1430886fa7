// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the test machine: creates the virtual device through the program's own uinput output
// and keeps it, then performs the commands written to a FIFO, one a line: "click", "enter",
// "quit". Writers may come and go; each line is one action.
#include <cstdio>
#include <cstring>
#include <memory>

#include "detect/output/uinput/uinput_device_open.h"

namespace {

// Runs the commands of one writer; false once "quit" came.
bool RunCommands(std::FILE* commands, quelmora::UinputActionOutput& output) {
  char line[64];
  while (std::fgets(line, sizeof line, commands)) {
    line[std::strcspn(line, "\n")] = '\0';
    if (std::strcmp(line, "click") == 0) {
      output.SendLeftClick();
    } else if (std::strcmp(line, "enter") == 0) {
      output.SendEnterKey();
    } else if (std::strcmp(line, "quit") == 0) {
      return false;
    } else {
      std::printf("unknown command: %s\n", line);
    }
    std::printf("done %s\n", line);
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FIFO\n", argv[0]);
    return 2;
  }
  const std::unique_ptr<quelmora::UinputActionOutput> output =
      quelmora::OpenUinputActionOutput(stdout);
  if (!output) return 1;
  std::printf("device ready\n");
  std::fflush(stdout);
  for (;;) {
    std::FILE* commands = std::fopen(argv[1], "r");
    if (!commands) {
      std::perror(argv[1]);
      return 1;
    }
    const bool more = RunCommands(commands, *output);
    std::fclose(commands);
    if (!more) return 0;
  }
}
