// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time and wake-ups of one capture process over a window, from the scheduler's per-thread
// counters: the capture ring on the PulseAudio device, or a bare libpulse reader beside it.
//   quelmora-capture-cost ring|bare SECONDS
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "audio/pulse/pulse_capture_device.h"
#include "audio/wave_capture.h"
#include "denoise/signal_sizes.h"

namespace {

constexpr int32_t kFrame = quelmora::kFrameLength;
using quelmora::kSampleRate;
constexpr int kSettleFrames = 200;  // start-up is left out of the window

struct SchedTotals {
  uint64_t cpuNanoseconds = 0;
  uint64_t timeslices = 0;  // times a thread was put on a CPU, preemptions included
  uint64_t sleeps = 0;      // voluntary context switches: each is followed by a wake-up
};

uint64_t VoluntarySwitches(const std::filesystem::path& task) {
  std::ifstream in(task / "status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

// Per thread id, from /proc/self/task/*/schedstat: "cpu ns, run-queue wait ns, timeslices".
std::map<std::string, SchedTotals> ReadSchedStats() {
  std::map<std::string, SchedTotals> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "schedstat");
    uint64_t wait = 0;
    SchedTotals& t = threads[task.path().filename().string()];
    in >> t.cpuNanoseconds >> wait >> t.timeslices;
    t.sleeps = VoluntarySwitches(task.path());
  }
  return threads;
}

std::string ThreadName(const std::string& tid) {
  std::ifstream in("/proc/self/task/" + tid + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Reads frames through readFrame for the window and prints the process's cost over it, and how
// often the device woke the reader, when readerWakeUps counts that.
int Measure(const char* mode, double seconds, const std::function<bool()>& readFrame,
            const std::function<uint64_t()>& readerWakeUps = nullptr) {
  for (int i = 0; i < kSettleFrames; ++i) {
    if (!readFrame()) return 1;
  }
  const uint64_t wokenBefore = readerWakeUps ? readerWakeUps() : 0;
  const auto before = ReadSchedStats();
  const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double> elapsed{};
  int64_t frames = 0;
  while (elapsed.count() < seconds) {
    if (!readFrame()) return 1;
    ++frames;
    elapsed = std::chrono::steady_clock::now() - start;
  }
  const auto after = ReadSchedStats();
  const uint64_t wokenAfter = readerWakeUps ? readerWakeUps() : 0;
  double cpu = 0;
  double slices = 0;
  double wakeups = 0;
  for (const auto& [tid, end] : after) {
    const auto begin = before.find(tid);
    const SchedTotals first = begin != before.end() ? begin->second : SchedTotals{};
    const double threadCpu = double(end.cpuNanoseconds - first.cpuNanoseconds);
    const double threadSlices = double(end.timeslices - first.timeslices);
    const double threadWakeups = double(end.sleeps - first.sleeps);
    std::fprintf(stderr,
                 "%s thread %s (%s): cpu_percent=%.4f timeslices_per_second=%.1f "
                 "wakeups_per_second=%.1f\n",
                 mode, tid.c_str(), ThreadName(tid).c_str(),
                 100.0 * threadCpu / 1e9 / elapsed.count(), threadSlices / elapsed.count(),
                 threadWakeups / elapsed.count());
    cpu += threadCpu;
    slices += threadSlices;
    wakeups += threadWakeups;
  }
  std::printf(
      "%s seconds=%.3f frames=%lld cpu_percent=%.4f timeslices_per_second=%.1f "
      "wakeups_per_second=%.1f\n",
      mode, elapsed.count(), static_cast<long long>(frames), 100.0 * cpu / 1e9 / elapsed.count(),
      slices / elapsed.count(), wakeups / elapsed.count());
  if (readerWakeUps) {
    std::fprintf(stderr, "%s reader woken by the device: wakeups_per_second=%.1f\n", mode,
                 double(wokenAfter - wokenBefore) / elapsed.count());
  }
  return 0;
}

int MeasureRing(double seconds) {
  static quelmora::WaveCapture capture;  // outlives the device
  quelmora::PulseCaptureDevice device;
  quelmora::OpenCapture(capture, device, kFrame, kSampleRate);
  int16_t frame[kFrame];
  return Measure(
      "ring", seconds, [&] { return quelmora::ReadCapture(frame, capture, kFrame) == 0; },
      [&] { return device.ReaderWakeUps(); });
}

// The same stream as the ring asks for: its fragments, a ring-sized server queue.
int MeasureBare(double seconds) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  const uint32_t buffer = kFrame * sizeof(int16_t);
  const uint32_t fragment = buffer * quelmora::kCaptureFragmentBuffers;
  const pa_buffer_attr attr{buffer * quelmora::kCaptureBufferCount, static_cast<uint32_t>(-1),
                            static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), fragment};
  int error = 0;
  pa_simple* stream = pa_simple_new(nullptr, "capture-cost", PA_STREAM_RECORD, nullptr, "bare",
                                    &spec, nullptr, &attr, &error);
  if (stream == nullptr) {
    std::fprintf(stderr, "pa_simple_new: %s\n", pa_strerror(error));
    return 1;
  }
  int16_t frame[kFrame];
  const int result = Measure(
      "bare", seconds, [&] { return pa_simple_read(stream, frame, sizeof frame, &error) == 0; });
  pa_simple_free(stream);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ring|bare SECONDS\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const double seconds = std::atof(argv[2]);
  if (mode == "ring") return MeasureRing(seconds);
  if (mode == "bare") return MeasureBare(seconds);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
