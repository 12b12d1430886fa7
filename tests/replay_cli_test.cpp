// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built quelmora-replay binary as its users do and checks what it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// posix_spawn takes the child's environment explicitly; passing this one gives the binary the
// test's own.
extern char** environ;

namespace quelmora {
namespace {

namespace fs = std::filesystem;

// Keeps exitCode at -1 when the process could not be started or was ended by a signal, so neither
// case can match the 0, 1 or 2 the tests expect.
struct ReplayRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A path that cannot be opened gives an empty string, just as an empty file does.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty entry: "a\n" and "a" both give one line, and empty text gives
// none. The checks for exactly one message on standard error count on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class ReplayCliTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quelmora-replay-cli.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Standard output goes to `outPath` when given (and is then not read back).
  ReplayRun Replay(const std::vector<std::string>& args, const std::string& outDevice = {}) {
    // An empty outDevice means a file in the scratch directory, which can be read back afterwards.
    const std::string outPath = outDevice.empty() ? (dir_ / "stdout").string() : outDevice;
    const std::string errPath = (dir_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these as its descriptors 1 and 2 before the binary starts. O_TRUNC lets a
    // test call Replay repeatedly: each run starts with empty files, so nothing of a longer
    // earlier output is left behind.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The arguments are copied because argv needs pointers to mutable characters. The vector must
    // not change once `pointers` is filled, or those pointers would dangle.
    std::vector<std::string> argv = {QUELMORA_REPLAY_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
      pointers.push_back(a.data());
    // The argument array has to end in a null pointer.
    pointers.push_back(nullptr);
    ReplayRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    // Without this return, waitpid could be called with pid still 0, which means any child of the
    // process group rather than the replay.
    if (spawned != 0) return run;
    int status = 0;
    // The output files are complete only once the child has ended, so the wait comes before
    // reading them.
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A device is not read back: /dev/full, for one, yields zero bytes without end, and ReadAll
    // would not return.
    if (outDevice.empty()) run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
  }

  // An empty `samples` gives a valid WAV file with a header and no audio. Failures here are
  // reported with EXPECT because the ASSERT macros need a function returning void.
  std::string WriteSamples(const std::string& name, const std::vector<int16_t>& samples,
                           int rate = 16000) {
    std::string path = (dir_ / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr);
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    // Closing finishes the header and flushes the data, so it must come before the path is handed
    // to a replay.
    sf_close(file);
    return path;
  }

  // A 16-bit mono WAV file of `dataBytes` of silence whose header says `rate`, written byte by
  // byte: libsndfile itself would not write some of these rates.
  std::string CraftedWav(const std::string& name, uint32_t rate, uint32_t dataBytes) {
    // Shifting out the lowest byte first gives little-endian fields whatever the host's byte
    // order: 16000, or 0x3E80, becomes 80 3E 00 00.
    const auto le32 = [](std::string& out, uint32_t v) {
      for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xff);
    };
    const auto le16 = [](std::string& out, uint16_t v) {
      out += char(v & 0xff);
      out += char(v >> 8);
    };
    std::string header = "RIFF";
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // data.
    le32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    le32(header, 16);
    le16(header, 1);  // PCM
    le16(header, 1);  // mono
    le32(header, rate);
    // Bytes per second, at two bytes for each mono sample: 384000 Hz gives 768000.
    le32(header, uint32_t(uint64_t{rate} * 2));
    le16(header, 2);
    le16(header, 16);
    header += "data";
    le32(header, dataBytes);
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the whole header is on disk
    // before the file is resized.
    std::ofstream(path, std::ios::binary) << header;
    // Growing the file fills it with zero bytes, which are silent 16-bit samples; no audio has to
    // be built in memory or written.
    fs::resize_file(path, header.size() + dataBytes);
    return path.string();
  }

  // The largest resident size of a replay of `file`, in kilobytes, as GNU time measures it (the
  // test's own size would count in its children's rusage); -1 when the replay failed.
  long PeakKilobytes(const std::string& file) {
    const fs::path measured = dir_ / "peak";
    const std::string command = "/usr/bin/time -f %M -o '" + measured.string() + "' '" +
                                QUELMORA_REPLAY_BINARY + "' '" + file + "' >/dev/null 2>&1";
    // time passes on the exit status of the command it ran, so a refused or crashed replay also
    // ends here.
    if (std::system(command.c_str()) != 0) return -1;
    return std::stol(ReadAll(measured));
  }

  // What every refusal has in common: status 2, no report, and a single line on standard error
  // that starts with the program's name. Calling rfind from position 0 matches only at the very
  // start.
  static void ExpectRefused(const ReplayRun& run) {
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("quelmora-replay: ", 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  }

  fs::path dir_;
  void CheckJsonLines(const std::string& clip);
  std::string CutCopy(const std::string& name, int format, double keep);

  const std::string clip_ = QUELMORA_REPLAY_CLIP;
  const std::string speechClip_ = QUELMORA_REPLAY_SPEECH_CLIP;  // with noise; all three fates
};

TEST_F(ReplayCliTest, BadCommandLinesExitTwoWithNothingOnStandardOutput) {
  // The highest threshold position depends on noise removal: 31 is too much by default, while with
  // removal off it takes 91 to be refused. The limits are tried just outside 1 to 300. The last
  // two cases have no file and two files.
  const std::vector<std::vector<std::string>> cases = {
      {"--threshold-position", "31", clip_},
      {"--threshold-position", "-1", clip_},
      {"--noise-removal", "off", "--threshold-position", "91", clip_},
      {"--limit-a", "0", clip_},
      {"--limit-b", "301", clip_},
      {"--limit-b", "ten", clip_},
      {"--voiced", "maybe", clip_},
      {"--action", "double", clip_},
      {"--bogus", clip_},
      {"--jsonl"},
      {clip_, clip_},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectRefused(Replay(args));
  }
}

TEST_F(ReplayCliTest, ValuesAtTheEdgesOfTheirRangesAreTaken) {
  // The accepted neighbours of the refused values: 0 and 30, then 90 with noise removal off, and
  // 300 and 1 for the limits. The last case also covers options joined to their value by an equals
  // sign.
  const std::vector<std::vector<std::string>> cases = {
      {"--threshold-position", "0", clip_},
      {"--threshold-position", "30", clip_},
      {"--noise-removal", "off", "--threshold-position", "90", clip_},
      {"--limit-a", "300", "--limit-b", "1", clip_},
      {"--unvoiced=off", "--voiced=off", "--double-click=on", "--action=enter", clip_},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ReplayRun run = Replay(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The clip needs no conversion, so not even a notice is expected.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Tramas: "), std::string::npos);
  }
}

TEST_F(ReplayCliTest, HelpGoesToStandardOutput) {
  const ReplayRun run = Replay({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("Uso: quelmora-replay", 0), 0u);
  EXPECT_EQ(run.err, "");
}

TEST_F(ReplayCliTest, AReportThatCannotBeWrittenIsAFailure) {
  for (const auto& args : {std::vector<std::string>{"--jsonl", "--frames", clip_},
                           std::vector<std::string>{"--help"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    // /dev/full can be opened, but writes to it fail for lack of space. The failure may surface
    // only when buffered output is flushed, so the program has to check that too. It ends in 1,
    // not the 2 of refused input.
    const ReplayRun run = Replay(args, "/dev/full");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no se pudo escribir"), std::string::npos) << run.err;
  }
}

TEST_F(ReplayCliTest, BadFilesExitTwoWithNothingOnStandardOutput) {
  fs::create_directory(dir_ / "carpeta");
  std::ofstream(dir_ / "empty.wav").close();
  std::ofstream(dir_ / "notes.wav") << "RIFF, pero no de verdad\n";
  const fs::path noSamples = WriteSamples("none.wav", {});
  // missing.wav is not created anywhere; the others are a directory, a file of zero bytes, text
  // that merely begins like a WAV, and a sound header with no samples.
  for (const fs::path& path : {dir_ / "missing.wav", dir_ / "carpeta", dir_ / "empty.wav",
                               dir_ / "notes.wav", noSamples}) {
    SCOPED_TRACE(path);
    ExpectRefused(Replay({"--jsonl", path.string()}));
  }
}

TEST_F(ReplayCliTest, RecordingsShorterThanOneLoopFrameReportNoFrames) {
  struct Case {
    size_t samples;
    const char* seconds;
  };
  // The start-up frame is not a loop frame, nor is a trailing partial one.
  const Case cases[] = {{100, "0.00"}, {160, "0.01"}, {319, "0.01"}};
  // A frame is 160 samples, 10 ms at 16000 Hz. The seconds are cut, not rounded: 319 samples last
  // 0.0199 s and are reported as 0.01.
  for (auto [count, seconds] : cases) {
    SCOPED_TRACE(count);
    const std::string path = WriteSamples("short.wav", std::vector<int16_t>(count, 3000));
    const ReplayRun run = Replay({"--jsonl", "--frames", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Comparing the whole output shows that --frames adds no record when there is no loop frame.
    EXPECT_EQ(run.out, std::string("{\"type\":\"summary\",\"frames\":0,\"utterances\":0,"
                                   "\"actions\":0,\"seconds\":") +
                           seconds + ",\"openAtEnd\":false}\n");
    EXPECT_NE(Replay({path}).out.find("Tramas: 0 ("), std::string::npos);
  }
  // 479 samples hold two whole frames, 320 samples, and a partial one of 159. The first whole
  // frame goes to start-up, which leaves one.
  const ReplayRun one = Replay({"--jsonl", WriteSamples("one.wav", std::vector<int16_t>(479, 0))});
  EXPECT_NE(one.out.find("\"frames\":1,"), std::string::npos) << one.out;
}

TEST_F(ReplayCliTest, HeadersOfRatesNoRecordingHasAreRefusedBeforeAnythingIsRead) {
  // 7999 and 384001 lie one step outside the accepted range on either side.
  for (const uint32_t rate : {1u, 4000u, 7999u, 384001u, 1000000000u}) {
    SCOPED_TRACE(rate);
    // The 4096 bytes of audio are there so that the rate is the only reason to refuse the file.
    const std::string path = CraftedWav("rate.wav", rate, 4096);
    for (const auto& args :
         {std::vector<std::string>{path}, std::vector<std::string>{"--suggest", "--jsonl", path}}) {
      const ReplayRun run = Replay(args);
      ExpectRefused(run);
      // The leading space pins the whole number; without it, a rate of 1 would also match a
      // message about any rate ending in 1.
      EXPECT_NE(run.err.find(" " + std::to_string(rate) +
                             " Hz; solo se leen grabaciones de 8000 a 384000 Hz"),
                std::string::npos)
          << run.err;
    }
  }
}

TEST_F(ReplayCliTest, ThePlainReplayOfAnyRateInRangeStaysInBoundedMemory) {
  // One second at the replay's own rate gives the baseline: the program's memory with hardly any
  // audio and no resampling.
  const long base = PeakKilobytes(CraftedWav("base.wav", 16000, 2 * 16000));
  // Also stops the test when the measurement failed, since that returns -1.
  ASSERT_GT(base, 0);
  struct Case {
    uint32_t rate;
    uint32_t seconds;
  };
  // The most upsampling, for two minutes; the most downsampling, for ten seconds.
  for (auto [rate, seconds] : {Case{8000, 120}, Case{384000, 10}}) {
    SCOPED_TRACE(rate);
    const std::string file = CraftedWav("long.wav", rate, 2 * rate * seconds);
    const ReplayRun run = Replay({file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A hundred frames a second less the start-up one: 120 s gives 11999 and 10 s gives 999.
    EXPECT_NE(run.out.find("Tramas: " + std::to_string(seconds * 100 - 1) + " ("),
              std::string::npos)
        << run.out;
    // The sanitizer's quarantine keeps freed memory resident for a while.
    if (!QUELMORA_REPLAY_SANITIZED) {
      // The 4096 KB of leeway is less than the 7500 KB of samples in the 384000 Hz file, so
      // holding that recording whole in memory would fail here.
      EXPECT_LT(PeakKilobytes(file), base + 4096);
    }
  }
}

// The replay clip in another container, cut to `keep` of its bytes.
std::string ReplayCliTest::CutCopy(const std::string& name, int format, double keep) {
  // libsndfile wants the format field at zero when it opens a file for reading.
  SF_INFO in{};
  SNDFILE* source = sf_open(clip_.c_str(), SFM_READ, &in);
  EXPECT_NE(source, nullptr);
  // Frames equal samples only in a mono file, so the clip has to be mono.
  std::vector<int16_t> samples(static_cast<size_t>(in.frames));
  sf_read_short(source, samples.data(), sf_count_t(samples.size()));
  sf_close(source);
  std::string path = (dir_ / name).string();
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = 1;
  out.format = format;
  SNDFILE* copy = sf_open(path.c_str(), SFM_WRITE, &out);
  EXPECT_NE(copy, nullptr) << sf_strerror(nullptr);
  sf_write_short(copy, samples.data(), sf_count_t(samples.size()));
  sf_close(copy);
  // The cut comes after closing, so the header still describes the full length. A `keep` of 1.0
  // leaves the file whole.
  fs::resize_file(path, static_cast<uintmax_t>(double(fs::file_size(path)) * keep));
  return path;
}

TEST_F(ReplayCliTest, FilesCutShortSayHowMuchWasRead) {
  // Both formats state their full length at the start, so the program can tell how much is
  // missing; it still replays what is left and exits with 0.
  for (const auto& [name, format] : {std::pair{"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                     std::pair{"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
    SCOPED_TRACE(name);
    const ReplayRun run = Replay({CutCopy(name, format, 0.9)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Tramas: "), std::string::npos) << run.out;
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_search(
        run.err, std::regex("^quelmora-replay: aviso: .* termina antes de tiempo; solo se han "
                            "leído [0-9.]+ s de los [0-9.]+ s que anuncia\n$")))
        << run.err;
  }
}

TEST_F(ReplayCliTest, FilesOfWhichNothingCanBeReadExitTwo) {
  // The Ogg file is refused with nine tenths of its bytes left, the same share at which WAV and
  // FLAC are still replayed; the FLAC here keeps only a fiftieth.
  for (const auto& [name, format, keep] :
       {std::tuple{"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.9},
        std::tuple{"head.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.02}}) {
    SCOPED_TRACE(name);
    ExpectRefused(Replay({CutCopy(name, format, keep)}));
  }
  // A WAV header that announces audio, and nothing after it.
  const std::string header = CutCopy("head.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
  // 44 bytes are 12 of RIFF preamble, 24 of format chunk and 8 for the data chunk's tag and size.
  fs::resize_file(header, 44);
  ExpectRefused(Replay({header}));
}

// Checks every record of a --jsonl --frames run against the frame records before it.
void ReplayCliTest::CheckJsonLines(const std::string& clip) {
  const ReplayRun run = Replay({"--jsonl", "--frames", clip});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // These patterns are matched against whole lines, so a field that is added, missing or out of
  // order fails the test.
  const std::regex frameRecord(
      R"(\{"type":"frame","frame":(\d+),"level":([-0-9.e+]+),"meter":(\d+),"bar":(\d+),)"
      R"("above":(true|false),"voiced":(true|false)\})");
  const std::regex utteranceRecord(
      R"(\{"type":"utterance","frame":(\d+),"time":(\d+\.\d\d),"length":(\d+),)"
      R"("voicedShare":([-0-9.e+]+),"fired":(true|false),"action":(null|"click"|"enter"),)"
      R"("reason":(null|"duration"|"voicing"|"lockout")\})");
  const std::regex summaryRecord(
      R"(\{"type":"summary","frames":(\d+),"utterances":(\d+),"actions":(\d+),)"
      R"("seconds":(\d+\.\d\d),"openAtEnd":(true|false)\})");

  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  // The placeholder at index 0 makes each index equal its frame number, and the size equal the
  // number of the next frame expected.
  std::vector<bool> above;  // by loop frame, from 1
  above.push_back(false);
  int64_t utterances = 0;
  int64_t fired = 0;
  std::string withoutFrames;
  // Stops short of the last line, which must be the summary and is checked after the loop.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch m;
    if (std::regex_match(lines[i], m, frameRecord)) {
      EXPECT_EQ(std::stoll(m[1]), int64_t(above.size()));
      const int meter = std::stoi(m[3]);
      // The meter is the level without its fraction, held at 30: 12.7 shows as 12 and 41.3 as 30.
      EXPECT_EQ(meter, std::min(30, int(std::stof(m[2]))));
      above.push_back(m[5] == "true");
      continue;
    }
    ASSERT_TRUE(std::regex_match(lines[i], m, utteranceRecord));
    // Gathers the records that a run without --frames should print, to be compared at the end.
    withoutFrames += lines[i] + "\n";
    ++utterances;
    // Reported on the frame that ends it: the first one not above after `length` above.
    const int64_t frame = std::stoll(m[1]);
    const int length = std::stoi(m[3]);
    // An utterance record directly follows the record of the frame that ended it.
    ASSERT_EQ(frame, int64_t(above.size()) - 1);
    EXPECT_FALSE(above[frame]);
    // Keeps the index below from going negative. With frame 50 and length 30, frames 20 to 49 must
    // be above and frame 19 must not, so the length is neither too long nor too short.
    ASSERT_GT(frame, length);
    for (int64_t f = frame - length; f < frame; ++f)
      EXPECT_TRUE(above[f]) << f;
    EXPECT_FALSE(above[frame - length - 1]);
    char time[32];
    // The added 1 counts the start-up frame, so the time is the end of this frame in the
    // recording: frame 249 gives 2.50. Integer arithmetic avoids rounding differences.
    std::snprintf(time, sizeof time, "%lld.%02lld", (long long)(frame + 1) / 100,
                  (long long)(frame + 1) % 100);
    EXPECT_EQ(m[2], time);
    const bool fires = m[5] == "true";
    fired += fires ? 1 : 0;
    EXPECT_EQ(m[6], fires ? "\"click\"" : "null");
    // A reason is given exactly when nothing fired.
    EXPECT_EQ(m[7] == "null", fires);
  }
  std::smatch s;
  ASSERT_TRUE(std::regex_match(lines.back(), s, summaryRecord)) << lines.back();
  withoutFrames += lines.back() + "\n";
  EXPECT_EQ(std::stoll(s[1]), int64_t(above.size()) - 1);
  EXPECT_EQ(std::stoll(s[2]), utterances);
  EXPECT_EQ(std::stoll(s[3]), fired);
  EXPECT_EQ(s[5], "false");
  // Without this, a replay that found no utterances at all would pass the checks above.
  EXPECT_GE(fired, 1) << "both clips fire with the panel's defaults";

  // Without --frames: the same utterance and summary records, nothing else.
  EXPECT_EQ(Replay({"--jsonl", clip}).out, withoutFrames);
}

TEST_F(ReplayCliTest, JsonLinesFollowTheFramesOfSpokenClips) {
  for (const std::string& clip : {clip_, speechClip_}) {
    SCOPED_TRACE(clip);
    CheckJsonLines(clip);
  }
}

TEST_F(ReplayCliTest, EnterIsReportedWhenChosen) {
  const ReplayRun run = Replay({"--jsonl", "--action", "enter", clip_});
  // Matching the neighbouring fields together ties the action and the null reason to the same
  // fired record.
  EXPECT_NE(run.out.find("\"fired\":true,\"action\":\"enter\",\"reason\":null"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("\"click\""), std::string::npos);
}

TEST_F(ReplayCliTest, OutputIsTheSameFromRunToRun) {
  for (const auto& args :
       {std::vector<std::string>{"--jsonl", "--frames", clip_},
        std::vector<std::string>{"--frames", "--noise-removal", "off", speechClip_},
        std::vector<std::string>{clip_}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ReplayRun first = Replay(args);
    const ReplayRun second = Replay(args);
    ASSERT_EQ(first.exitCode, 0);
    // Two empty outputs would be equal too, and prove nothing.
    EXPECT_FALSE(first.out.empty());
    EXPECT_EQ(first.out, second.out);
  }
}

TEST_F(ReplayCliTest, OtherFormatsGoThroughTheResamplerWithANotice) {
  const std::string stereo = (dir_ / "stereo44.wav").string();
  // -R keeps sox's random numbers the same on each run and -D turns off dithering, so the
  // converted file does not vary between test runs.
  const std::string command =
      "sox -R -D '" + clip_ + "' -r 44100 -c 2 -b 16 '" + stereo + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const ReplayRun run = Replay({"--jsonl", stereo});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The notice goes to standard error, which leaves standard output to the JSON records.
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("44100 Hz, 2 canales"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("mezclado a mono, remuestreado a 16000 Hz"), std::string::npos);
  // Resampling changes the samples, so the test asks that the clip still fires, not that its
  // records equal those of the original.
  EXPECT_NE(run.out.find("\"fired\":true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"type\":\"summary\""), std::string::npos);
}

}  // namespace
}  // namespace quelmora
