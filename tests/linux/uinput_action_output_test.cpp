// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/uinput/uinput_action_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "detect/output/uinput/uinput_device_open.h"
#include "detect/output/uinput/uinput_file_channel.h"
#include "tests/console_capture.h"

namespace quelmora {
namespace {

using test_support::ConsoleCapture;

// Runs UinputActionOutput against a pipe in place of the kernel device: the channel double logs
// the set-up requests and passes events on to the pipe, from which the test reads them back.
// PipeDevice keeps the read end and the log, and gives the channel away to the output under test;
// a raw pointer stays behind so that a test can switch failures on and off. Console text is
// captured and compared in full. The last two tests do without the pipe and check opening by path
// and the wording for errno values.
struct Request {
  unsigned long request;
  int argument;
  bool operator==(const Request&) const = default;
};

// Records the set-up requests and sends the events, through the real file channel, into a pipe
// the test reads back. A request or write may be made to fail with a given errno.
class PipeChannel final : public UinputChannel {
 public:
  explicit PipeChannel(int writeEnd) : stream_(writeEnd) {}

  int Control(unsigned long request, int argument) override {
    requests->push_back({request, argument});
    // Results are errno values, with 0 for success. A request made to fail is still logged.
    return request == failingRequest ? failure : 0;
  }
  int Describe(const uinput_setup& setup) override {
    *described = setup;
    // Logged in the same list as the other requests, with a placeholder argument of 0, so the test
    // can check that the description comes just before the creation.
    requests->push_back({UI_DEV_SETUP, 0});
    return failingRequest == UI_DEV_SETUP ? failure : 0;
  }
  int Write(std::span<const input_event> events) override {
    // A write made to fail puts nothing into the pipe.
    return writeFailure != 0 ? writeFailure : stream_.Write(events);
  }

  // Both pointers lead into the PipeDevice, which sets them before the channel is used. The tests
  // declare the device before the output, so it is destroyed after it and the pointers stay valid.
  std::vector<Request>* requests = nullptr;
  uinput_setup* described = nullptr;
  unsigned long failingRequest = 0;
  int failure = 0;
  int writeFailure = 0;

 private:
  UinputFileChannel stream_;
};

// A pipe channel whose requests and events the test reads back after handing it over.
class PipeDevice {
 public:
  PipeDevice() {
    int fds[2];
    // Non-blocking, because the write end is still open when the test reads: on an empty pipe
    // read() then fails at once and ends the loop in ReadEvents instead of waiting.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = fds[0];
    pending_ = std::make_unique<PipeChannel>(fds[1]);
    pending_->requests = &requests;
    pending_->described = &described;
    channel = pending_.get();
  }
  ~PipeDevice() {
    if (readEnd_ >= 0) close(readEnd_);
  }
  // A copy would close the same descriptor a second time, and the channel's pointers lead into
  // this one object.
  PipeDevice(const PipeDevice&) = delete;
  PipeDevice& operator=(const PipeDevice&) = delete;

  UinputActionOutput MakeOutput(std::FILE* console) {
    // The channel is moved out, so this works once per device; channel still points at it for
    // later changes.
    return UinputActionOutput(std::move(pending_), console);
  }

