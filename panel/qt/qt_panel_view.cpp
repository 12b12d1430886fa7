// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/qt_panel_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>

#include "panel/control_panel_dialog.h"
#ifdef QUELMORA_METER_WAKE_NOTIFIER
#include "panel/qt/meter_wake_notifier.h"
#endif
#include "panel/qt/frame_centring.h"
#include "panel/qt/qt_panel_icon.h"
#include "resources/panel_template.h"
#include "resources/resource_ids.h"

namespace quelmora {
namespace {

// At most 40 refreshes a second: the meters move smoothly without keeping the UI thread busy.
constexpr int kMeterRefreshMs = 25;
// How soon a vanished notification area is noticed. Qt follows the tray manager's selection
// owner (or the StatusNotifier host) itself and has no signal for it, so it is asked.
constexpr int kTrayWatchMs = 500;

// A string_view need not end in a zero, so the length is passed along with the pointer.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt reports the icon's clicks by meaning; these are the mouse messages they stand for.
bool TrayMouseEventOf(QSystemTrayIcon::ActivationReason reason, TrayMouseEvent& event) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      event = TrayMouseEvent::kLeftButtonDown;
      return true;
    case QSystemTrayIcon::Context:
      event = TrayMouseEvent::kRightButtonUp;
      return true;
    case QSystemTrayIcon::DoubleClick:
      event = TrayMouseEvent::kLeftButtonDoubleClick;
      return true;
    case QSystemTrayIcon::MiddleClick:
      event = TrayMouseEvent::kMiddleButtonDown;
      return true;
    case QSystemTrayIcon::Unknown:
      break;
  }
  // `event` is left untouched here, so callers must test the result before using it.
  return false;
}

// Where the tray menu opens: on the icon, where the notification area tells where it is. The
// pointer's position is the fallback only: under XWayland it is the last X pointer position,
// which need not be anywhere near the icon.
QPoint TrayMenuPosition(const QSystemTrayIcon& icon) {
  const QRect at = icon.geometry();
  return at.isValid() && !at.isEmpty() ? at.center() : QCursor::pos();
}

// Whether Qt shows tray icons as StatusNotifier items on the session bus: it does when a
// watcher says a host is registered, asked once, when the first icon is made; asked the same
// way, once, here.
bool NotificationAreaDrawsMenus() {
  static const bool drawsMenus = [] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
  }();
  return drawsMenus;
}

// A trackbar moves by a fifth of its range per page.
void SetTrackbarSteps(QSlider& slider) {
  slider.setSingleStep(1);
  // Integer division: a range of 0 to 100 pages by 20, while 0 to 3 would give 0 and is raised to
  // 1, so that a page click still moves the thumb.
  slider.setPageStep(std::max(1, (slider.maximum() - slider.minimum()) / 5));
  // An interval as long as the whole range leaves tick marks at the two ends only.
  slider.setTickInterval(std::max(1, slider.maximum() - slider.minimum()));
}

}  // namespace

QtPanelView::QtPanelView(AboutBoxRunner runAboutBox) : runAboutBox_(std::move(runAboutBox)) {
  const DialogTemplate& dialog = PanelDialogTemplate();
  setObjectName(QString::number(dialog.id));
  setWindowTitle(Text(dialog.caption));
  // A minimised window is named by its icon text: the same name, so that assistive technology
  // still finds the panel by name while it is minimised.
  setWindowIconText(Text(dialog.caption));
  setAccessibleName(Text(dialog.caption));
  setWindowFlags(WindowFlagsFor(dialog));
  setFont(DialogFont(dialog));
  baseUnits_ = BaseUnitsOf(font());

  menuBar_ = new QMenuBar(this);
  menuBar_->setNativeMenuBar(false);
  for (const MenuCommand& command : PanelMenuTemplate().commands) {
    aboutCommand_ = menuBar_->addAction(Text(command.text));
    aboutCommand_->setObjectName(QString::number(command.command));
  }
  const int menuHeight = menuBar_->sizeHint().height();

  const PixelRect size = MapDialogRect(dialog.rect, baseUnits_);
  menuBar_->setGeometry(0, 0, size.width, menuHeight);
  client_ = new QWidget(this);
  client_->setGeometry(0, menuHeight, size.width, size.height);
  controls_ = BuildDialogControls(*client_, dialog, baseUnits_);
  setFixedSize(size.width, menuHeight + size.height);

  // At 0,0 in its template: centred on the screen when it first opens.
  new FrameCentring(*this, [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
  });

  meterTimer_.setInterval(kMeterRefreshMs);
  connect(&meterTimer_, &QTimer::timeout, this, &QtPanelView::OnMeterQuietPeriodEnded);

  trayWatch_.setInterval(kTrayWatchMs);
  connect(&trayWatch_, &QTimer::timeout, this, [this] {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return;
    trayWatch_.stop();
    if (panel_ != nullptr) panel_->OnNotificationAreaLost();
  });
}

