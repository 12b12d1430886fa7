// SPDX-License-Identifier: GPL-3.0-or-later
// The program stalled (stopped, as a long stall of the machine stops it) while the microphone
// goes on: one continuous playback stream into the virtual microphone, as a microphone gives
// it, with sounds during the stalls and after each resume. No click may come more than 2 s
// after its sound; every sound after a resume clicks once. One program run for the whole
// table.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/linux/program_process.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/x11_test_window.h"
#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test_support::Shell;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kFrameSamples = 160;  // 10 ms at 16 kHz
// How long after its sound a click may come: the capture ring's slack.
constexpr auto kLatestClick = milliseconds(2000);

// "pa" from espeak-ng, 16 kHz mono signed 16-bit, its silences cut.
std::vector<int16_t> MakeSpeech(const std::string& dir) {
  const std::string wav = dir + "/pa.wav";
  const std::string raw = dir + "/pa.raw";
  if (!Shell("espeak-ng -w '" + wav + "' pa && sox -R -D '" + wav +
             "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw +
             "' silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse")) {
    return {};
  }
  std::ifstream in(raw, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
  return samples;
}

// One playback stream into the microphone's sink for the whole test, fed at the pace of
// capture: silence, and a sound wherever Play asks for one.
class MicrophoneFeed {
 public:
  MicrophoneFeed(const std::string& address, std::vector<int16_t> sound)
      : sound_(std::move(sound)) {
    const std::string command = "PULSE_SERVER='" + address +
                                "' exec pacat --playback --raw --format=s16le --rate=16000"
                                " --channels=1 --latency-msec=20 --device=vspk";
    pipe_ = popen(command.c_str(), "w");
    if (pipe_ != nullptr) thread_ = std::thread([this] { Run(); });
  }
  ~MicrophoneFeed() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pipe_ != nullptr) pclose(pipe_);
  }
  bool Running() const { return pipe_ != nullptr; }

  // The sound starts in the next block written; returns when it was written.
  Clock::time_point Play() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(pending_.end(), sound_.begin(), sound_.end());
    return Clock::now();
  }

 private:
  void Run() {
    std::vector<int16_t> block(kFrameSamples);
    auto next = Clock::now();
    while (!stop_) {
      std::fill(block.begin(), block.end(), int16_t{0});
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t take = std::min(pending_.size(), block.size());
        std::copy_n(pending_.begin(), take, block.begin());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
      }
      if (fwrite(block.data(), sizeof(int16_t), block.size(), pipe_) != block.size()) return;
      fflush(pipe_);
      next += milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }

  std::vector<int16_t> sound_;
  FILE* pipe_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int16_t> pending_;
};

// The left-button presses the window has seen, with when the test saw them.
class ClickWatch {
 public:
  explicit ClickWatch(test_support::X11TestWindow& window) : window_(window) {}
  // Watches until `until`; returns the times of the presses seen meanwhile.
  std::vector<Clock::time_point> Until(Clock::time_point until) {
    std::vector<Clock::time_point> clicks;
    while (Clock::now() < until) {
      events_ = window_.Collect(events_.size() + 1, 20);
      for (; seen_ < events_.size(); ++seen_) {
        if (events_[seen_].type == test_support::kButtonPressEvent &&
            events_[seen_].code == test_support::kLeftButton) {
          clicks.push_back(Clock::now());
        }
      }
    }
    return clicks;
  }

 private:
  test_support::X11TestWindow& window_;
  std::vector<test_support::SeenEvent> events_;
  size_t seen_ = 0;
};

// The sound on a playback stream of its own; returns when it started.
Clock::time_point PlayAlone(const test_support::VirtualMic& mic, const std::string& dir) {
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(Shell("PULSE_SERVER='" + mic.Address() +
                    "' pacat --playback --raw --format=s16le --rate=16000 --channels=1"
                    " --device=vspk '" +
                    dir + "/pa.raw'"));
  return start;
}

struct StallRow {
  int stallMs;        // 0: the microphone's sink suspended for 2 s instead
  int afterResumeMs;  // when the fresh sound starts
  bool soundInStall;  // a sound 200 ms into the stall too
};

