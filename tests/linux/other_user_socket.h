// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

namespace quelmora::test_support {

// A child process of the test that becomes another user (kOtherUser, no groups) and then
// listens on, or connects to, a socket in the abstract namespace, holding it until destroyed.
// Becoming another user needs root: Started() is false where the test cannot.
class OtherUserSocket {
 public:
  static constexpr uid_t kOtherUser = 4242;
  enum class Kind { kListen, kConnect };

  OtherUserSocket(Kind kind, const std::string& abstractName);
  ~OtherUserSocket();
  OtherUserSocket(const OtherUserSocket&) = delete;
  OtherUserSocket& operator=(const OtherUserSocket&) = delete;

  bool Started() const { return started_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// Connects to `abstractName` as the test's own user and closes again: true when it connected.
bool ConnectToAbstractName(const std::string& abstractName);

}  // namespace quelmora::test_support
