// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the test machine: prints the events an input device delivers, one a line
// ("EV_KEY BTN_LEFT 1", "EV_SYN SYN_REPORT 0"), after a first line "open", until COUNT events
// came (exit 0) or none came for TIMEOUT_MS (exit 1).
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Waits for input in main, reads up to 16 events at a time and hands them one by one to Print,
// which looks up names and falls back to the plain number where a lookup returns null. Each line
// is flushed at once, so a reader at the other end of a pipe sees it without delay.
const char* TypeName(int type) {
  switch (type) {
    case EV_SYN:
      return "EV_SYN";
    case EV_KEY:
      return "EV_KEY";
    case EV_REL:
      return "EV_REL";
    case EV_MSC:
      return "EV_MSC";
  }
  return nullptr;
}

const char* CodeName(int type, int code) {
  if (type == EV_SYN && code == SYN_REPORT) return "SYN_REPORT";
  if (type == EV_KEY && code == BTN_LEFT) return "BTN_LEFT";
  if (type == EV_KEY && code == KEY_ENTER) return "KEY_ENTER";
  return nullptr;
}

void Print(const input_event& event) {
  if (const char* type = TypeName(event.type)) {
    std::printf("%s ", type);
  } else {
    std::printf("%d ", event.type);
  }
  if (const char* code = CodeName(event.type, event.code)) {
    std::printf("%s %d\n", code, event.value);
  } else {
    std::printf("%d %d\n", event.code, event.value);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DEVICE COUNT TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  const int timeoutMs = static_cast<int>(std::strtol(argv[3], nullptr, 10));
  std::printf("open\n");
  std::fflush(stdout);
  for (long seen = 0; seen < count;) {
    pollfd ready{fd, POLLIN, 0};
    // The timeout starts afresh on each wait, so it limits the gap between events and not the
    // whole run. A poll error also exits with 1.
    if (poll(&ready, 1, timeoutMs) <= 0) return 1;
    input_event events[16];
    const ssize_t got = read(fd, events, sizeof events);
    if (got <= 0) return 1;
    // Stops at COUNT even in the middle of a batch: with one event still wanted and three read,
    // two go unprinted.
    for (size_t i = 0; i < static_cast<size_t>(got) / sizeof events[0] && seen < count;
         ++i, ++seen) {
      Print(events[i]);
    }
  }
  return 0;
}