QtPanelView::~QtPanelView() {
  // The worker may go on setting the meters: it must no longer wake this view.
  if (meterChanges_ != nullptr) {
    meterChanges_->Disarm();
    // The waker comes from meterWake_, which is destroyed with the other members after this body,
    // so the signal must let go of it first.
    meterChanges_->SetWaker(nullptr);
  }
}

void QtPanelView::ConnectTo(ControlPanelDialog& panel) {
  panel_ = &panel;
  for (const BuiltControl& control : controls_) {
    const int id = control.id;
    auto notify = [this, id](Notification n) { return [this, id, n] { panel_->OnNotify(id, n); }; };
    if (auto* slider = qobject_cast<TemplateSlider*>(control.widget)) {
      connect(slider, &TemplateSlider::MouseReleased, this, notify(Notification::kReleasedCapture));
      // Every change of value: keys, wheel, drag and an assistive tool's (which sets the value
      // without any slider action). The panel tells its own writes apart.
      connect(slider, &QAbstractSlider::valueChanged, this, notify(Notification::kScrolled));
    } else if (auto* box = qobject_cast<QCheckBox*>(control.widget)) {
      // A new state by mouse, Space or an assistive tool's toggle, which emits no click.
      connect(box, &QAbstractButton::toggled, this, notify(Notification::kClicked));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
      connect(button, &QAbstractButton::clicked, this, notify(Notification::kClicked));
    } else if (auto* list = qobject_cast<QComboBox*>(control.widget)) {
      connect(list, &QComboBox::activated, this, notify(Notification::kSelectionChanged));
    }
  }
  connect(aboutCommand_, &QAction::triggered, this,
          [this] { panel_->OnNotify(kIdAboutCommand, Notification::kMenuCommand); });
}

// Gives null for an id that is not in the template. The PanelView methods below use the result
// unchecked, so they need an id that exists and names a widget of the kind they cast to.
QWidget* QtPanelView::Control(int id) const {
  for (const BuiltControl& control : controls_) {
    if (control.id == id) return control.widget;
  }
  return nullptr;
}

QSlider* QtPanelView::Slider(int id) const {
  return qobject_cast<QSlider*>(Control(id));
}

void QtPanelView::SetSliderRangeMin(int id, int minimum) {
  QSlider* slider = Slider(id);
  // Qt keeps the range ordered: a minimum above the current maximum pulls the maximum up too. The
  // steps derive from both ends, so they are worked out again after either one changes.
  slider->setMinimum(minimum);
  SetTrackbarSteps(*slider);
}

void QtPanelView::SetSliderRangeMax(int id, int maximum) {
  QSlider* slider = Slider(id);
  slider->setMaximum(maximum);
  SetTrackbarSteps(*slider);
}

int QtPanelView::SliderPosition(int id) const {
  return Slider(id)->value();
}

void QtPanelView::SetSliderPosition(int id, int position) {
  Slider(id)->setValue(position);
}

bool QtPanelView::IsChecked(int id) const {
  return qobject_cast<QAbstractButton*>(Control(id))->isChecked();
}

void QtPanelView::SetChecked(int id, bool checked) {
  qobject_cast<QAbstractButton*>(Control(id))->setChecked(checked);
}

int QtPanelView::ListSelection(int id) const {
  return qobject_cast<QComboBox*>(Control(id))->currentIndex();
}

void QtPanelView::SetListSelection(int id, int index) {
  qobject_cast<QComboBox*>(Control(id))->setCurrentIndex(index);
}

