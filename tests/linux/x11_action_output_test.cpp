// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
// Xlib's macros (None, Bool, ...) must come after gtest.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "detect/output/x11/x11_action_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/linux/x11_test_window.h"
#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

using test_support::SeenEvent;
using test_support::X11TestWindow;
using test_support::XvfbServer;

// Gives each test its own X server and a window that records the input it receives. A failed
// ASSERT in SetUp keeps the test body from running.
class X11ActionOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Started()) << "Xvfb did not start";
    window_ = std::make_unique<X11TestWindow>(server_.DisplayName());
    ASSERT_TRUE(window_->Ready());
    window_->TakePointerAndFocus();
  }

  // Declared before window_, so the server is destroyed after the window that uses it.
  XvfbServer server_;
  std::unique_ptr<X11TestWindow> window_;
};

// Index 0 stands for a click. Comparing each event's root position with the first one's shows that
// the clicks did not move the pointer.
TEST_F(X11ActionOutputTest, EachClickIsOnePressAndOneReleaseOfButtonOneWithoutMotion) {
  X11ActionOutput output(server_.DisplayName().c_str());
  ASSERT_TRUE(output.Available());
  FireAction(output, 0);
  FireAction(output, 0);
  // Wait for more than expected so that a stray event would show.
  const std::vector<SeenEvent> events = window_->Collect(5, 500);
  // Fatal on purpose: the loop below indexes types, which has four entries.
  ASSERT_EQ(events.size(), 4u);
  const int types[] = {ButtonPress, ButtonRelease, ButtonPress, ButtonRelease};
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, types[i]);
    EXPECT_EQ(events[i].code, 1u);
    EXPECT_EQ(events[i].rootX, events[0].rootX);
    EXPECT_EQ(events[i].rootY, events[0].rootY);
  }
}

TEST_F(X11ActionOutputTest, EveryNonZeroIndexPressesReturnOnce) {
  X11ActionOutput output(server_.DisplayName().c_str());
  ASSERT_TRUE(output.Available());
  const unsigned int returnKey = window_->KeycodeOf(XK_Return);
  for (int index : {1, -1, 7}) {
    SCOPED_TRACE(index);
    // Events from earlier rounds stay in the collected list, so this round's start at index
    // before. With 2 already seen, 4 are expected and 5 are asked for, which leaves time for a
    // stray one to show.
    const size_t before = window_->Collect(0, 0).size();
    FireAction(output, index);
    const std::vector<SeenEvent> events = window_->Collect(before + 3, 300);
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].type, KeyPress);
    EXPECT_EQ(events[before + 1].type, KeyRelease);
    EXPECT_EQ(events[before].code, returnKey);
    EXPECT_EQ(events[before + 1].code, returnKey);
  }
}

TEST(X11ActionOutputWithoutDisplayTest, SaysSoOnceAndDropsActions) {
  const char* old = std::getenv("DISPLAY");
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  const std::string saved = old != nullptr ? old : "";
  unsetenv("DISPLAY");
  ::testing::internal::CaptureStdout();
  {
    // The inner scope destroys the output before the capture ends, so anything it printed on
    // destruction would be caught too.
    X11ActionOutput output;
    EXPECT_FALSE(output.Available());
    FireAction(output, 0);
    FireAction(output, 1);
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // Restored before the checks on the text; the checks above are EXPECTs, which do not return
  // early, so this line is reached even when they fail.
  if (old != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_NE(printed.find("Entrada sintética no disponible"), std::string::npos) << printed;
  // Searching from offset 1 skips a message at the very start of the output, so a hit here is a
  // second one.
  EXPECT_EQ(printed.find("Entrada sintética", 1), std::string::npos) << "printed twice";
}

}  // namespace
}  // namespace quelmora
