// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification service of the tests' own: owns org.freedesktop.Notifications on the
// session bus and prints one line per notice it is asked to show, flushed at once:
//   ready
//   notify <app>|<summary>|<body>|<expire timeout>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {

class Notifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public slots:
  uint Notify(const QString& app, uint /*replaces*/, const QString& /*icon*/,
              const QString& summary, const QString& body, const QStringList& /*actions*/,
              const QVariantMap& /*hints*/, int timeout) {
    std::printf("notify %s|%s|%s|%d\n", qUtf8Printable(app), qUtf8Printable(summary),
                qUtf8Printable(body), timeout);
    std::fflush(stdout);
    return ++shown_;
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
  void CloseNotification(uint) {}

 private:
  uint shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Notifications notifications;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fputs("notification_service: cannot own the name on the session bus\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

#include "notification_service.moc"
