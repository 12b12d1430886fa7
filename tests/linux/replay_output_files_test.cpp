// SPDX-License-Identifier: GPL-3.0-or-later
// The files the replay tool writes (--plot, --save) appear whole or not at all, and a file that
// could not be written is never reported as a success.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QImage>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/linux/small_disk.h"
#include "tests/linux/virtual_mic.h"
#include "tests/replay_process.h"

namespace quelmora {
namespace {

using test_support::ReplayProcessResult;
using test_support::ScratchDir;
using test_support::SmallDisk;

// Runs the replay program as a child process and judges it from outside, by its exit code, its two
// output streams and what is left on disk. A SmallDisk with little room provokes the write
// failures, while a ScratchDir takes the files that are meant to be written. The tests that need a
// full disk skip where no tmpfs can be mounted; the refusal test then keeps only its
// missing-folder case. Error texts are matched literally, so rewording a message in the program
// breaks these tests.
constexpr size_t kDiskSize = 1 << 20;

ReplayProcessResult Replay(const std::vector<std::string>& args) {
  return test_support::RunReplayProcess(QUELMORA_REPLAY_BINARY, args);
}

std::string Clip(const std::string& name) {
  return std::string(QUELMORA_TUNING_CLIPS) + "/" + name + ".wav";
}

// The libsndfile container of a file; 0 when it cannot be read.
int Container(const std::string& path) {
  // libsndfile wants the format field zeroed before a file is opened for reading, hence the empty
  // braces.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  sf_close(file);
  // The format word also carries the sample encoding, which the mask drops: a 16-bit WAV reads
  // 0x010002 and gives 0x010000, equal to SF_FORMAT_WAV.
  return info.format & SF_FORMAT_TYPEMASK;
}

TEST(ReplayOutputFilesTest, APictureThatDoesNotFitFailsAndLeavesNothing) {
  for (const char* name : {"full.svg", "full.png"}) {
    SCOPED_TRACE(name);
    // A new disk for each name, so a leftover of the SVG run can neither use up the PNG run's room
    // nor show in its file list. Of the 1 MiB, 8 KiB stay free.
    const SmallDisk disk(kDiskSize, 8 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "the test cannot mount a tmpfs (needs root)";
    const ReplayProcessResult run = Replay({"--plot", disk.Path() + "/" + name, Clip("clean")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("quelmora-replay: no se pudo escribir «" + disk.Path() + "/" + name +
                           "»: no queda sitio en el disco\n"),
              std::string::npos)
        << run.err;
    // The filling is not listed, so an empty list means that neither the picture nor a partial or
    // temporary file remains.
    EXPECT_EQ(disk.Files(), std::vector<std::string>{});
  }
}

TEST(ReplayOutputFilesTest, PictureNamesAreTakenInAnyCase) {
  const ScratchDir scratch;
  const std::string png = scratch.Path() + "/AJUSTE.PNG";
  const ReplayProcessResult run = Replay({"--plot", png, Clip("clean")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // An image that cannot be loaded is null and has width 0, so this one comparison also fails on a
  // missing or unreadable file.
  EXPECT_EQ(QImage(QString::fromStdString(png), "PNG").width(), 1280);
}

TEST(ReplayOutputFilesTest, ASaveThatCannotBeKeptIsRefusedBeforeTheRecording) {
  const SmallDisk disk(kDiskSize, 64 << 10);
  struct Case {
    std::string path;
    std::string error;
  };
  // The missing folder needs no mount, so this case runs without root too.
  std::vector<Case> cases = {
      {"/nonexistent/quelmora/voz.wav",
       "quelmora-replay: no se puede escribir «/nonexistent/quelmora/voz.wav»: la carpeta no "
       "existe\n"}};
  if (disk.Mounted()) {
    // 10 s need 320 kB at 32 kB/s.
    cases.push_back({disk.Path() + "/voz.wav",
                     "quelmora-replay: no hay sitio para guardar «" + disk.Path() +
                         "/voz.wav»: 10 s de grabación necesitan 316 kB y quedan 64 kB\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto begun = std::chrono::steady_clock::now();
    const ReplayProcessResult run = Replay({"--listen", "10", "--save", c.path, "--jsonl"});
    // The recording asked for lasts 10 s; ending in under 5 s shows that the refusal did not wait
    // for it.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_EQ(run.exitCode, 1);
    // Equality, not a search: the refusal must be the only thing on standard error.
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
  }
  if (disk.Mounted()) {
    EXPECT_EQ(disk.Files(), std::vector<std::string>{});
  }
}

TEST(ReplayOutputFilesTest, ADiskThatFillsDuringTheRecordingFailsTheSaveButTheReportComes) {
  // At 32 kB/s the 3 s recording needs about 96 kB, so 256 kB of room lets it start; the disk must
  // run out later, while the recording is under way.
  SmallDisk disk(kDiskSize, 256 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << "the test cannot mount a tmpfs (needs root)";
  const std::string saved = disk.Path() + "/voz.wav";
  // The thread uses the disk by reference and must be joined before the disk goes out of scope. No
  // ASSERT may stand between here and the join, since returning with a joinable thread ends the
  // process.
  std::thread filler([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    disk.Fill();
  });
  const ReplayProcessResult run = Replay({"--listen", "3", "--save", saved, "--jsonl"});
  filler.join();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("quelmora-replay: no se pudo escribir «" + saved +
                         "»: no queda sitio en el disco\n"),
            std::string::npos)
      << run.err;
  // Standard output holds the report alone, whole.
  EXPECT_EQ(run.out.rfind("{\"type\":", 0), 0u) << run.out;
  // The frame count is that of the whole run, so a report cut short when the disk filled, 0.8 s
  // in, would not match.
  EXPECT_NE(run.out.find("{\"type\":\"summary\",\"frames\":299,"), std::string::npos) << run.out;
  EXPECT_EQ(disk.Files(), std::vector<std::string>{});
}

TEST(ReplayOutputFilesTest, TheSavedRecordingIsInTheFormatItsNameSays) {
  const ScratchDir scratch;
  struct Case {
    const char* name;
    int container;
  };
  // The mixed-case names check that the extension is matched without regard to case, and the
  // container is read from the file's content, not from its name.
  for (auto [name, container] : {Case{"voz.wav", SF_FORMAT_WAV}, Case{"VOZ.FLAC", SF_FORMAT_FLAC},
                                 Case{"voz.Ogg", SF_FORMAT_OGG}}) {
    SCOPED_TRACE(name);
    const std::string path = scratch.Path() + "/" + name;
    const ReplayProcessResult run = Replay({"--listen", "1", "--save", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Container(path), container);
  }
  const ReplayProcessResult mp3 = Replay({"--listen", "1", "--save", scratch.Path() + "/voz.mp3"});
  // An unsupported extension gives exit code 2, distinct from the 1 that the failed writes above
  // give.
  EXPECT_EQ(mp3.exitCode, 2);
  EXPECT_NE(mp3.err.find("--save guarda en .wav, .flac u .ogg"), std::string::npos) << mp3.err;
}

}  // namespace
}  // namespace quelmora
