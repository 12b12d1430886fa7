#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>

class QWidget;

namespace quelmora {

// Centres a top-level window, frame and all, in an area when it is first shown. A window
// manager frames the window only after it is mapped, so once the frame is known the window is
// centred again, a single time; without a window manager the first placement is exact.
class FrameCentring : public QObject {
 public:
  // Watches `window` (and is owned by it); `area` gives the rectangle to centre in.
  FrameCentring(QWidget& window, std::function<QRect()> area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins FrameMargins() const;
  void Centre();
  // Centres again, once, as soon as the window manager's frame is known.
  void CentreIfFramed();

  QWidget& window_;
  std::function<QRect()> area_;
  bool shown_ = false;
  bool framed_ = false;
  QTimer frameWatch_;  // for a short while after the first show: has the frame come?
  int watchTicks_ = 0;
};

}  // namespace quelmora
