// SPDX-License-Identifier: GPL-3.0-or-later
// A plain window that logs the clicks and key presses it receives, one line each, on standard
// output: "down"/"up" for the left button, "keydown"/"keyup" with the virtual key and scan code.
// It takes the foreground and says "ready X Y" with its client centre in screen coordinates.
// It ends after the number of seconds given as its argument (default 60).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT_PTR kLifetimeTimer = 1;

unsigned ScanCode(LPARAM lParam) {
  return static_cast<unsigned>((lParam >> 16) & 0xFF);
}

void Log(const char* format, unsigned a = 0, unsigned b = 0) {
  std::printf(format, a, b);
  std::fflush(stdout);
}

LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      Log("down\n");
      return 0;
    case WM_LBUTTONUP:
      Log("up\n");
      return 0;
    case WM_KEYDOWN:
      Log("keydown %u %u\n", static_cast<unsigned>(wParam), ScanCode(lParam));
      return 0;
    case WM_KEYUP:
      Log("keyup %u %u\n", static_cast<unsigned>(wParam), ScanCode(lParam));
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int lifetimeSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = OnMessage;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = L"QuelmoraTestReceiver";
  RegisterClassW(&windowClass);
  HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, L"Receptor", WS_POPUP | WS_VISIBLE, 100, 100,
                      400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  SetForegroundWindow(window);
  SetFocus(window);
  SetTimer(window, kLifetimeTimer, static_cast<UINT>(lifetimeSeconds) * 1000, nullptr);

  RECT client{};
  GetClientRect(window, &client);
  POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ClientToScreen(window, &centre);
  Log("ready %u %u\n", static_cast<unsigned>(centre.x), static_cast<unsigned>(centre.y));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