// Stores the meter's address, not a copy, so the meter must outlive its use by this view.
void QtPanelView::AttachMeter(int id, const MeterModel& meter) {
  meters_.push_back({qobject_cast<QProgressBar*>(Control(id)), &meter});
#ifdef QUELMORA_METER_WAKE_NOTIFIER
  // The first meter that has a change signal supplies it for the whole view; a wake then refreshes
  // all the attached bars, not just that meter's.
  if (meterWake_ == nullptr && meter.Changes() != nullptr) {
    auto wake = std::make_unique<MeterWakeNotifier>();
    // Without a waker the notifier is dropped, meterChanges_ stays null and the timer goes on as a
    // repeating poll.
    if (wake->Waker() != nullptr) {
      meterChanges_ = meter.Changes();
      meterWake_ = std::move(wake);
      connect(meterWake_.get(), &MeterWakeNotifier::Woken, this, &QtPanelView::OnMetersMoved);
      meterChanges_->SetWaker(meterWake_->Waker());
      // From here the timer measures one quiet period at a time instead of polling.
      meterTimer_.setSingleShot(true);
    }
  }
#endif
}

// Clamps just as RefreshMeters does. With a range of 0 to 100 and a position of 120 the bar shows
// 100; comparing it with the raw 120 would report a difference after every refresh.
bool QtPanelView::MetersDifferFromBars() const {
  for (const AttachedMeter& attached : meters_) {
    const int minimum = attached.meter->Minimum();
    const int maximum = attached.meter->Maximum();
    if (attached.bar->minimum() != minimum || attached.bar->maximum() != maximum ||
        attached.bar->value() != std::clamp(attached.meter->Position(), minimum, maximum)) {
      return true;
    }
  }
  return false;
}

// A meter moved while the signal was armed: show it now, then let further moves wait for the
// end of the quiet period (the signal stays disarmed meanwhile, so the worker stays silent).
void QtPanelView::OnMetersMoved() {
  // A wake already on its way can arrive after the panel is hidden. Dropping it keeps the timer
  // stopped, and showEvent catches up later.
  if (!isVisible()) return;
  RefreshMeters();
  meterTimer_.start();
}

void QtPanelView::OnMeterQuietPeriodEnded() {
  if (meterChanges_ == nullptr) {
    RefreshMeters();  // the display-rate poll
    return;
  }
  // Arm first, then look: a move after the look wakes the UI thread; one before it is shown
  // here, unless the worker got in between and has already woken it.
  meterChanges_->Rearm();
  // When Disarm succeeds no wake is coming, so the move is shown here. When it fails, the wake
  // itself runs OnMetersMoved. With no difference the signal stays armed and the timer stays idle
  // until a meter moves.
  if (MetersDifferFromBars() && meterChanges_->Disarm()) OnMetersMoved();
}

void QtPanelView::RefreshMeters() {
  for (const AttachedMeter& attached : meters_) {
    const int minimum = attached.meter->Minimum();
    const int maximum = attached.meter->Maximum();
    if (attached.bar->minimum() != minimum || attached.bar->maximum() != maximum) {
      // The range goes first, because a QProgressBar ignores a value outside its current range.
      attached.bar->setRange(minimum, maximum);
    }
    attached.bar->setValue(std::clamp(attached.meter->Position(), minimum, maximum));
  }
}

void QtPanelView::EnableControl(int id, bool enabled) {
  Control(id)->setEnabled(enabled);
}

void QtPanelView::FocusControl(int id) {
  Control(id)->setFocus(Qt::OtherFocusReason);
}

int QtPanelView::FocusedControl() const {
  // The window's focus widget, also while it is hidden: the one that gets the focus back.
  const QWidget* focused = focusWidget();
  for (const BuiltControl& control : controls_) {
    if (control.widget == focused) return control.id;
  }
  return 0;
}

void QtPanelView::SetWindowIcons() {
  setWindowIcon(PanelIcon());
}

void QtPanelView::ShowNormalAndActivate() {
  showNormal();
  raise();
  activateWindow();
}

void QtPanelView::Hide() {
  hide();
}

void QtPanelView::Minimize() {
  showMinimized();
}

