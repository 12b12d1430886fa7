// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/detection_settings.h"
#include "panel/panel_view.h"

namespace quelmora::test_support {

// A view that keeps the controls' state in plain fields and logs every call in order.
class FakePanelView : public PanelView {
 public:
  // The setters reach sliders through operator[], so the first write to an id creates it with this
  // range and position 0.
  struct Slider {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
  };
  struct TrayIcon {
    int id;
    std::string tip;
  };

  void SetSliderRangeMin(int id, int minimum) override {
    Slider& s = sliders[id];
    s.minimum = minimum;
    // Raising the minimum drags the position up with it: at position 0, a minimum of 5 leaves 5.
    // Unlike the maximum's setter, this one does not call onWrite.
    s.position = std::max(s.position, minimum);
    Log("range-min", id, minimum);
  }
  void SetSliderRangeMax(int id, int maximum) override {
    Slider& s = sliders[id];
    s.maximum = maximum;
    // A position above the new maximum is pulled down: 80 becomes 50 when the maximum drops to 50.
    s.position = std::min(s.position, maximum);
    Log("range-max", id, maximum);
    if (onWrite) onWrite(id);
  }
  int SliderPosition(int id) const override {
    Log("read", id);
    // Throws std::out_of_range for a slider that was never written; the read is already in the log
    // by then.
    return sliders.at(id).position;
  }
  void SetSliderPosition(int id, int position) override {
    Slider& s = sliders[id];
    // std::clamp needs its low bound not to exceed its high one. The inner max keeps that true
    // while the range is inverted, for example with minimum 10 and maximum 5, where the position
    // becomes 10.
    s.position = std::clamp(position, s.minimum, std::max(s.minimum, s.maximum));
    // Logs the position asked for, not the clamped one: 150 on a 0 to 100 slider is logged as 150
    // and stored as 100.
    Log("write", id, position);
    // Runs after the state and the log are updated, so a handler that reads the control back sees
    // the new value.
    if (onWrite) onWrite(id);
  }

  bool IsChecked(int id) const override {
    Log("read", id);
    return checks.at(id);
  }
  void SetChecked(int id, bool checked) override {
    checks[id] = checked;
    Log("write", id, checked ? 1 : 0);
    if (onWrite) onWrite(id);
  }

  int ListSelection(int id) const override {
    Log("read", id);
    return listSelection;
  }
  void SetListSelection(int id, int index) override {
    // One selection is shared by all list ids, and onWrite is not called for it.
    listSelection = index;
    Log("write", id, index);
  }

  void AttachMeter(int id, const MeterModel& meter) override {
    // Keeps only the address, so the meter must outlive any use of this map.
    meters[id] = &meter;
    Log("attach", id);
  }

  void EnableControl(int id, bool isEnabled) override {
    enabled[id] = isEnabled;
    Log("enable", id, isEnabled ? 1 : 0);
    // Samples the switch during the call, which lets a test tell whether it changed before or
    // after the controls were enabled.
    if (settings != nullptr) runningAtEnable.push_back(settings->running);
  }
  void FocusControl(int id) override {
    focus = id;
    Log("focus", id);
  }
  int FocusedControl() const override { return focus; }
  // A control that was never passed to EnableControl counts as enabled.
  bool IsEnabled(int id) const { return !enabled.contains(id) || enabled.at(id); }

  void SetWindowIcons() override { Log("icons"); }
  void ShowNormalAndActivate() override {
    visible = true;
    minimized = false;
    Log("show-normal");
  }
  void Hide() override {
    visible = false;
    Log("hide");
  }
  void Minimize() override {
    minimized = true;
    Log("minimize");
  }

  bool HasNotificationArea() const override {
    Log("has-tray");
    return notificationArea;
  }
  bool AddTrayIcon(int iconId, std::string_view tip) override {
    Log("tray-add", iconId);
    // A refused icon still leaves its "tray-add" entry in the log, and trayIcon keeps its earlier
    // value.
    if (!trayAccepts) return false;
    trayIcon = TrayIcon{iconId, std::string(tip)};
    return true;
  }
  void RemoveTrayIcon(int iconId) override {
    // An id that does not match the current icon leaves it in place, but the call is logged all
    // the same.
    if (trayIcon && trayIcon->id == iconId) trayIcon.reset();
    Log("tray-remove", iconId);
  }
  int TrackPopupMenu(std::span<const MenuItem> items) override {
    // Copies the items, so they can be examined after the caller's span is gone.
    menusOffered.emplace_back(items.begin(), items.end());
    Log("menu");
    // Without a menuChoice callback the result is 0.
    return menuChoice ? menuChoice(items) : 0;
  }

  int RunModalLoop() override {
    Log("modal");
    // The script runs synchronously in place of a message loop. It can call EndDialog to set the
    // result returned below; with no result set, the loop returns 0.
    if (modalScript) modalScript();
    return endedWith.value_or(0);
  }
  void EndDialog(int result) override {
    endedWith = result;
    visible = false;
    Log("end", result);
  }
  void RunAboutBox() override {
    ++aboutBoxes;
    Log("about");
  }

  // The ids of the controls read so far, in order.
  std::vector<int> Reads() const {
    std::vector<int> ids;
    for (const Entry& e : log) {
      if (e.what == "read") ids.push_back(e.id);
    }
    return ids;
  }
  int Count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const Entry& e) { return e.what == what; }));
  }
  // Position in the log of the first entry `what` (for `id`, when given), -1 when absent.
  int IndexOf(const std::string& what, std::optional<int> id = std::nullopt) const {
    // Returns the earliest match only, so comparing two results shows which kind of call came
    // first, not how later repeats were ordered.
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].what == what && (!id || log[i].id == *id)) return static_cast<int>(i);
    }
    return -1;
  }

  struct Entry {
    std::string what;
    int id;
    int value;
  };
  // Mutable because const queries such as SliderPosition and IsChecked add entries too.
  mutable std::vector<Entry> log;

  std::map<int, Slider> sliders;
  std::map<int, bool> checks;
  int listSelection = -1;
  std::map<int, const MeterModel*> meters;
  std::map<int, bool> enabled;
  int focus = 0;
  bool visible = true;
  bool minimized = false;
  bool notificationArea = true;
  bool trayAccepts = true;  // false: the notification area refuses the icon
  std::optional<TrayIcon> trayIcon;
  std::vector<std::vector<MenuItem>> menusOffered;
  std::function<int(std::span<const MenuItem>)> menuChoice;
  std::function<void()> modalScript;
  // Called after each write to a slider or check box, as a toolkit's change signal would be.
  std::function<void(int id)> onWrite;
  std::optional<int> endedWith;
  int aboutBoxes = 0;
  // When set, the run switch is noted at every enable call.
  const DetectionSettings* settings = nullptr;
  std::vector<int32_t> runningAtEnable;

 private:
  void Log(const std::string& what, int id = 0, int value = 0) const {
    log.push_back({what, id, value});
  }
};

}  // namespace quelmora::test_support
