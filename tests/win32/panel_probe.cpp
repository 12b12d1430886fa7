// Tells an end-to-end test where the running panel's pieces are on the screen, so that X
// clicks can reach them:
//   panel_probe control ID      the centre of control ID of the panel: "X Y"
//   panel_probe menu INDEX N    the centre of item INDEX of the open N-item pop-up menu: "X Y"
//   panel_probe state           "visible V iconic I" of the panel
// Exit code 1 when the panel or the menu is not there within 10 s.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND WaitFor(const wchar_t* windowClass, const wchar_t* title) {
  for (int i = 0; i < 200; ++i) {
    HWND window = FindWindowW(windowClass, title);
    if (window != nullptr && IsWindowVisible(window)) return window;
    if (window != nullptr && title != nullptr) return window;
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
  if (std::strcmp(argv[1], "menu") == 0 && argc == 4) {
    HWND menu = WaitFor(L"#32768", nullptr);
    if (menu == nullptr) return 1;
    RECT r{};
    GetWindowRect(menu, &r);
    const long index = std::atol(argv[2]);
    const long count = std::atol(argv[3]);
    // Items of equal height between the menu's borders.
    const long border = GetSystemMetrics(SM_CYEDGE) + 1;
    const long height = (r.bottom - r.top - 2 * border) / count;
    r.top += border + index * height;
    r.bottom = r.top + height;
    PrintCentre(r);
    return 0;
  }
  HWND panel = WaitFor(L"#32770", L"Quelmora");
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
