// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/sway_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace quelmora::test_support {
namespace {

// Starts sway in an emptied environment, waits until it reports its displays and socket through a
// file, then starts a session bus beside it. Those reported values feed SessionEnvironment, which
// Start hands to each process it launches and which the bus itself needs, so the bus comes last.
// The runtime folder holds the configuration, log, sockets and command output, and is removed
// after the processes have been stopped.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A file that does not exist yet reads as an empty string, which the start-up polling relies on.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Once sway runs its configuration's exec lines, its clients' environment is complete: the
// line below writes it out for the test.
constexpr char kConfig[] =
    "xwayland enable\n"
    "output HEADLESS-1 resolution 1024x768\n"
    "default_border none\n"
    "default_floating_border none\n"
    "exec sh -c 'printf \"%s\\n%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$SWAYSOCK\" "
    "> \"$XDG_RUNTIME_DIR/session.tmp\" && mv \"$XDG_RUNTIME_DIR/session.tmp\" "
    "\"$XDG_RUNTIME_DIR/session\"'\n";

}  // namespace

SwayServer::SwayServer() {
  runtimeDir_ = user_.MakePrivateDir("/tmp/quelmora-sway.XXXXXX");
  const std::string config = runtimeDir_ + "/config";
  // The temporary stream closes at the end of this statement, so the file is complete before sway
  // is started.
  std::ofstream(config) << kConfig;
  chown(config.c_str(), user_.uid, user_.gid);

  std::vector<std::string> command = user_.prefix;
  // Clearing the environment keeps the display and session variables of whoever runs the tests
  // away from sway; what it needs is listed below.
  for (const char* word : {"env", "-i"})
    command.emplace_back(word);
  command.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  command.push_back("HOME=" + runtimeDir_);
  command.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
  // No GPU and no input devices here: software rendering, and only virtual devices.
  command.push_back("WLR_BACKENDS=headless");
  command.push_back("WLR_LIBINPUT_NO_DEVICES=1");
  command.push_back("WLR_RENDERER=pixman");
  command.insert(command.end(), {"sway", "-c", config});
  // These pointers refer into the strings of command, which must not be changed from here until
  // the exec.
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string log = runtimeDir_ + "/sway.log";
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    setsid();  // its own process group, so that ending it ends Xwayland too
    execvp(argv[0], argv.data());
    // Reached only if the exec fails. _exit skips the exit handlers and stream flushing that the
    // child inherited from the test.
    _exit(127);
  }
  if (pid_ < 0) return;
  const std::string session = runtimeDir_ + "/session";
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream lines(ReadFile(session));
    std::string wayland, x, sock;
    // The configuration writes session.tmp and renames it, so the file appears complete. All three
    // lines and a non-empty X display are required before any member is set, which is what makes
    // Started() true.
    if (std::getline(lines, wayland) && std::getline(lines, x) && std::getline(lines, sock) &&
        !x.empty()) {
      waylandDisplay_ = wayland;
      swaySocket_ = sock;
      xDisplay_ = x;
      break;
    }
    // Sway has exited early and is now reaped. Resetting pid_ keeps the destructor from signalling
    // a process group that is no longer its own.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // After a timeout pid_ stays set, so the destructor still ends the sway that was too slow.
  if (xDisplay_.empty()) return;
  bus_ = Start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + BusAddress()},
               {});
  // The bus counts as ready once its socket exists; the wait uses what remains of the 20 s given
  // to sway.
  const std::string socket = runtimeDir_ + "/bus";
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
}

SwayServer::~SwayServer() {
  // The bus goes first, while the compositor and the runtime folder still exist.
  bus_.reset();
  if (pid_ > 0) {
    // The negative number addresses the whole group, whose id equals pid_ because the child called
    // setsid.
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(runtimeDir_, ignored);
}

ProgramProcess::Environment SwayServer::SessionEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtimeDir_},
          {"HOME", runtimeDir_},
          {"WAYLAND_DISPLAY", waylandDisplay_},
          {"DISPLAY", xDisplay_},
          {"SWAYSOCK", swaySocket_},
          {"XDG_SESSION_TYPE", "wayland"},
          {"DBUS_SESSION_BUS_ADDRESS", BusAddress()}};
}

std::unique_ptr<ProgramProcess> SwayServer::Start(const std::string& path,
                                                  const std::vector<std::string>& arguments,
                                                  const ProgramProcess::Environment& extra) const {
  ProgramProcess::Environment environment = SessionEnvironment();
  for (const auto& [key, value] : extra) {
    // The session's value is removed before the new one is added, so a key occurs once. Passing
    // DISPLAY as "" thus replaces ":0" rather than standing beside it.
    std::erase_if(environment, [&key](const auto& entry) { return entry.first == key; });
    environment.emplace_back(key, value);
  }
  std::vector<std::string> words = user_.prefix;
  words.push_back(path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  // ProgramProcess takes the program apart from its arguments. As root the program is setpriv and
  // the path is one of its arguments; otherwise the path itself is first.
  const std::string first = words.front();
  words.erase(words.begin());
  return std::make_unique<ProgramProcess>(first, words, environment);
}

// The command is pasted into a shell line as it is, so callers quote what the shell would
// interpret, such as '[title="Quelmora"]'. Each call overwrites the same output file, so calls
// must not overlap. Errors from swaymsg come back in the returned text.
std::string SwayServer::Command(const std::string& command) const {
  const std::string out = runtimeDir_ + "/swaymsg.out";
  std::string line;
  for (const std::string& word : user_.prefix)
    line += word + " ";
  std::system(
      (line + "env SWAYSOCK='" + swaySocket_ + "' swaymsg " + command + " > '" + out + "' 2>&1")
          .c_str());
  return ReadFile(out);
}

}  // namespace quelmora::test_support
