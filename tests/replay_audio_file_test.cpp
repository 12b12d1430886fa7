// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace quelmora {
namespace {

namespace fs = std::filesystem;

// Writes small files into a temporary directory and checks what DecodeAudioFile and
// AudioFileReader make of them: the samples, the conversion flags, the notices and the error
// texts. SetUp creates a new directory for each test and TearDown removes it with its contents, so
// tests cannot see each other's files. Write produces real audio files through libsndfile, while
// WriteText stores bytes as given, for headerless PCM and for files that are not audio. The
// decoded samples are expected as 16-bit mono at 16 kHz.
class ReplayAudioFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quelmora-replay-audio.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  template <typename T>
  std::string Write(const std::string& name, int format, int rate, int channels,
                    const std::vector<T>& interleaved) {
    std::string path = (dir_ / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // T chooses the call that matches the samples in memory; the encoding on disk comes from
    // format alone. Both calls count frames, not values, so 12 interleaved stereo values are
    // written as 6 frames.
    if constexpr (std::is_same_v<T, int16_t>) {
      sf_writef_short(file, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    } else {
      sf_writef_float(file, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    }
    // Closing completes the header and flushes the data, so it has to happen before a test opens
    // the path.
    sf_close(file);
    return path;
  }

  std::string WriteText(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path) << text;
    return path;
  }

  fs::path dir_;
};

TEST_F(ReplayAudioFileTest, SixteenKilohertzMonoIsTakenSampleForSample) {
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
  // Both containers are written under the same name, whose extension fits neither, so the format
  // has to be recognised from the content.
  for (int container : {SF_FORMAT_WAV, SF_FORMAT_FLAC}) {
    SCOPED_TRACE(container);
    const std::string path = Write("mono.any", container | SF_FORMAT_PCM_16, 16000, 1, samples);
    const DecodeResult result = DecodeAudioFile(path);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.audio.samples, samples);
    EXPECT_FALSE(result.audio.converted);
  }
}

TEST_F(ReplayAudioFileTest, RawPcmIsTakenSampleForSampleLittleEndian) {
  // 0x0201, then -2 and 32767, each low byte first.
  const std::string path = WriteText("clip.raw", std::string("\x01\x02\xfe\xff\xff\x7f", 6));
  const DecodeResult result = DecodeAudioFile(path, /*raw=*/true);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.audio.samples, (std::vector<int16_t>{0x0201, -2, 32767}));
  EXPECT_FALSE(result.audio.converted);
}

TEST_F(ReplayAudioFileTest, ChannelsAreAveragedAndRoundedHalfAwayFromZero) {
  // Pairs of left and right; at 16 kHz nothing is resampled.
  const std::vector<int16_t> stereo = {1, 2, -1, -2, 2, 3, 32767, 32767, -32768, -32768, 100, -101};
  const std::string path = Write("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2, stereo);
  const DecodeResult result = DecodeAudioFile(path);
  ASSERT_EQ(result.error, "");
  // The pair 1, 2 averages 1.5 and becomes 2; -1, -2 becomes -2; 100, -101 averages -0.5 and
  // becomes -1. The full-scale pairs add up to 65534 and -65536, so the sum needs more than 16
  // bits.
  EXPECT_EQ(result.audio.samples, (std::vector<int16_t>{2, -2, 3, 32767, -32768, -1}));
  // Mixing channels alone counts as a conversion, even though the rate stays the same.
  EXPECT_TRUE(result.audio.converted);
  EXPECT_FALSE(result.audio.resampled);
  EXPECT_EQ(result.audio.sourceChannels, 2);
  EXPECT_NE(ConversionNotice(path, result.audio).find("mezclado a mono"), std::string::npos);
}

TEST_F(ReplayAudioFileTest, FloatSamplesAreClippedToSixteenBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> samples = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f / 32768.0f, nan, 0.25f};
  const std::string path = Write("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 1, samples);
  const DecodeResult result = DecodeAudioFile(path);
  ASSERT_EQ(result.error, "");
  // The scale is 32768: half a step rounds up to 1 and 0.25 gives 8192. -1.0 lands exactly on the
  // minimum, but 1.0 would be 32768, one past the maximum, and is held at 32767. NaN has no
  // integer value and becomes 0.
  EXPECT_EQ(result.audio.samples, (std::vector<int16_t>{32767, -32768, 32767, -32768, 1, 0, 8192}));
  EXPECT_EQ(result.audio.clippedSamples, 3);
  EXPECT_NE(ConversionNotice(path, result.audio).find("3 muestras recortadas"), std::string::npos);
}

TEST_F(ReplayAudioFileTest, OtherRatesAreResampledKeepingTheSignal) {
  constexpr int kRate = 44100;
  constexpr double kAmplitude = 0.5;
  std::vector<int16_t> stereo;
  // One second of the tone with equal channels, so the mix to mono leaves it unchanged and only
  // the resampling can alter it.
  for (int i = 0; i < kRate; ++i) {
    const double v = kAmplitude * std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate);
    const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
    stereo.push_back(s);
    stereo.push_back(s);
  }
  const std::string path = Write("cd.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, stereo);
  const DecodeResult result = DecodeAudioFile(path);
  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.audio.resampled);
  // 44100 frames at 44100 Hz last one second, which is 16000 samples at the new rate, give or take
  // the filter's ends.
  EXPECT_NEAR(double(result.audio.samples.size()), 16000.0, 2.0);
  // A 440 Hz sine keeps its power (away from the edges, where the filter starts and stops).
  double power = 0.0;
  // These 14000 samples span exactly 385 cycles of 440 Hz at 16 kHz, so no partial cycle distorts
  // the mean power.
  for (size_t i = 1000; i < 15000; ++i)
    power += double(result.audio.samples[i]) * result.audio.samples[i];
  const double rms = std::sqrt(power / 14000.0);
  // A sine's RMS is its peak divided by the square root of two, here 16383.5 / 1.414, or about
  // 11585.
  EXPECT_NEAR(rms, kAmplitude * 32767.0 / std::sqrt(2.0), 50.0);
  const std::string notice = ConversionNotice(path, result.audio);
  EXPECT_NE(notice.find("44100 Hz"), std::string::npos) << notice;
  EXPECT_NE(notice.find("remuestreado a 16000 Hz"), std::string::npos) << notice;
}

