// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

namespace quelmora {

// One Quelmora per user: the first start holds a local socket in the abstract namespace, named
// after the user id, and every later start asks it to bring its panel forward. The name is
// the kernel's alone, so a process that dies leaves nothing behind to block the next start.
//
// An abstract name has no owner, so any local user could listen on it first: both sides check
// the kernel's peer credentials. A start counts only a listener of its own user as "already
// running", and the running instance answers only its own user. A name held by someone else is
// passed over for the next of a few numbered spares; when every one is held, the program runs
// without answering later starts: better two instances than none.
class SingleInstance {
 public:
  // Called on the GUI thread when a later start asks this one to come forward.
  explicit SingleInstance(std::function<void()> onActivationRequested);

  // True when this process is the one: it now answers later starts (or none can reach it).
  // False when another one of this user runs and has been asked to come forward.
  bool Claim();

 private:
  enum class NameHolder { kNobody, kThisUser, kSomeoneElse };

  // Connects to `name`; a connection to this user's instance is the request to come forward.
  static NameHolder Ask(const QString& name);
  void OnNewConnection();

  std::function<void()> onActivationRequested_;
  QLocalServer server_;
};

}  // namespace quelmora
