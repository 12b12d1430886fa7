// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "panel/panel_view.h"
#include "panel/qt/qt_dialog_builder.h"

class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSystemTrayIcon;

namespace quelmora {

class ControlPanelDialog;
class MeterWakeNotifier;

// The control panel shown with Qt Widgets: the panel's dialog template laid out at run time,
// its tray menu and its icon. It holds no behaviour: every notification goes to the
// ControlPanelDialog given to ConnectTo, which drives the widgets back through PanelView.
class QtPanelView final : public QDialog, public PanelView {
  Q_OBJECT

 public:
  // Runs the About box modally with the panel as its owner.
  using AboutBoxRunner = std::function<void(QWidget& owner)>;

  explicit QtPanelView(AboutBoxRunner runAboutBox = {});
  ~QtPanelView() override;

  // Forwards every control notification, the menu command, Escape and the close box and the
  // notification icon's mouse messages to `panel`.
  void ConnectTo(ControlPanelDialog& panel);

  // Copies each attached meter into its progress bar. While the panel is visible this happens
  // when a meter moves, at most at display rate; where the worker cannot wake the UI thread,
  // a timer does it at display rate.
  void RefreshMeters();

  QWidget* Control(int id) const;
  QMenuBar* MenuBar() const { return menuBar_; }
  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }
  DialogBaseUnits BaseUnits() const { return baseUnits_; }
  QWidget* Client() const { return client_; }

  // PanelView.
  void SetSliderRangeMin(int id, int minimum) override;
  void SetSliderRangeMax(int id, int maximum) override;
  int SliderPosition(int id) const override;
  void SetSliderPosition(int id, int position) override;
  bool IsChecked(int id) const override;
  void SetChecked(int id, bool checked) override;
  int ListSelection(int id) const override;
  void SetListSelection(int id, int index) override;
  void AttachMeter(int id, const MeterModel& meter) override;
  void EnableControl(int id, bool enabled) override;
  void FocusControl(int id) override;
  int FocusedControl() const override;
  void SetWindowIcons() override;
  void ShowNormalAndActivate() override;
  void Hide() override;
  void Minimize() override;
  bool HasNotificationArea() const override;
  bool AddTrayIcon(int iconId, std::string_view tip) override;
  void RemoveTrayIcon(int iconId) override;
  int TrackPopupMenu(std::span<const MenuItem> items) override;
  int RunModalLoop() override;
  void EndDialog(int result) override;
  void RunAboutBox() override;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct AttachedMeter {
    QProgressBar* bar;
    const MeterModel* meter;
  };

  QSlider* Slider(int id) const;
  bool MetersDifferFromBars() const;
  void OnMetersMoved();
  void OnMeterQuietPeriodEnded();

  AboutBoxRunner runAboutBox_;
  ControlPanelDialog* panel_ = nullptr;
  DialogBaseUnits baseUnits_{};
  QMenuBar* menuBar_ = nullptr;
  QAction* aboutCommand_ = nullptr;
  QWidget* client_ = nullptr;
  std::vector<BuiltControl> controls_;
  std::vector<AttachedMeter> meters_;
  // With a wake notifier: the quiet period after a refresh, during which further moves wait.
  // Without one: the display-rate poll.
  QTimer meterTimer_;
  MeterChangeSignal* meterChanges_ = nullptr;
  std::unique_ptr<MeterWakeNotifier> meterWake_;
  QSystemTrayIcon* trayIcon_ = nullptr;
  // A notification area that draws the icon's menu itself (a StatusNotifier host) is given the
  // menu ahead of time; the item it reports chosen is the answer to the panel's next menu.
  QMenu* hostMenu_ = nullptr;
  int hostMenuChoice_ = 0;
  QTimer trayWatch_;  // while the icon is shown: is the notification area still there?
  QPoint trayNotifyPosition_;
  QEventLoop* modalLoop_ = nullptr;
  int modalResult_ = 0;
};

}  // namespace quelmora
