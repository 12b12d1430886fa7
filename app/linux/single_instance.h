// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <functional>

namespace quelmora {

// One Quelmora per user: the first start holds a local socket in the abstract namespace, named
// after the user id, and every later start asks it to bring its panel forward. The name is
// the kernel's alone, so a process that dies leaves nothing behind to block the next start.
class SingleInstance {
 public:
  // Called on the GUI thread when a later start asks this one to come forward.
  explicit SingleInstance(std::function<void()> onActivationRequested);

  // True when this process is the one: it now answers later starts. False when another one
  // runs and has been asked to come forward.
  bool Claim();

 private:
  bool AskRunningInstance() const;

  std::function<void()> onActivationRequested_;
  QLocalServer server_;
};

}  // namespace quelmora
