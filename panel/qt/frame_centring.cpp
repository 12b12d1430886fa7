// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/frame_centring.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quelmora {
namespace {

// A window manager frames and places a window within a moment of its mapping; two seconds
// cover a busy machine.
constexpr int kFrameWatchMs = 50;
constexpr int kFrameWatchTicks = 40;

}  // namespace

FrameCentring::FrameCentring(QWidget& window, std::function<QRect()> area)
    : QObject(&window), window_(window), area_(std::move(area)) {
  window.installEventFilter(this);
  frameWatch_.setInterval(kFrameWatchMs);
  connect(&frameWatch_, &QTimer::timeout, this, &FrameCentring::Watch);
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Show && !shown_) {
    shown_ = true;
    Centre();
    frameWatch_.start();
  }
  return false;
}

// The platform window's own margins: the widget's copy of them is brought up to date only
// when the window moves, and a frame that keeps the window in place does not move it.
QMargins FrameCentring::FrameMargins() const {
  const QWindow* handle = window_.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

bool FrameCentring::Target(QPoint& position) const {
  const QRect area = area_();
  if (!area.isValid()) return false;
  const QMargins margins = FrameMargins();
  const QSize frame = window_.size().grownBy(margins);
  position = QPoint(area.x() + (area.width() - frame.width()) / 2 + margins.left(),
                    area.y() + (area.height() - frame.height()) / 2 + margins.top());
  return true;
}

void FrameCentring::Centre() {
  QWindow* handle = window_.windowHandle();
  QPoint position;
  // The window itself is placed inside its frame's margins: a window manager honours that
  // position exactly, whatever it makes of a frame position.
  if (handle != nullptr && Target(position)) handle->setPosition(position);
}

void FrameCentring::Watch() {
  const QWindow* handle = window_.windowHandle();
  QPoint position;
  if (handle != nullptr && !FrameMargins().isNull() && Target(position) &&
      handle->position() != position) {
    Centre();
  }
  if (++watchTicks_ >= kFrameWatchTicks) frameWatch_.stop();
}

}  // namespace quelmora