// The loop reads a frame at a time: any sequence of read sizes must hand out the same samples,
// across the chunks the file is read in and the resampler's blocks.
TEST_F(ReplayAudioFileTest, ReadsOfAnySizeGiveTheSameSamples) {
  std::vector<int16_t> mono(20000);
  std::vector<int16_t> stereo;
  for (size_t i = 0; i < mono.size(); ++i) {
    // 7919 shares no factor with 20000, so each value from -10000 to 9999 occurs exactly once, and
    // a lost, repeated or swapped sample in the direct file changes the result.
    mono[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    stereo.insert(stereo.end(), {mono[i], static_cast<int16_t>(-mono[i])});
  }
  const std::string paths[] = {
      Write("direct.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, mono),
      Write("mixed.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2, stereo),
      Write("resampled.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, mono),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const DecodeResult whole = DecodeAudioFile(path);
    ASSERT_EQ(whole.error, "");
    ASSERT_FALSE(whole.audio.samples.empty());
    // 159 and 4097 do not divide evenly into 160-sample frames, and 70000 exceeds the whole file,
    // so the first read already comes back short.
    for (size_t size : {size_t{1}, size_t{159}, size_t{160}, size_t{4097}, size_t{70000}}) {
      SCOPED_TRACE(size);
      std::string error;
      const std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(path, error);
      ASSERT_NE(reader, nullptr) << error;
      std::vector<int16_t> samples;
      std::vector<int16_t> chunk(size);
      for (size_t got; (got = reader->Read(chunk.data(), size)) > 0;) {
        // Only the first got values belong to this read; the rest of chunk may still hold samples
        // from an earlier one.
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got);
        if (got < size) {
          EXPECT_EQ(reader->Read(chunk.data(), size), 0u);  // short only at the end
        }
      }
      // The loop stops at any zero, so the empty error text is what confirms that the file was
      // read to its end.
      EXPECT_EQ(reader->Error(), "");
      EXPECT_EQ(samples, whole.audio.samples);
    }
  }
}

TEST_F(ReplayAudioFileTest, AFileWithoutSamplesIsAnError) {
  const std::string path =
      Write("none.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, std::vector<int16_t>{});
  const DecodeResult result = DecodeAudioFile(path);
  // The header is valid here, yet zero frames must be reported as an error and not as a
  // successful, empty decode.
  EXPECT_NE(result.error.find("no contiene audio"), std::string::npos) << result.error;
  EXPECT_TRUE(result.audio.samples.empty());
}

TEST_F(ReplayAudioFileTest, AWholeFileIsNotMarkedAsEndedEarly) {
  // 16000 Hz needs no resampling and 8000 Hz does. Both expect 800 because the two counters are in
  // frames of the source file, not in output samples.
  for (int rate : {16000, 8000}) {
    const std::string path =
        Write("whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, std::vector<int16_t>(800, 7));
    const DecodeResult result = DecodeAudioFile(path);
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.audio.endedEarly);
    EXPECT_EQ(result.audio.framesRead, 800);
    EXPECT_EQ(result.audio.headerFrames, 800);
  }
}

TEST_F(ReplayAudioFileTest, BadFilesGiveOneSpanishLine) {
  fs::create_directory(dir_ / "carpeta");
  struct Case {
    std::string path;
    const char* mentions;
  };
  const Case cases[] = {
      {(dir_ / "missing.wav").string(), "no existe"},
      {(dir_ / "carpeta").string(), "carpeta"},
      {WriteText("empty.wav", ""), "vacío"},
      {WriteText("notes.wav", "esto no es audio\n"), "no es un archivo de audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const DecodeResult result = DecodeAudioFile(c.path);
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
    // The message has to stay on one line, so it must not contain a line break, not even at its
    // end.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    EXPECT_TRUE(result.audio.samples.empty());
  }
}

TEST_F(ReplayAudioFileTest, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path =
      Write("locked.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, std::vector<int16_t>(320, 1));
  // The file holds valid audio, so only its permissions can make the decode fail. TearDown can
  // still delete it, since removal depends on the directory's permissions.
  fs::permissions(path, fs::perms::none);
  EXPECT_NE(DecodeAudioFile(path).error.find("permiso denegado"), std::string::npos);
}

}  // namespace
}  // namespace quelmora
