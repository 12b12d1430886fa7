#include "panel/qt/frame_centring.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quelmora {
namespace {

// The window manager frames a window within a moment of its mapping; after two seconds
// without a frame there is none to wait for.
constexpr int kFrameWatchMs = 50;
constexpr int kFrameWatchTicks = 40;

}  // namespace

FrameCentring::FrameCentring(QWidget& window, std::function<QRect()> area)
    : QObject(&window), window_(window), area_(std::move(area)) {
  window.installEventFilter(this);
  frameWatch_.setInterval(kFrameWatchMs);
  connect(&frameWatch_, &QTimer::timeout, this, [this] {
    CentreIfFramed();
    if (framed_ || ++watchTicks_ >= kFrameWatchTicks) frameWatch_.stop();
  });
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || framed_) return false;
  switch (event->type()) {
    case QEvent::Show:
      if (!shown_) {
        shown_ = true;
        Centre();
        frameWatch_.start();
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (shown_) CentreIfFramed();
      break;
    default:
      break;
  }
  return false;
}

// The platform window's own margins: the widget's copy of them is brought up to date only
// when the window moves, and a frame that keeps the window in place does not move it.
QMargins FrameCentring::FrameMargins() const {
  const QWindow* handle = window_.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

void FrameCentring::CentreIfFramed() {
  if (framed_ || FrameMargins().isNull()) return;
  framed_ = true;
  Centre();
}

void FrameCentring::Centre() {
  const QRect area = area_();
  QWindow* handle = window_.windowHandle();
  if (!area.isValid() || handle == nullptr) {
    return;
  }
  // The window itself is placed inside its frame's margins: a window manager honours that
  // position exactly, whatever it makes of a frame position.
  const QMargins margins = FrameMargins();
  const QSize frame = window_.size().grownBy(margins);
  handle->setPosition(area.x() + (area.width() - frame.width()) / 2 + margins.left(),
                      area.y() + (area.height() - frame.height()) / 2 + margins.top());
}

}  // namespace quelmora
