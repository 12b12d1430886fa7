// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/desktop_session_guard.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <mutex>
#include <vector>

namespace quelmora {
namespace {

// Swaps in a Qt message handler for the time of connecting to the desktop, queues what arrives,
// and replays it through the previous handler afterwards. The state is global because a Qt handler
// is a plain function, so only one guard may be active at a time.
constexpr const char* kNoDesktopMessage =
    "Quelmora necesita una sesión de escritorio y no ha encontrado ninguna\n";

struct HeldMessage {
  QtMsgType type;
  QString category;
  QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;  // nullptr: the toolkit's default
bool holding = false;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt aborts once a fatal message's handler returns, so the process must end in here; _exit also
  // skips static destructors.
  if (type == QtFatalMsg) {
    std::fputs(kNoDesktopMessage, stdout);
    std::fflush(stdout);
    _exit(kNoDesktopExitCode);
  }
  std::lock_guard lock(heldMutex);
  heldMessages.push_back(
      {type, QString::fromUtf8(context.category != nullptr ? context.category : ""), text});
}

}  // namespace

DesktopSessionGuard::DesktopSessionGuard() {
  previousHandler = qInstallMessageHandler(&HoldMessage);
  holding = true;
}

DesktopSessionGuard::~DesktopSessionGuard() {
  Connected();
}

void DesktopSessionGuard::Connected() {
  // The destructor calls this again after an explicit call; the flag makes the second one do
  // nothing.
  if (!holding) return;
  holding = false;
  // Restored before the replay, or qt_message_output would feed the messages back into
  // HoldMessage.
  qInstallMessageHandler(previousHandler);
  std::vector<HeldMessage> held;
  {
    std::lock_guard lock(heldMutex);
    held.swap(heldMessages);
  }
  for (const HeldMessage& message : held) {
    const QByteArray category = message.category.toUtf8();
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace quelmora
