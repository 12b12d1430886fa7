// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <optional>

namespace quelmora {
namespace {

constexpr int kAnswerTimeoutMs = 2000;
// Two starts at once: one of them finds the name taken between asking and listening.
constexpr int kClaimAttempts = 3;
// The user's own name and the spares taken when another user holds it.
constexpr int kNames = 4;

QString InstanceName(int index) {
  const QString name = QStringLiteral("quelmora-%1").arg(getuid());
  return index == 0 ? name : name + QStringLiteral("-%1").arg(index);
}

// The user id of the process at the other end of a connected local socket, as the kernel
// recorded it when that process connected or started listening.
std::optional<uid_t> PeerUser(qintptr descriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
      0) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool IsThisUser(qintptr descriptor) {
  const std::optional<uid_t> peer = PeerUser(descriptor);
  return peer.has_value() && *peer == getuid();
}

}  // namespace

SingleInstance::SingleInstance(std::function<void()> onActivationRequested)
    : onActivationRequested_(std::move(onActivationRequested)) {
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { OnNewConnection(); });
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // The connection is the whole request, and only this user may make it.
    const bool fromThisUser = IsThisUser(socket->socketDescriptor());
    socket->abort();
    socket->deleteLater();
    if (fromThisUser) onActivationRequested_();
  }
}

bool SingleInstance::Claim() {
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // This user's instance may sit on a spare: every name is asked before one is taken.
    std::optional<int> free;
    for (int index = 0; index < kNames; ++index) {
      const NameHolder holder = Ask(InstanceName(index));
      if (holder == NameHolder::kThisUser) return false;
      if (holder == NameHolder::kNobody && !free) free = index;
    }
    // Every name held by other users: run without answering.
    if (!free) return true;
    if (server_.listen(InstanceName(*free))) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) break;
  }
  // The name cannot be had for another reason: better two instances than none.
  return true;
}

SingleInstance::NameHolder SingleInstance::Ask(const QString& name) {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return NameHolder::kNobody;
  const bool thisUser = IsThisUser(socket.socketDescriptor());
  socket.abort();
  return thisUser ? NameHolder::kThisUser : NameHolder::kSomeoneElse;
}

}  // namespace quelmora