std::string Describe(const StallRow& row) {
  std::ostringstream out;
  if (row.stallMs == 0) {
    out << "suspended sink";
  } else {
    out << row.stallMs / 1000.0 << " s stall";
  }
  out << ", sound " << row.afterResumeMs / 1000.0 << " s after the resume";
  if (row.soundInStall) out << " and one in the stall";
  return out.str();
}

TEST(ProgramStallTest, NoClickComesLateAndEverySoundAfterAResumeClicksOnce) {
  test_support::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.Started());
  test_support::X11Desktop desktop(xvfb.DisplayName());
  test_support::ScratchDir dir;
  const std::vector<int16_t> speech = MakeSpeech(dir.Path());
  ASSERT_FALSE(speech.empty());
  test_support::VirtualMic mic;
  mic.Start();
  MicrophoneFeed feed(mic.Address(), speech);
  ASSERT_TRUE(feed.Running());

  test_support::X11TestWindow target(xvfb.DisplayName());
  ASSERT_TRUE(target.Ready());
  test_support::ProgramProcess program(
      QUELMORA_PROGRAM, {}, {{"DISPLAY", xvfb.DisplayName()}, {"PULSE_SERVER", mic.Address()}});
  const unsigned long panel = desktop.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  ASSERT_TRUE(desktop.Focus(panel, kWindowTimeoutMs));
  desktop.PressKey(test_support::kKeyReturn);  // "Iniciar" has the focus
  target.TakePointerAndFocus();
  ClickWatch clicks(target);

  // Every stall length and every delay after the resume at least once; the shortest delay, the
  // one a server's catch-up would swallow, on most stalls.
  const StallRow rows[] = {
      {0, 0, false},  // before any stall: the set-up clicks at all
      {2000, 300, false}, {3000, 300, true},   {3000, 1000, false}, {5000, 300, true},
      {5000, 2000, true}, {10000, 1000, true}, {0, 1000, false},
  };
  std::string failures;
  for (const StallRow& row : rows) {
    const Clock::time_point stopped = Clock::now();
    Clock::time_point resumed = stopped;
    if (row.stallMs > 0) {
      ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
      if (row.soundInStall) {
        std::this_thread::sleep_until(stopped + milliseconds(200));
        feed.Play();
      }
      std::this_thread::sleep_until(stopped + milliseconds(row.stallMs));
      ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
      resumed = Clock::now();
    } else if (row.afterResumeMs > 0) {
      EXPECT_TRUE(Shell("PULSE_SERVER='" + mic.Address() + "' pactl suspend-sink vspk 1"));
      std::this_thread::sleep_for(milliseconds(2000));
      EXPECT_TRUE(Shell("PULSE_SERVER='" + mic.Address() + "' pactl suspend-sink vspk 0"));
      resumed = Clock::now();
    }
    // A sound in a stall of 3 s or more is older than 2 s when the program resumes: no click
    // may come for it.
    const std::vector<Clock::time_point> early =
        clicks.Until(resumed + milliseconds(row.afterResumeMs));
    // After a suspended sink the feeding stream itself lags by what it queued meanwhile: a
    // stream of its own plays that sound, as a microphone just woken gives it.
    const Clock::time_point sound =
        row.stallMs == 0 && row.afterResumeMs > 0 ? PlayAlone(mic, dir.Path()) : feed.Play();
    const std::vector<Clock::time_point> late = clicks.Until(sound + kLatestClick);
    const std::vector<Clock::time_point> after = clicks.Until(sound + milliseconds(3000));
    // PipeWire (0.3.65) goes on sending silence to a recording that was running when the
    // sink was suspended, even once it resumes (a bare parec alike): there the sound need not
    // click, but may not click late.
    const bool mayBeDeaf = row.stallMs == 0 && row.afterResumeMs > 0 && test_support::OnPipeWire();
    if (!early.empty() || late.size() > 1 || (late.empty() && !mayBeDeaf) || !after.empty()) {
      failures += Describe(row) + ": " + std::to_string(early.size()) + " clicks before it, " +
                  std::to_string(late.size()) + " within 2 s of it, " +
                  std::to_string(after.size()) + " later\n";
    }
  }
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(program.Running()) << program.Output();
}

}  // namespace
}  // namespace quelmora
