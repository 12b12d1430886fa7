// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/win32/win32_action_output.h"

#include <windows.h>

#include <array>

namespace quelmora {
namespace {

// Enter is injected with the keypad Enter's scan code, for the press and for the release.
constexpr WORD kEnterScanCode = 156;

INPUT MouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.dwExtraInfo = static_cast<ULONG_PTR>(GetMessageExtraInfo());
  return input;
}

INPUT EnterKey(DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_RETURN;
  input.ki.wScan = kEnterScanCode;
  input.ki.dwFlags = flags;
  return input;
}

void Send(std::array<INPUT, 2> events) {
  SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
}

}  // namespace

void Win32ActionOutput::SendLeftClick() {
  Send({MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP)});
}

void Win32ActionOutput::SendEnterKey() {
  Send({EnterKey(0), EnterKey(KEYEVENTF_KEYUP)});
}

}  // namespace quelmora
