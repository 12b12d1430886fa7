// SPDX-License-Identifier: GPL-3.0-or-later
// Moves the pointer to X Y, then fires one left click and one Enter key press through the
// Windows action output: fire_actions X Y
#include <windows.h>

#include <cstdlib>

#include "detect/output/action_output.h"
#include "detect/output/win32/win32_action_output.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  SetCursorPos(std::atoi(argv[1]), std::atoi(argv[2]));
  Sleep(300);
  quelmora::Win32ActionOutput output;
  quelmora::FireAction(output, 0);
  Sleep(300);
  quelmora::FireAction(output, 1);
  return 0;
}