  // Reading empties the pipe, so a second call returns only the events written since the first.
  std::vector<input_event> ReadEvents() const {
    std::vector<input_event> events;
    input_event event{};
    while (read(readEnd_, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
      events.push_back(event);
    }
    return events;
  }

  std::vector<Request> requests;
  uinput_setup described{};
  PipeChannel* channel = nullptr;  // stays valid while the output lives

 private:
  int readEnd_ = -1;
  std::unique_ptr<PipeChannel> pending_;
};

TEST(UinputActionOutputTest, CreatesOnePointerWithTheEnterKeyOnceForItsWholeLife) {
  PipeDevice device;
  ConsoleCapture console;
  UinputActionOutput output = device.MakeOutput(console.File());
  for (int index : {0, 1, 0})
    FireAction(output, index);
  ASSERT_TRUE(output.Available());

  // Compared after three actions: had any of them created the device again, the list would be
  // longer. The order counts too, with each event type enabled before its codes and the creation
  // last.
  const std::vector<Request> expected = {
      {UI_SET_EVBIT, EV_KEY}, {UI_SET_KEYBIT, BTN_LEFT}, {UI_SET_KEYBIT, KEY_ENTER},
      {UI_SET_EVBIT, EV_REL}, {UI_SET_RELBIT, REL_X},    {UI_SET_RELBIT, REL_Y},
      {UI_DEV_SETUP, 0},      {UI_DEV_CREATE, 0},
  };
  EXPECT_EQ(device.requests, expected);
  EXPECT_STREQ(device.described.name, "Quelmora");
  EXPECT_EQ(device.described.id.bustype, BUS_VIRTUAL);
  EXPECT_EQ(device.described.ff_effects_max, 0u);
  EXPECT_EQ(console.Text(), "");
}

TEST(UinputActionOutputTest, EachActionIsPressSyncReleaseSyncWithoutMotion) {
  PipeDevice device;
  ConsoleCapture console;
  UinputActionOutput output = device.MakeOutput(console.File());
  // Two clicks back to back (a double click), then Enter for every non-zero index.
  const std::vector<std::pair<int, int>> actions = {
      {0, BTN_LEFT}, {0, BTN_LEFT}, {1, KEY_ENTER}, {-1, KEY_ENTER}, {7, KEY_ENTER}};
  for (const auto& [index, code] : actions)
    FireAction(output, index);

  const std::vector<input_event> events = device.ReadEvents();
  // Five actions make 20 events. The check must stop the test on a mismatch, since the loop below
  // indexes by action: action 2, event 1 is events[9], the sync after the Enter press.
  ASSERT_EQ(events.size(), 4 * actions.size());
  for (size_t a = 0; a < actions.size(); ++a) {
    const int code = actions[a].second;
    const int expected[4][3] = {
        {EV_KEY, code, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, code, 0}, {EV_SYN, SYN_REPORT, 0}};
    for (size_t e = 0; e < 4; ++e) {
      SCOPED_TRACE("action " + std::to_string(a) + ", event " + std::to_string(e));
      const input_event& event = events[4 * a + e];
      EXPECT_EQ(event.type, expected[e][0]);  // never EV_REL: the pointer stays put
      EXPECT_EQ(event.code, expected[e][1]);
      EXPECT_EQ(event.value, expected[e][2]);
    }
  }
}

TEST(UinputActionOutputTest, RefusedCreationIsSaidOnceWithItsErrnoAndActionsAreDropped) {
  struct Case {
    unsigned long failingRequest;
    int failure;
  };
  for (const Case& c :
       {Case{UI_SET_KEYBIT, EPERM}, Case{UI_DEV_SETUP, EINVAL}, Case{UI_DEV_CREATE, ENOMEM}}) {
    SCOPED_TRACE(c.failure);
    PipeDevice device;
    // Set before MakeOutput, because the output already reports itself unavailable once it is
    // made.
    device.channel->failingRequest = c.failingRequest;
    device.channel->failure = c.failure;
    ConsoleCapture console;
    UinputActionOutput output = device.MakeOutput(console.File());
    EXPECT_FALSE(output.Available());
    FireAction(output, 0);
    FireAction(output, 1);
    EXPECT_TRUE(device.ReadEvents().empty());
    // Two actions were fired as well, yet the text is the single line about the creation.
    EXPECT_EQ(console.Text(),
              "Dispositivo virtual no disponible: el sistema no permite crear el dispositivo "
              "Quelmora (error " +
                  std::to_string(c.failure) + ").\n");
  }
}

TEST(UinputActionOutputTest, FailedWriteIsSaidOnceAndLaterActionsStillTry) {
  PipeDevice device;
  // Only writes fail, so the set-up still succeeds. The first two actions fail and share one
  // console line; the third, sent after the failure is lifted, delivers its four events.
  device.channel->writeFailure = ENODEV;
  ConsoleCapture console;
  UinputActionOutput output = device.MakeOutput(console.File());
  FireAction(output, 0);
  FireAction(output, 1);
  device.channel->writeFailure = 0;
  FireAction(output, 0);
  EXPECT_EQ(device.ReadEvents().size(), 4u);
  EXPECT_EQ(console.Text(), "Dispositivo virtual: no se pudo enviar la acción (error 19).\n");
}

// The real file channel on something that is not /dev/uinput: the kernel refuses the set-up.
TEST(UinputDeviceOpenTest, FileThatIsNotTheDeviceRefusesCreation) {
  ConsoleCapture console;
  // /dev/null can be opened for writing, so the refusal comes from the set-up requests, and the
  // caller gets null in place of an output.
  EXPECT_EQ(OpenUinputActionOutput(console.File(), "/dev/null"), nullptr);
  EXPECT_EQ(console.Text(),
            "Dispositivo virtual no disponible: el sistema no permite crear el dispositivo "
            "Quelmora (error " +
                std::to_string(ENOTTY) + ").\n");
}

TEST(UinputDeviceOpenTest, OpenFailuresSayWhyWithTheirErrno) {
  {
    ConsoleCapture console;
    EXPECT_EQ(OpenUinputActionOutput(console.File(), "/nonexistent/uinput"), nullptr);
    EXPECT_EQ(console.Text(),
              "Dispositivo virtual no disponible: no existe /nonexistent/uinput (error 2).\n");
  }
  // Permission cannot be denied to the root user these tests may run as: the mapping alone.
  const std::pair<int, const char*> cases[] = {
      {ENODEV, "no existe /dev/uinput (error 19)"},
      {EACCES, "sin permiso de escritura en /dev/uinput (error 13)"},
      {EPERM, "sin permiso de escritura en /dev/uinput (error 1)"},
      {EBUSY, "no se puede abrir /dev/uinput (error 16)"},
  };
  for (const auto& [error, why] : cases) {
    SCOPED_TRACE(error);
    ConsoleCapture console;
    // Called directly with each errno, so nothing is opened. EACCES and EPERM share one wording,
    // while EBUSY gets the general one.
    ReportUinputOpenFailure(error, kUinputPath, console.File());
    EXPECT_EQ(console.Text(), std::string("Dispositivo virtual no disponible: ") + why + ".\n");
  }
}

}  // namespace
}  // namespace quelmora
