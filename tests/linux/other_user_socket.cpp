// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/other_user_socket.h"

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quelmora::test_support {
namespace {

// An abstract address: a leading zero byte, then the name without a terminator.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

}  // namespace

OtherUserSocket::OtherUserSocket(Kind kind, const std::string& abstractName) {
  sockaddr_un address;
  const socklen_t addressLength = AbstractAddress(abstractName, address);
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Only system calls from here on: the test may have other threads.
    close(ready[0]);
    const uid_t user = kOtherUser;
    char done = 0;
    if (setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 &&
        setresuid(user, user, user) == 0 && getuid() == user) {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const sockaddr* at = reinterpret_cast<const sockaddr*>(&address);
      if (kind == Kind::kListen) {
        done = fd >= 0 && bind(fd, at, addressLength) == 0 && listen(fd, 16) == 0;
      } else {
        done = fd >= 0 && connect(fd, at, addressLength) == 0;
      }
    }
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;)
      pause();
  }
  close(ready[1]);
  char done = 0;
  started_ = pid_ > 0 && read(ready[0], &done, 1) == 1 && done == 1;
  close(ready[0]);
}

OtherUserSocket::~OtherUserSocket() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

bool ConnectToAbstractName(const std::string& abstractName) {
  sockaddr_un address;
  const socklen_t addressLength = AbstractAddress(abstractName, address);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) == 0;
  close(fd);
  return connected;
}

}  // namespace quelmora::test_support