bool QtPanelView::HasNotificationArea() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtPanelView::AddTrayIcon(int iconId, std::string_view tip) {
  delete trayIcon_;
  delete hostMenu_;
  hostMenu_ = nullptr;
  trayIcon_ = new QSystemTrayIcon(PanelIcon(), this);
  trayIcon_->setObjectName(QString::number(iconId));
  trayIcon_->setToolTip(Text(tip));
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this, iconId](QSystemTrayIcon::ActivationReason reason) {
            TrayMouseEvent event{};
            if (!TrayMouseEventOf(reason, event)) return;
            trayNotifyPosition_ = TrayMenuPosition(*trayIcon_);
            // Handled once the icon's own event handler has returned: restoring the panel
            // removes the icon, and the notification area's icon widget goes with it, so it must
            // not be on the stack then (neither must a menu loop run inside it).
            QMetaObject::invokeMethod(
                this, [this, iconId, event] { panel_->OnTrayNotify(iconId, event); },
                Qt::QueuedConnection);
          });
  if (NotificationAreaDrawsMenus()) {
    // The host shows this menu and reports the chosen item; the panel then runs its menu as
    // for a right click, and the view answers it with that item.
    hostMenu_ = new QMenu(this);
    hostMenu_->setObjectName(QStringLiteral("trayMenu"));
    for (const MenuItem& item : TrayMenuItems()) {
      QAction* action = hostMenu_->addAction(Text(item.text));
      const int command = item.command;
      connect(action, &QAction::triggered, this, [this, iconId, command] {
        QMetaObject::invokeMethod(
            this,
            [this, iconId, command] {
              hostMenuChoice_ = command;
              panel_->OnTrayNotify(iconId, TrayMouseEvent::kRightButtonUp);
              hostMenuChoice_ = 0;
            },
            Qt::QueuedConnection);
      });
    }
    trayIcon_->setContextMenu(hostMenu_);
  }
  trayIcon_->show();
  trayWatch_.start();
  return true;
}

void QtPanelView::RemoveTrayIcon(int iconId) {
  if (trayIcon_ == nullptr || trayIcon_->objectName() != QString::number(iconId)) return;
  trayWatch_.stop();
  trayIcon_->hide();
  // Deleted later: the removal may come from the icon's own signal.
  trayIcon_->deleteLater();
  trayIcon_ = nullptr;
  if (hostMenu_ != nullptr) {
    hostMenu_->deleteLater();
    hostMenu_ = nullptr;
  }
}

int QtPanelView::TrackPopupMenu(std::span<const MenuItem> items) {
  // Already chosen in the notification area's own menu.
  if (hostMenuChoice_ != 0) return hostMenuChoice_;
  QMenu menu;
  menu.setObjectName(QStringLiteral("trayMenu"));
  for (const MenuItem& item : items) {
    menu.addAction(Text(item.text))->setData(item.command);
  }
  // An item can also be triggered from outside the menu's own input, by an assistive tool's
  // action: that choice counts too, and closes the menu.
  const QAction* chosen = nullptr;
  connect(&menu, &QMenu::triggered, &menu, [&menu, &chosen](QAction* action) {
    chosen = action;
    menu.close();
  });
  if (const QAction* picked = menu.exec(trayNotifyPosition_)) chosen = picked;
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

int QtPanelView::RunModalLoop() {
  // A loop of its own: QDialog::exec would end when the panel hides to the tray.
  QEventLoop loop;
  modalLoop_ = &loop;
  // Cleared before each run: if the loop ends without EndDialog, as when the application quits,
  // the result is 0.
  modalResult_ = 0;
  show();
  loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  return modalResult_;
}

void QtPanelView::EndDialog(int result) {
  // RunModalLoop returns this stored value once exit lets its loop finish. Outside RunModalLoop
  // there is no loop to leave, and the call only records the result and hides the window.
  modalResult_ = result;
  setResult(result);
  hide();
  if (modalLoop_ != nullptr) modalLoop_->exit(result);
}

void QtPanelView::RunAboutBox() {
  if (runAboutBox_) runAboutBox_(*this);
}

// QDialog sends both Escape and the close box here. Once connected, the window stays open until
// the panel decides, by calling EndDialog or Hide for instance.
void QtPanelView::reject() {
  if (panel_ != nullptr) {
    panel_->OnNotify(kIdCancel, Notification::kClicked);
  } else {
    QDialog::reject();
  }
}

void QtPanelView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RefreshMeters();
  if (meterChanges_ != nullptr) {
    // Arms the signal, which hideEvent had disarmed, and catches a move made since the refresh
    // above. Without this call no wake would come after the panel is shown again.
    OnMeterQuietPeriodEnded();
  } else {
    meterTimer_.start();
  }
}

// Stops both sources of refreshes while nothing can be seen; showEvent starts them again.
void QtPanelView::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  meterTimer_.stop();
  if (meterChanges_ != nullptr) meterChanges_->Disarm();
}

}  // namespace quelmora
