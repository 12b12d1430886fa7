// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/meter_wake_notifier.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace quelmora {
namespace {

// Carries wakes between threads through one eventfd: Wake adds 1 to its counter, the event loop
// sees it readable, and the handler reads it back to zero before emitting Woken. Several wakes
// before that read therefore arrive as a single Woken.
class EventFdWaker final : public MeterWaker {
 public:
  explicit EventFdWaker(int fd) : fd_(fd) {}
  void Wake() override {
    const uint64_t one = 1;
    // A full counter already means "woken"; nothing else can fail on a valid eventfd.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

}  // namespace

MeterWakeNotifier::MeterWakeNotifier(QObject* parent)
    : QObject(parent), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Without a descriptor there is no waker and no notifier, so Woken is never emitted.
  if (fd_ < 0) return;
  waker_ = new EventFdWaker(fd_);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    uint64_t count = 0;
    // Left unread, the descriptor would stay readable and activate the notifier again and again.
    [[maybe_unused]] const ssize_t drained = read(fd_, &count, sizeof count);
    emit Woken();
  });
}

// Defined here because unique_ptr needs the complete QSocketNotifier to delete it.
MeterWakeNotifier::~MeterWakeNotifier() = default;

}  // namespace quelmora
