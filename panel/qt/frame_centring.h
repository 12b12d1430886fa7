// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>

class QWidget;

namespace quelmora {

// Centres a top-level window, frame and all, in an area when it is first shown. A window
// manager frames and places the window only after it is mapped, so for a moment after the
// first show the window is put back in the centre whenever its frame is elsewhere; without a
// window manager the first placement is exact. A native Wayland client cannot place its
// windows at all: there the compositor places the panel, and centring does nothing.
class FrameCentring : public QObject {
 public:
  // Watches `window` (and is owned by it); `area` gives the rectangle to centre in.
  FrameCentring(QWidget& window, std::function<QRect()> area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins FrameMargins() const;
  // Where the window itself goes so that its frame is centred; nothing when there is no area.
  bool Target(QPoint& position) const;
  void Centre();
  void Watch();

  QWidget& window_;
  std::function<QRect()> area_;
  bool shown_ = false;
  QTimer frameWatch_;  // for a short while after the first show
  int watchTicks_ = 0;
};

}  // namespace quelmora
