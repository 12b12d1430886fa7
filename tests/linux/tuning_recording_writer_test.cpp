// SPDX-License-Identifier: GPL-3.0-or-later
// "Guardar grabación…": the whole recording or nothing under the chosen name.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/linux/virtual_mic.h"
#include "tools/tuning/recording_writer.h"

namespace quelmora {
namespace {

using test_support::ScratchDir;

// Writes generated samples with WriteRecordingFile into a scratch folder, reads them back through
// libsndfile and lists the folder, so a leftover temporary file would show as an extra entry. The
// writer answers with an empty string on success and a complete message on failure, which the
// tests compare word for word.
std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<int16_t>(i * 7 - 30000);
  return samples;
}

std::vector<int16_t> ReadWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // An unreadable file gives an empty vector, which cannot equal the recording the test expects.
  if (file == nullptr) return {};
  EXPECT_EQ(info.samplerate, 16000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::vector<int16_t> samples(static_cast<size_t>(info.frames));
  sf_read_short(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RecordingWriterTest, WritesTheRecordingAndReplacesAnOlderFileWhole) {
  const ScratchDir scratch;
  const std::string path = scratch.Path() + "/ajuste.wav";
  std::ofstream(path) << "an older file";
  // The umask belongs to the whole process, so it is put back right after the write. A new file's
  // 0666 without the bits of 027 gives the 0640 checked below; the older file was created before
  // this change, under the former mask.
  const mode_t mask = umask(027);
  const std::vector<int16_t> samples = Ramp(16000 * 2 + 160);
  EXPECT_EQ(WriteRecordingFile(path, samples), "");
  umask(mask);
  EXPECT_EQ(ReadWav(path), samples);
  EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"ajuste.wav"});
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);  // as a new file under the caller's umask
}

TEST(RecordingWriterTest, AFailureLeavesNothingBehindAndSaysWhy) {
  const ScratchDir scratch;
  const std::string folder = scratch.Path() + "/carpeta";
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    std::string error;
  };
  // The three refusals are a missing parent folder, a target that is itself a folder, and a path
  // ending in a slash, which has no file name.
  const Case cases[] = {
      {scratch.Path() + "/no/existe.wav",
       "no se puede escribir «" + scratch.Path() + "/no/existe.wav»: la carpeta no existe"},
      {folder, "no se pudo escribir «" + folder + "»: es una carpeta"},
      {scratch.Path() + "/",
       "no se puede escribir «" + scratch.Path() + "/»: falta el nombre del archivo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WriteRecordingFile(c.path, Ramp(320)), c.error);
  }
  EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"carpeta"});
  EXPECT_TRUE(Entries(folder).empty());
}

}  // namespace
}  // namespace quelmora
