// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/single_instance.h"

#include <unistd.h>

#include <QLocalSocket>
#include <QString>

namespace quelmora {
namespace {

constexpr int kAnswerTimeoutMs = 2000;
// Two starts at once: one of them finds the name taken between asking and listening.
constexpr int kClaimAttempts = 3;

QString InstanceName() {
  return QStringLiteral("quelmora-%1").arg(getuid());
}

}  // namespace

SingleInstance::SingleInstance(std::function<void()> onActivationRequested)
    : onActivationRequested_(std::move(onActivationRequested)) {
  server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      // The connection is the whole request.
      socket->disconnectFromServer();
      socket->deleteLater();
      onActivationRequested_();
    }
  });
}

bool SingleInstance::Claim() {
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    if (AskRunningInstance()) return false;
    if (server_.listen(InstanceName())) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) break;
  }
  // The name cannot be had for another reason: better two instances than none.
  return true;
}

bool SingleInstance::AskRunningInstance() const {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(InstanceName());
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace quelmora
