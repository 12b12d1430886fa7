// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/uinput/uinput_action_output.h"

#include <cstring>
#include <utility>

namespace quelmora {
namespace {

// Sets up a virtual input device through the channel and turns each action into one batch of key
// events. The constructor runs the whole set-up and records whether it worked; both send methods
// share one path that does nothing without a device. Failures become console lines and are not
// returned to the caller.
constexpr int kPressed = 1;
constexpr int kReleased = 0;

input_event MakeEvent(int type, int code, int value) {
  input_event event{};  // the kernel stamps the time itself
  event.type = static_cast<__u16>(type);
  event.code = static_cast<__u16>(code);
  event.value = value;
  return event;
}

}  // namespace

UinputActionOutput::UinputActionOutput(std::unique_ptr<UinputChannel> channel, std::FILE* console)
    : channel_(std::move(channel)), console_(console) {
  const int error = CreateDevice();
  available_ = error == 0;
  if (!available_) {
    std::fprintf(console_,
                 "Dispositivo virtual no disponible: el sistema no permite crear el dispositivo "
                 "%s (error %d).\n",
                 kUinputDeviceName, error);
    std::fflush(console_);
  }
}

int UinputActionOutput::CreateDevice() {
  // The kernel takes capabilities only before UI_DEV_CREATE, so they come first; the first error
  // ends the set-up.
  for (const UinputCapability& capability : kUinputCapabilities) {
    if (const int error = channel_->Control(capability.request, capability.code)) return error;
  }
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.version = 1;
  static_assert(sizeof kUinputDeviceName <= sizeof setup.name);
  // sizeof counts the terminating zero, so the name is copied as a complete string.
  std::memcpy(setup.name, kUinputDeviceName, sizeof kUinputDeviceName);
  if (const int error = channel_->Describe(setup)) return error;
  return channel_->Control(UI_DEV_CREATE, 0);
}

void UinputActionOutput::SendLeftClick() {
  PressAndRelease(BTN_LEFT);
}

void UinputActionOutput::SendEnterKey() {
  PressAndRelease(KEY_ENTER);
}

void UinputActionOutput::PressAndRelease(int code) {
  if (!available_) return;
  // Each change has its own SYN_REPORT, so readers get the press and the release as two separate
  // reports.
  const input_event events[] = {
      MakeEvent(EV_KEY, code, kPressed),
      MakeEvent(EV_SYN, SYN_REPORT, 0),
      MakeEvent(EV_KEY, code, kReleased),
      MakeEvent(EV_SYN, SYN_REPORT, 0),
  };
  const int error = channel_->Write(events);
  // The flag is never cleared: only the first failed write is printed, even if later ones succeed
  // in between.
  if (error != 0 && !writeFailureReported_) {
    writeFailureReported_ = true;
    std::fprintf(console_, "Dispositivo virtual: no se pudo enviar la acción (error %d).\n", error);
    std::fflush(console_);
  }
}

}  // namespace quelmora
