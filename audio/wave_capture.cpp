// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/fatal_exit.h"
#include "audio/overrun_notice.h"

namespace quelmora {
namespace {

constexpr const char* kOpenDeviceMessage = "Error al abrir el dispositivo de audio A/D %d";
constexpr const char* kPrepareMessage = "Error al preparar la cabecera A/D %d";
constexpr const char* kQueueMessage = "Error al enviar el buffer al A/D %d";
constexpr int kFatalExitCode = -1;

const char* OpenMessage(CaptureOpenStep step) {
  switch (step) {
    case CaptureOpenStep::kOpenDevice:
      return kOpenDeviceMessage;
    case CaptureOpenStep::kPrepareBuffers:
      return kPrepareMessage;
    case CaptureOpenStep::kQueueBuffers:
      break;
  }
  return kQueueMessage;
}

[[noreturn]] void FailOpen(CaptureOpenStep step, int error) {
  std::printf("%s\n", CaptureOpenFailureLine(step, error).c_str());
  FatalExit(kFatalExitCode);
}

int16_t NextRingIndex(int16_t index) {
  return static_cast<int16_t>(index + 1 == kCaptureBufferCount ? 0 : index + 1);
}

// Re-queues the buffer at ringIndex, which has been read to its end, and moves on to the next.
int GiveBack(WaveCapture& capture, int32_t samplesPerBuffer) {
  CaptureBuffer& buffer = capture.buffers[capture.ringIndex];
  buffer.byteLength = samplesPerBuffer * int32_t{sizeof(int16_t)};
  // Cleared before queueing: the device may fill the buffer and mark it done at once, and a later
  // clear would wipe out that mark.
  buffer.ClearDone();
  if (capture.device->Queue(buffer) != 0) {
    buffer.done.store(CaptureBuffer::kDone, std::memory_order_relaxed);  // the ring keeps it
    capture.giveBackPending = true;
    return -1;
  }
  capture.giveBackPending = false;
  // Advances only once the device has accepted the buffer, so a retry finds the same one.
  capture.ringIndex = NextRingIndex(capture.ringIndex);
  return 0;
}

}  // namespace

std::string CaptureOpenFailureLine(CaptureOpenStep step, int error) {
  char line[96];
  std::snprintf(line, sizeof line, OpenMessage(step), error);
  return line;
}

int OpenCapture(WaveCapture& capture, CaptureDevice& device, int32_t samplesPerBuffer,
                int32_t sampleRate) {
  capture.format = CaptureFormat{};
  capture.format.sampleRate = sampleRate;
  capture.format.avgBytesPerSec = sampleRate * capture.format.blockAlign;
  capture.device = &device;
  capture.ringIndex = 0;
  capture.readOffset = 0;
  capture.giveBackPending = false;
  capture.deliveredCapturedAtUs = 0;

  const size_t perBuffer = static_cast<size_t>(samplesPerBuffer);
  capture.samples = std::make_unique<int16_t[]>(perBuffer * kCaptureBufferCount);
  for (size_t i = 0; i < capture.buffers.size(); ++i) {
    CaptureBuffer& buffer = capture.buffers[i];
    buffer.data = capture.samples.get() + i * perBuffer;
    buffer.byteLength = samplesPerBuffer * int32_t{sizeof(int16_t)};
    buffer.ClearDone();
  }

  const CaptureOpenResult opened = device.Open(capture.format, samplesPerBuffer);
  if (opened.error != 0) FailOpen(opened.step, opened.error);
  for (CaptureBuffer& buffer : capture.buffers) {
    if (const int error = device.Queue(buffer); error != 0) {
      FailOpen(CaptureOpenStep::kQueueBuffers, error);
    }
  }
  device.Start();
  return 0;
}

int ReadCapture(int16_t* samples, WaveCapture& capture, int32_t count) {
  const int32_t samplesPerBuffer = capture.buffers[capture.ringIndex].SampleCount();

  const auto doneCount = std::count_if(capture.buffers.begin(), capture.buffers.end(),
                                       [](const CaptureBuffer& b) { return b.IsDone(); });
  if (doneCount == kCaptureBufferCount) {
    PrintOverrunNotice();
  }

  int32_t written = 0;
  int32_t remaining = count;
  while (remaining != 0) {
    if (capture.giveBackPending && GiveBack(capture, samplesPerBuffer) != 0) return -1;

    CaptureBuffer& buffer = capture.buffers[capture.ringIndex];
    capture.device->AwaitBuffer(buffer);

    const int32_t start = capture.readOffset;
    const int32_t available = samplesPerBuffer - start;
    int32_t end = samplesPerBuffer;
    if (remaining >= available) {
      capture.readOffset = 0;
    } else {
      end = start + remaining;
      capture.readOffset = static_cast<int16_t>(end);
    }
    std::memcpy(samples + written, buffer.data + start,
                static_cast<size_t>(end - start) * sizeof(int16_t));
    capture.deliveredCapturedAtUs = buffer.capturedAtUs;

    if (capture.readOffset == 0 && GiveBack(capture, samplesPerBuffer) != 0) return -1;
    written += end - start;
    remaining -= end - start;
  }
  return 0;
}

int64_t DeliveredAudioAgeUs(const WaveCapture& capture) {
  if (capture.deliveredCapturedAtUs == 0) return -1;
  return CaptureClockNowUs() - capture.deliveredCapturedAtUs;
}

}  // namespace quelmora
