// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>

#include "detect/meter_change_signal.h"

class QSocketNotifier;

namespace quelmora {

// Wakes the UI thread from the worker through an eventfd watched by the UI thread's event
// loop: a wake is one non-blocking write(2), with no allocation and no lock.
class MeterWakeNotifier final : public QObject {
  Q_OBJECT

 public:
  explicit MeterWakeNotifier(QObject* parent = nullptr);
  ~MeterWakeNotifier() override;

  // Null when the system has no eventfd to give. The waker is never freed and its eventfd
  // never closed: the worker may still hold it after the panel has gone.
  MeterWaker* Waker() const { return waker_; }

 signals:
  void Woken();

 private:
  MeterWaker* waker_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quelmora
