// SPDX-License-Identifier: GPL-3.0-or-later
// The replay's yardstick: speexdsp's preprocessor (denoise and voice activity) over a raw
// recording, 16 kHz mono signed 16-bit, read frame by frame as the replay reads its input.
//   quelmora-speex-preprocess FILE.raw
// Prints the number of frames and of frames judged speech, so the work cannot be skipped.
#include <speex/speex_preprocess.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kFrame = 160;
constexpr int kSampleRate = 16000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quelmora-speex-preprocess FILE.raw\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  SpeexPreprocessState* speex = speex_preprocess_state_init(kFrame, kSampleRate);
  int on = 1;
  int off = 0;
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_VAD, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_AGC, &off);
  int16_t frame[kFrame];
  int64_t frames = 0;
  int64_t speech = 0;
  while (std::fread(frame, sizeof frame, 1, in) == 1) {
    speech += speex_preprocess_run(speex, frame);
    ++frames;
  }
  speex_preprocess_state_destroy(speex);
  std::fclose(in);
  std::printf("frames %lld speech %lld\n", static_cast<long long>(frames),
              static_cast<long long>(speech));
  return 0;
}
