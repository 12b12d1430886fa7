// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/control_panel_dialog.h"

#include <array>
#include <utility>

#include "resources/resource_ids.h"

namespace quelmora {
namespace {

using Handler = void (ControlPanelDialog::*)();

// One row of the event table. OnNotify needs both the id and the notification to match, so a
// slider's kScrolled finds no row and is ignored although its kReleasedCapture has one.
struct EventBinding {
  int id;
  Notification notification;
  Handler handler;
};

// The event table. Nothing reacts to the list's choice. A trackbar moved by keyboard, wheel,
// drag or an assistive tool counts at once, as a mouse release does: the value shown is the
// value used.
constexpr std::array<EventBinding, 17> kEventTable{{
    {kIdStart, Notification::kClicked, &ControlPanelDialog::OnStart},
    {kIdStop, Notification::kClicked, &ControlPanelDialog::OnStop},
    {kIdThresholdSlider, Notification::kReleasedCapture, &ControlPanelDialog::OnSliderReleased},
    {kIdDurationSliderA, Notification::kReleasedCapture, &ControlPanelDialog::OnSliderReleased},
    {kIdDurationSliderB, Notification::kReleasedCapture, &ControlPanelDialog::OnSliderReleased},
    {kIdThresholdSlider, Notification::kScrolled, &ControlPanelDialog::OnSliderScrolled},
    {kIdDurationSliderA, Notification::kScrolled, &ControlPanelDialog::OnSliderScrolled},
    {kIdDurationSliderB, Notification::kScrolled, &ControlPanelDialog::OnSliderScrolled},
    {kIdAcceptUnvoiced, Notification::kClicked, &ControlPanelDialog::OnSettingClicked},
    {kIdAcceptVoiced, Notification::kClicked, &ControlPanelDialog::OnSettingClicked},
    {kIdAllowDoubleClick, Notification::kClicked, &ControlPanelDialog::OnSettingClicked},
    {kIdNoiseRemoval, Notification::kClicked, &ControlPanelDialog::OnNoiseRemovalClicked},
    {kIdAboutCommand, Notification::kMenuCommand, &ControlPanelDialog::OnAbout},
    {kIdQuit, Notification::kClicked, &ControlPanelDialog::OnOK},
    {kIdMinimize, Notification::kClicked, &ControlPanelDialog::OnMinimizeToTray},
    // The dialog manager's own: Return without a default button, Escape and the close box.
    {kIdOk, Notification::kClicked, &ControlPanelDialog::OnOK},
    {kIdCancel, Notification::kClicked, &ControlPanelDialog::OnCancel},
}};

// Selects which pair of view calls UpdateData uses: slider position, tick or list index.
enum class BoundControl { kSlider, kCheckBox, kList };

// Ties a control to the setting it mirrors. The field is a pointer to member, so the table can be
// constexpr and is applied to the context's settings at each exchange.
struct DataBinding {
  int id;
  BoundControl control;
  SharedWord<int32_t> DetectionSettings::*field;
};

// The data exchange, in its order.
constexpr std::array<DataBinding, 8> kDataBindings{{
    {kIdThresholdSlider, BoundControl::kSlider, &DetectionSettings::thresholdPosition},
    {kIdAcceptUnvoiced, BoundControl::kCheckBox, &DetectionSettings::acceptUnvoiced},
    {kIdAcceptVoiced, BoundControl::kCheckBox, &DetectionSettings::acceptVoiced},
    {kIdDurationSliderA, BoundControl::kSlider, &DetectionSettings::durationLimitA},
    {kIdActionList, BoundControl::kList, &DetectionSettings::actionIndex},
    {kIdDurationSliderB, BoundControl::kSlider, &DetectionSettings::durationLimitB},
    {kIdAllowDoubleClick, BoundControl::kCheckBox, &DetectionSettings::allowDoubleClick},
    {kIdNoiseRemoval, BoundControl::kCheckBox, &DetectionSettings::noiseRemoval},
}};

// Controls that follow the run state, in the order they are set; true: enabled while running.
constexpr std::array<std::pair<int, bool>, 7> kEnableSet{{
    {kIdStart, false},
    {kIdStop, true},
    {kIdAcceptUnvoiced, false},
    {kIdAcceptVoiced, false},
    {kIdAllowDoubleClick, false},
    {kIdNoiseRemoval, false},
    {kIdActionList, false},
}};

// Start and stop do one job between them: when one is disabled under the focus, the other takes
// it.
int StartStopFor(bool running) {
  return running ? kIdStop : kIdStart;
}

// Counts from 1 because TrackPopupMenu answers 0 for a menu closed without a choice.
enum TrayCommand { kTrayStart = 1, kTrayStop, kTrayRestore, kTrayQuit };

constexpr std::array<MenuItem, 4> kTrayMenu{{
    {kTrayStart, "Iniciar"},
    {kTrayStop, "Detener"},
    {kTrayRestore, "Maximizar"},
    {kTrayQuit, "Salir"},
}};

// Lower end of both the threshold slider and the level meter. Their upper ends both come from
// LevelScaleMaximum, which keeps the two on one scale.
constexpr int kThresholdMinimum = 0;

}  // namespace

std::span<const MenuItem> TrayMenuItems() {
  return kTrayMenu;
}

// Both references are kept, so the view and the context must outlive the dialog. No control is
// touched here; that waits for OnInitDialog.
ControlPanelDialog::ControlPanelDialog(PanelView& view, DetectionContext& context,
                                       WorkerStarter startWorker)
    : view_(view), context_(context), startWorker_(std::move(startWorker)) {}

int ControlPanelDialog::DoModal() {
  // Runs before the modal loop so that the controls are filled and the worker is started by the
  // time the panel takes input.
  OnInitDialog();
  return view_.RunModalLoop();
}

bool ControlPanelDialog::OnNotify(int id, Notification notification) {
  // The controls report the panel's own writes too (a slider's new range or position, a check
  // box set from the record): those are not the user's, and must not run a handler again.
  if (ownWrites_ > 0) return false;
  for (const EventBinding& binding : kEventTable) {
    if (binding.id == id && binding.notification == notification) {
      (this->*binding.handler)();
      return true;
    }
  }
  return false;
}

// Acts on the left press and the right release only; the other mouse events and other icon ids
// fall through to the same 0.
int ControlPanelDialog::OnTrayNotify(int iconId, TrayMouseEvent event) {
  if (iconId != kPanelIconId) return 0;
  if (event == TrayMouseEvent::kLeftButtonDown) {
    RestoreFromTray();
  } else if (event == TrayMouseEvent::kRightButtonUp) {
    RunTrayMenu();
  }
  return 0;
}

bool ControlPanelDialog::OnInitDialog() {
  const OwnWrites writing(*this);
  DetectionSettings& s = context_.settings;
  // The meters are attached, then the controls show the values the record holds.
  view_.AttachMeter(kIdDurationBar, context_.durationBar);
  view_.AttachMeter(kIdLevelMeter, context_.levelMeter);
  UpdateData(false);

  view_.EnableControl(kIdStop, false);
  view_.SetWindowIcons();

  s.levelScale = kLevelScaleWithNoiseRemoval;
  view_.SetSliderRangeMin(kIdThresholdSlider, kThresholdMinimum);
  view_.SetSliderRangeMax(kIdThresholdSlider, LevelScaleMaximum());
  for (int id : {kIdDurationSliderA, kIdDurationSliderB}) {
    view_.SetSliderRangeMin(id, kDurationMin);
    view_.SetSliderRangeMax(id, kDurationMax);
  }

  // Also rewrites `levelScale` and `running` with the same values; nobody reads them yet.
  ResetToDefaults(s);

  context_.levelMeter.SetPosition(0);
  context_.levelMeter.SetRange(kThresholdMinimum, LevelScaleMaximum());
  context_.durationBar.SetPosition(0);
  context_.durationBar.SetRange(kDurationMin, kDurationMax);

  s.running = 0;
  if (startWorker_) startWorker_(context_);

  UpdateData(false);
  view_.FocusControl(kIdStart);
  return true;
}

// The order matters: the controls are read into the settings first and running becomes 1 last. The
// sliders are not in kEnableSet, so they stay usable during a run and store their new positions on
// release.
void ControlPanelDialog::OnStart() {
  UpdateData(true);
  ApplyEnableSet(true);
  context_.settings.running = 1;
}

// Reads no controls, because sliders store on release and check boxes on click, and the action
// list is disabled during a run.
void ControlPanelDialog::OnStop() {
  ApplyEnableSet(false);
  context_.settings.running = 0;
}

// Stores every bound control, not just the slider that moved, so a list choice made since the last
// exchange is picked up too.
void ControlPanelDialog::OnSliderReleased() {
  UpdateData(true);
}

void ControlPanelDialog::OnSliderScrolled() {
  UpdateData(true);
}

void ControlPanelDialog::OnSettingClicked() {
  UpdateData(true);
}

void ControlPanelDialog::OnNoiseRemovalClicked() {
  UpdateData(true);
  const OwnWrites writing(*this);
  RescaleForNoiseRemoval(context_.settings);
  view_.SetSliderRangeMax(kIdThresholdSlider, LevelScaleMaximum());
  context_.levelMeter.SetRange(kThresholdMinimum, LevelScaleMaximum());
  UpdateData(false);
}

// Reads the controls a last time, which also catches a list choice that raised no handler. The
// tray menu's quit command ends here as well.
void ControlPanelDialog::OnOK() {
  UpdateData(true);
  view_.EndDialog(kIdOk);
}

// Ends without a last read, but does not roll back: values already stored by clicks, slider
// releases or OnStart stay in the settings.
void ControlPanelDialog::OnCancel() {
  view_.EndDialog(kIdCancel);
}

void ControlPanelDialog::OnMinimizeToTray() {
  // Hiding the panel with no icon to bring it back would leave no way back to it.
  if (!view_.HasNotificationArea() || !view_.AddTrayIcon(kPanelIconId, kTrayTip)) {
    view_.Minimize();
    return;
  }
  // The icon is in place by now, so the window is hidden only once there is something to restore
  // it from. The flag is set on this path alone, not after a plain minimise.
  view_.Hide();
  hiddenInTray_ = true;
}

void ControlPanelDialog::OnAbout() {
  view_.RunAboutBox();
}

// Shows the window before removing the icon, so the panel is reachable at every step.
void ControlPanelDialog::RestoreFromTray() {
  view_.ShowNormalAndActivate();
  view_.RemoveTrayIcon(kPanelIconId);
  hiddenInTray_ = false;
}

// The flag keeps a visible or merely minimised panel from being brought forward.
void ControlPanelDialog::OnNotificationAreaLost() {
  if (hiddenInTray_) RestoreFromTray();
}

// Reuses the handlers behind the panel's own buttons. Starting or stopping from here leaves the
// panel hidden, and a closed menu's 0 lands in the default case.
void ControlPanelDialog::RunTrayMenu() {
  switch (view_.TrackPopupMenu(kTrayMenu)) {
    case kTrayStart:
      OnStart();
      break;
    case kTrayStop:
      OnStop();
      break;
    case kTrayRestore:
      RestoreFromTray();
      break;
    case kTrayQuit:
      OnOK();
      break;
    default:
      break;
  }
}

void ControlPanelDialog::UpdateData(bool saveAndValidate) {
  const OwnWrites writing(*this, !saveAndValidate);
  for (const DataBinding& binding : kDataBindings) {
    SharedWord<int32_t>& field = context_.settings.*binding.field;
    switch (binding.control) {
      case BoundControl::kSlider:
        if (saveAndValidate) {
          field = view_.SliderPosition(binding.id);
        } else {
          view_.SetSliderPosition(binding.id, field);
        }
        break;
      case BoundControl::kCheckBox:
        if (saveAndValidate) {
          field = view_.IsChecked(binding.id) ? 1 : 0;
        } else {
          view_.SetChecked(binding.id, field != 0);
        }
        break;
      case BoundControl::kList:
        if (saveAndValidate) {
          field = view_.ListSelection(binding.id);
        } else {
          view_.SetListSelection(binding.id, field);
        }
        break;
    }
  }
}

void ControlPanelDialog::ApplyEnableSet(bool running) {
  const int focused = view_.FocusedControl();
  bool focusDisabled = false;
  for (const auto& [id, enabledWhileRunning] : kEnableSet) {
    const bool enabled = running == enabledWhileRunning;
    view_.EnableControl(id, enabled);
    if (id == focused && !enabled) focusDisabled = true;
  }
  // A disabled control cannot keep the focus, and the keyboard would reach nothing: it goes to
  // the button that now starts or stops detection.
  if (focusDisabled) view_.FocusControl(StartStopFor(running));
}

// Reads levelScale afresh, so callers must ask again after changing it.
int ControlPanelDialog::LevelScaleMaximum() const {
  return static_cast<int>(context_.settings.levelScale.load());
}

}  // namespace quelmora
