// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quelmora {

// Builds one Notify call for the session bus and sends it off, returning silently when the bus is
// not connected.
void ShowDesktopNotification(const std::string& summary, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  constexpr int kUntilClosed = 0;  // expire_timeout 0: the service keeps it on screen
  // The service matches arguments by D-Bus type and order, hence 0u for replaces_id (a new notice,
  // replacing none) and a uchar for urgency, where 2 is critical.
  notify << QStringLiteral("Quelmora") << 0u << QStringLiteral("org.quelmora.Quelmora")
         << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)}} << kUntilClosed;
  bus.send(notify);
}

}  // namespace quelmora
