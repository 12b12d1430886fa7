// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/weston_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace quelmora::test_support {
namespace {

// An upper bound only: the constructor returns as soon as the log shows the X display or Weston
// exits.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Gives an empty string when the file cannot be opened, so polling can begin before Weston has
// created its log.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

WestonServer::WestonServer() {
  char dir[] = "/tmp/quelmora-weston.XXXXXX";  // mode 0700, as Wayland wants its runtime dir
  // mkdtemp replaces the X's in place, which is why dir is a writable array.
  if (mkdtemp(dir) == nullptr) return;
  runtimeDir_ = dir;
  const std::string log = runtimeDir_ + "/weston.log";
  const std::string logOption = "--log=" + log;
  const std::string socketOption = std::string("--socket=") + kSocketName;
  pid_ = fork();
  if (pid_ == 0) {
    // Runs in the child, so the test process keeps its own XDG_RUNTIME_DIR.
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("weston", "weston", "--backend=headless-backend.so", socketOption.c_str(), "--xwayland",
           "--idle-time=0", logOption.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  if (pid_ < 0) return;
  const std::regex listening("xserver listening on display (:[0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    const std::string text = ReadFile(log);
    // The match points into text, so text must be a named string that lives as long. A log line
    // ending in "display :1" gives ":1".
    if (std::regex_search(text, match, listening)) {
      xDisplay_ = match[1];
      return;
    }
    // Weston ended early and is now reaped. Clearing pid_ keeps the destructor from signalling a
    // process number that may be reused. After a plain timeout pid_ stays set and the destructor
    // stops Weston.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

WestonServer::~WestonServer() {
  if (pid_ > 0) {
    // SIGTERM lets Weston stop Xwayland and remove its X socket and lock file.
    kill(pid_, SIGTERM);
    // Waits for the exit before the directory is removed, so Weston is not still writing there.
    waitpid(pid_, nullptr, 0);
  }
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as a destructor needs.
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

}  // namespace quelmora::test_support
