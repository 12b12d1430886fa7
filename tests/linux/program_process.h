// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmora::test_support {

// A child process of the test (`path` searched in $PATH): the given environment on top of the
// test's own, without the caller's Wayland display and session bus and with a runtime folder
// of its own (XDG_RUNTIME_DIR) unless given; standard output and standard error kept in files.
// Killed on destruction if still running.
class ProgramProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  ProgramProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const Environment& environment);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The wait status once the process has ended within `timeoutMs`, else nothing.
  std::optional<int> WaitForExit(int timeoutMs);
  std::string Output() const;
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string dir_;
};

// The program binary the tests start: the one QUELMORA_PROGRAM_UNDER_TEST names when set (an
// installed copy), else `built`.
std::string ProgramUnderTest(const std::string& built);

// Describes a wait status for messages: "exit 0", "signal 6".
std::string DescribeStatus(int status);

}  // namespace quelmora::test_support
