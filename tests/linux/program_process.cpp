// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/linux/virtual_mic.h"

// Runs a program as a child with a controlled environment and its output redirected to files in a
// fresh temporary folder. The constructor prepares the folder, environment and argument arrays
// before forking, so the child has only to redirect its descriptors and exec. WaitForExit reaps
// the child and keeps its wait status; Running goes through it, and the destructor reads that
// status to decide whether a child is left to kill.
extern char** environ;

namespace quelmora::test_support {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramProcess::ProgramProcess(const std::string& path, const std::vector<std::string>& arguments,
                               const Environment& environment) {
  std::string pattern = "/tmp/quelmora-program.XXXXXX";
  // On failure pid_ stays -1 and dir_ empty, so Started() is false and the destructor has nothing
  // to do.
  if (mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;

  // What the program finds of a desktop session is the test's alone: never the caller's
  // Wayland display, session bus or runtime folder. Each process has a runtime folder of its
  // own unless the test gives one.
  const std::string runtimeDir = dir_ + "/runtime";
  mkdir(runtimeDir.c_str(), 0700);
  Environment given = environment;
  if (std::none_of(given.begin(), given.end(),
                   [](const auto& variable) { return variable.first == "XDG_RUNTIME_DIR"; })) {
    given.emplace_back("XDG_RUNTIME_DIR", runtimeDir);
  }
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // These three go even when the test gives no value. Names the test gives go too, to be
    // appended below: with DISPLAY=:5 given, an inherited DISPLAY=:0 is skipped.
    bool replaced = name == "QT_QPA_PLATFORM" || name == "WAYLAND_DISPLAY" ||
                    name == "DBUS_SESSION_BUS_ADDRESS";
    for (const auto& [key, value] : given)
      replaced = replaced || key == name;
    if (!replaced) variables.push_back(entry);
  }
  for (const auto& [key, value] : given)
    variables.push_back(key + "=" + value);

  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Both arrays borrow their strings, so `variables` must not change from here until the exec.
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  const std::string out = dir_ + "/stdout";
  const std::string err = dir_ + "/stderr";
  pid_ = fork();
  if (pid_ == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, STDIN_FILENO);
    execvpe(path.c_str(), argv.data(), envp.data());
    // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test. Started() is still true then; the failure shows as "exit 127".
    _exit(127);
  }
}

ProgramProcess::~ProgramProcess() {
  // A stored status means the child is already reaped and its pid may belong to another process.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
}

bool ProgramProcess::Running() {
  return !WaitForExit(0).has_value();
}

std::optional<int> ProgramProcess::WaitForExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!status_ && pid_ > 0) {
    int status = 0;
    // Polled before the deadline check, so a timeout of 0 still looks once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::string ProgramProcess::Output() const {
  return ReadFile(dir_ + "/stdout");
}

std::string ProgramProcess::Errors() const {
  return ReadFile(dir_ + "/stderr");
}

std::string ProgramUnderTest(const std::string& built) {
  const char* installed = std::getenv("QUELMORA_PROGRAM_UNDER_TEST");
  return installed != nullptr && *installed != '\0' ? installed : built;
}

// Takes the raw wait status, not an exit code: 256 gives "exit 1", 9 gives "signal 9".
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace quelmora::test_support
