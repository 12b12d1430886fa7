// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/frame_source.h"
#include "tools/replay/audio_file.h"

namespace quelmora {

// Frames straight from a recording as it is read; a trailing partial frame is not delivered.
class AudioFileFrameSource final : public FrameSource {
 public:
  explicit AudioFileFrameSource(AudioFileReader& reader) : reader_(reader) {}
  bool ReadFrame(int16_t* frame) override {
    return reader_.Read(frame, kFrameLength) == size_t{kFrameLength};
  }

 private:
  AudioFileReader& reader_;
};

}  // namespace quelmora
