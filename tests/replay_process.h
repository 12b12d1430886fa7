// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmora::test_support {

struct ReplayProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ReplayProcessOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // set or replaced
  std::optional<std::chrono::milliseconds> interruptAfter;       // then SIGINT
};

// Runs the quelmora-replay binary with these arguments and waits for it to end; standard
// output and error are kept in files of a scratch directory and read back.
ReplayProcessResult RunReplayProcess(const std::string& binary,
                                     const std::vector<std::string>& args,
                                     const ReplayProcessOptions& options = {});

}  // namespace quelmora::test_support
