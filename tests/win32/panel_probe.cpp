// SPDX-License-Identifier: GPL-3.0-or-later
// Tells an end-to-end test where the running panel's pieces are on the screen, so that X
// clicks can reach them:
//   panel_probe control ID      the centre of control ID of the panel: "X Y"
//   panel_probe state           "visible V iconic I" of the panel
// Exit code 1 when the panel is not there within 10 s.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND WaitForPanel() {
  for (int i = 0; i < 200; ++i) {
    HWND window = FindWindowW(L"#32770", L"Quelmora");
    if (window != nullptr) return window;
    Sleep(50);
  }
  return nullptr;
}

void PrintCentre(const RECT& r) {
  std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HWND panel = WaitForPanel();
  if (panel == nullptr) return 1;
  if (std::strcmp(argv[1], "state") == 0) {
    std::printf("visible %d iconic %d\n", IsWindowVisible(panel) ? 1 : 0, IsIconic(panel) ? 1 : 0);
    return 0;
  }
  if (std::strcmp(argv[1], "control") == 0 && argc == 3) {
    HWND control = GetDlgItem(panel, std::atoi(argv[2]));
    if (control == nullptr) return 1;
    RECT r{};
    GetWindowRect(control, &r);
    PrintCentre(r);
    return 0;
  }
  return 2;
}
