// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/replay_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Starts a program with given arguments and environment changes, waits for it, and returns its
// exit code and both outputs. The outputs go to files in a fresh directory that is removed before
// returning, so concurrent runs do not mix. POSIX leaves it to the program to declare environ,
// from which the child's environment is built.
extern char** environ;

namespace quelmora::test_support {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Environment(const ReplayProcessOptions& options) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The equals sign is part of the comparison, so overriding PULSE_SERVER leaves a longer name
    // such as PULSE_SERVER_X alone. Inherited entries are dropped first so that no name appears
    // twice.
    for (const auto& [name, value] : options.environment)
      replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : options.environment)
    entries.push_back(name + "=" + value);
  return entries;
}

// The pointers borrow the strings' own buffers, so the vector must outlive them unchanged. The
// closing null is how the spawned program finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ReplayProcessResult RunReplayProcess(const std::string& binary,
                                     const std::vector<std::string>& args,
                                     const ReplayProcessOptions& options) {
  char pattern[] = "/tmp/quelmora-replay-run.XXXXXX";
  ReplayProcessResult result;
  // Here, and when the spawn fails, the caller gets exit code -1 with empty texts.
  if (mkdtemp(pattern) == nullptr) return result;
  const std::string dir = pattern;
  const std::string outPath = dir + "/stdout";
  const std::string errPath = dir + "/stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With files there is no pipe that could fill up and block the child while this process sleeps
  // or waits.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, binary.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    if (options.interruptAfter) {
      std::this_thread::sleep_for(*options.interruptAfter);
      // The child has not been waited for yet, so its pid cannot have been reused even if it ended
      // early.
      kill(pid, SIGINT);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
  }
  std::filesystem::remove_all(dir);
  return result;
}

}  // namespace quelmora::test_support
