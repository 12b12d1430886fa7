// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/control_panel_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/fake_panel_view.h"

namespace quelmora {
namespace {

using test_support::FakePanelView;

// The order in which a read of the controls visits them.
const std::vector<int> kReadOrder{kIdThresholdSlider,  kIdAcceptUnvoiced, kIdAcceptVoiced,
                                  kIdDurationSliderA,  kIdActionList,     kIdDurationSliderB,
                                  kIdAllowDoubleClick, kIdNoiseRemoval};

// Drives the panel through its handlers against a fake view and a real settings record, then
// compares the view's log, the control states and the record. The start-worker callback notes what
// a worker would find at the moment it is started. Tests that loop over cases, or need a second
// dialog, build their own view, context and panel with a null callback, so no state carries over
// from one to the next.
class ControlPanelDialogTest : public ::testing::Test {
 protected:
  ControlPanelDialogTest()
      : panel_(view_, context_, [this](DetectionContext& started) {
          // The record is judged inside the callback, because checks made after OnInitDialog
          // returns would also pass if the defaults arrived too late for the worker. 15, 100 and 0
          // are the start-up defaults.
          ++workersStarted_;
          startedWith_ = &started;
          workerSawSettings_ = started.settings.thresholdPosition == 15 &&
                               started.settings.durationLimitB == 100 &&
                               started.settings.running == 0;
          // Splits the log in two: entries below this index were made before the worker started,
          // the rest after. With a size of 6, entries 0 to 5 came before and entry 6 is the first
          // one after.
          logAtWorkerStart_ = view_.log.size();
        }) {
    // The fake gets the same record that the panel writes, so a test can relate calls on the view
    // to the run state at that moment.
    view_.settings = &context_.settings;
  }

  // Start-up, then a clean log for what the test does.
  void Init() {
    // ASSERT_TRUE can only be used in a function returning void, so Init hands nothing back to its
    // caller.
    ASSERT_TRUE(panel_.OnInitDialog());
    view_.log.clear();
    // Emptied together with the log, so that a later comparison with exactly seven entries counts
    // only the enables the test itself causes.
    view_.runningAtEnable.clear();
  }

  DetectionSettings& settings() { return context_.settings; }

  // panel_ is built from view_ and context_, so it has to stay declared after them: members are
  // constructed in declaration order and destroyed in reverse.
  FakePanelView view_;
  DetectionContext context_;
  int workersStarted_ = 0;
  DetectionContext* startedWith_ = nullptr;
  bool workerSawSettings_ = false;
  size_t logAtWorkerStart_ = 0;
  ControlPanelDialog panel_;
};

TEST_F(ControlPanelDialogTest, StartUpShowsTheDefaultsWithStartFocused) {
  // Values the record held before: the panel replaces them all.
  settings().thresholdPosition = 3;
  settings().noiseRemoval = 0;
  settings().running = 1;
  ASSERT_TRUE(panel_.OnInitDialog());

  const FakePanelView::Slider threshold = view_.sliders.at(kIdThresholdSlider);
  EXPECT_EQ(threshold.minimum, 0);
  EXPECT_EQ(threshold.maximum, 30);
  EXPECT_EQ(threshold.position, 15);
  // The first pair spells out its type, which lets the braced second one be deduced. Both sliders
  // share the range 1 to 300 and differ only in where they start.
  for (auto [id, position] : {std::pair{kIdDurationSliderA, 1}, {kIdDurationSliderB, 100}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(view_.sliders.at(id).minimum, 1);
    EXPECT_EQ(view_.sliders.at(id).maximum, 300);
    EXPECT_EQ(view_.sliders.at(id).position, position);
  }
  EXPECT_TRUE(view_.checks.at(kIdAcceptUnvoiced));
  EXPECT_TRUE(view_.checks.at(kIdAcceptVoiced));
  EXPECT_FALSE(view_.checks.at(kIdAllowDoubleClick));
  EXPECT_TRUE(view_.checks.at(kIdNoiseRemoval));
  EXPECT_EQ(view_.listSelection, 0);

  EXPECT_TRUE(view_.IsEnabled(kIdStart));
  EXPECT_FALSE(view_.IsEnabled(kIdStop));
  EXPECT_EQ(view_.focus, kIdStart);
  EXPECT_EQ(view_.Count("icons"), 1);

  // The scale equals the threshold slider's maximum while noise removal is on. The values planted
  // above (3, 0 and 1) must all be gone.
  EXPECT_EQ(settings().levelScale, 30.0f);
  EXPECT_EQ(settings().thresholdPosition, 15);
  EXPECT_EQ(settings().noiseRemoval, 1);
  EXPECT_EQ(settings().running, 0);

  // Compared by address: the view has to show the very meter objects held in the context, since a
  // copy would not follow later changes to them.
  EXPECT_EQ(view_.meters.at(kIdLevelMeter), &context_.levelMeter);
  EXPECT_EQ(view_.meters.at(kIdDurationBar), &context_.durationBar);
  EXPECT_EQ(context_.levelMeter.Minimum(), 0);
  EXPECT_EQ(context_.levelMeter.Maximum(), 30);
  // Each meter starts at its own minimum, which is 0 for the level and 1 for the duration bar.
  EXPECT_EQ(context_.levelMeter.Position(), 0);
  EXPECT_EQ(context_.durationBar.Minimum(), 1);
  EXPECT_EQ(context_.durationBar.Maximum(), 300);
  EXPECT_EQ(context_.durationBar.Position(), 1);
  // Start-up only writes to the controls. The record gets its defaults directly and not by reading
  // them back.
  EXPECT_TRUE(view_.Reads().empty());
}

TEST_F(ControlPanelDialogTest, WorkerStartsOnceWithTheDefaultsBeforeTheControlsShowThem) {
  ASSERT_TRUE(panel_.OnInitDialog());
  EXPECT_EQ(workersStarted_, 1);
  EXPECT_EQ(startedWith_, &context_);
  EXPECT_TRUE(workerSawSettings_);
  // Ranges are set before the worker starts; the last write of the controls and the focus after.
  int lastRange = -1;
  int lastWrite = -1;
  // Keeping the last index of each kind is enough for the ranges: if the last one lies before the
  // split, all of them do. For the writes it shows only that the final one comes after the
  // worker's start. The prefix "range" matches both "range-min" and "range-max".
  for (size_t i = 0; i < view_.log.size(); ++i) {
    if (view_.log[i].what.starts_with("range")) lastRange = static_cast<int>(i);
    if (view_.log[i].what == "write") lastWrite = static_cast<int>(i);
  }
  EXPECT_LT(lastRange, static_cast<int>(logAtWorkerStart_));
  EXPECT_GE(lastWrite, static_cast<int>(logAtWorkerStart_));
  EXPECT_EQ(view_.log.back().what, "focus");
}

TEST_F(ControlPanelDialogTest, ControlsReachTheRecordOnlyOnTheirActions) {
  // One user action per row; reads tells whether that action must copy the controls into the
  // record. An action that reads takes in all eight controls, not just the one that sent the
  // notification.
  struct Case {
    const char* action;
    int id;
    Notification notification;
    bool reads;
  };
  const Case cases[] = {
      {"Iniciar", kIdStart, Notification::kClicked, true},
      {"release on threshold", kIdThresholdSlider, Notification::kReleasedCapture, true},
      {"release on duration A", kIdDurationSliderA, Notification::kReleasedCapture, true},
      {"release on duration B", kIdDurationSliderB, Notification::kReleasedCapture, true},
      {"Sordos", kIdAcceptUnvoiced, Notification::kClicked, true},
      {"Sonoros", kIdAcceptVoiced, Notification::kClicked, true},
      {"Permitir doble click", kIdAllowDoubleClick, Notification::kClicked, true},
      {"Eliminar ruido", kIdNoiseRemoval, Notification::kClicked, true},
      {"Salir", kIdQuit, Notification::kClicked, true},
      {"list choice", kIdActionList, Notification::kSelectionChanged, false},
      {"keys on threshold", kIdThresholdSlider, Notification::kScrolled, true},
      {"wheel on duration A", kIdDurationSliderA, Notification::kScrolled, true},
      {"assistive tool on duration B", kIdDurationSliderB, Notification::kScrolled, true},
      {"Detener", kIdStop, Notification::kClicked, false},
      {"Minimizar", kIdMinimize, Notification::kClicked, false},
      {"Acerca de", kIdAboutCommand, Notification::kMenuCommand, false},
      {"Escape or close box", kIdCancel, Notification::kClicked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    FakePanelView view;
    DetectionContext context;
    // Each row gets a fresh view, record and panel, so values stored by one action cannot make the
    // next row pass. The null callback leaves the worker out.
    ControlPanelDialog panel(view, context, nullptr);
    panel.OnInitDialog();
    view.log.clear();
    // Controls that differ from the record, so a read shows.
    view.sliders[kIdThresholdSlider].position = 7;
    // Each planted value differs from its default: unchecked becomes checked, list entry 0 becomes
    // 1 and limit 100 becomes 250. Without that, a read and a missing read would leave the same
    // record.
    view.checks[kIdAllowDoubleClick] = true;
    view.listSelection = 1;
    view.sliders[kIdDurationSliderB].position = 250;

    panel.OnNotify(c.id, c.notification);
    if (c.reads) {
      // The exact sequence is compared, so a control read twice, left out or read in another order
      // fails. The threshold is not compared in this branch, because the "Eliminar ruido" row can
      // convert it after the read.
      EXPECT_EQ(view.Reads(), kReadOrder);
      EXPECT_EQ(context.settings.allowDoubleClick, 1);
      EXPECT_EQ(context.settings.actionIndex, 1);
      EXPECT_EQ(context.settings.durationLimitB, 250);
    } else {
      EXPECT_TRUE(view.Reads().empty());
      EXPECT_EQ(context.settings.thresholdPosition, 15);
      EXPECT_EQ(context.settings.actionIndex, 0);
      EXPECT_EQ(context.settings.allowDoubleClick, 0);
    }
  }
}

TEST_F(ControlPanelDialogTest, ReadsEveryBoundControlIntoItsField) {
  Init();
  view_.sliders[kIdThresholdSlider].position = 22;
  view_.checks[kIdAcceptUnvoiced] = false;
  view_.checks[kIdAcceptVoiced] = true;
  view_.sliders[kIdDurationSliderA].position = 120;
  // -1 means that no list entry is selected. It must reach actionIndex unchanged, not be replaced
  // by entry 0.
  view_.listSelection = -1;
  // Limit A at 120 now lies above limit B at 40. The read stores both as they stand, without
  // swapping or clamping them.
  view_.sliders[kIdDurationSliderB].position = 40;
  view_.checks[kIdAllowDoubleClick] = true;
  view_.checks[kIdNoiseRemoval] = false;
  // A click on one check box is enough to bring in the sliders, the list and the other boxes as
  // well.
  panel_.OnNotify(kIdAcceptUnvoiced, Notification::kClicked);
  EXPECT_EQ(settings().thresholdPosition, 22);
  EXPECT_EQ(settings().acceptUnvoiced, 0);
  EXPECT_EQ(settings().acceptVoiced, 1);
  EXPECT_EQ(settings().durationLimitA, 120);
  EXPECT_EQ(settings().actionIndex, -1);
  EXPECT_EQ(settings().durationLimitB, 40);
  EXPECT_EQ(settings().allowDoubleClick, 1);
  // A plain read leaves the scale alone: only "Eliminar ruido" rescales.
  EXPECT_EQ(settings().noiseRemoval, 0);
  EXPECT_EQ(settings().levelScale, 30.0f);
}

TEST_F(ControlPanelDialogTest, ListChoiceWaitsForTheNextRead) {
  Init();
  view_.listSelection = 1;
  // Choosing an entry is the one change to a bound control that does not trigger a read. The
  // record keeps index 0 until another action, here "Iniciar", reads all controls.
  panel_.OnNotify(kIdActionList, Notification::kSelectionChanged);
  EXPECT_EQ(settings().actionIndex, 0);
  panel_.OnNotify(kIdStart, Notification::kClicked);
  EXPECT_EQ(settings().actionIndex, 1);
}

TEST_F(ControlPanelDialogTest, EnableSetsFollowTheRunStateControlByControl) {
  Init();
  panel_.OnNotify(kIdStart, Notification::kClicked);
  // Pairs of control and enabled state, in the order the panel sets them. The comparison below is
  // exact, so a control added to the enable set must be added here at the same place.
  const std::vector<std::pair<int, int>> running{{kIdStart, 0},
                                                 {kIdStop, 1},
                                                 {kIdAcceptUnvoiced, 0},
                                                 {kIdAcceptVoiced, 0},
                                                 {kIdAllowDoubleClick, 0},
                                                 {kIdNoiseRemoval, 0},
                                                 {kIdActionList, 0}};
  std::vector<std::pair<int, int>> seen;
  for (const auto& e : view_.log) {
    if (e.what == "enable") seen.emplace_back(e.id, e.value);
  }
  EXPECT_EQ(seen, running);
  EXPECT_EQ(settings().running, 1);
  // The controls are read first, the switch set last.
  EXPECT_LT(view_.IndexOf("read"), view_.IndexOf("enable"));
  // Seven zeros, one per enable call: the record still said stopped while the controls were being
  // switched. Whoever polls the running flag sees 1 only after the enable set is complete.
  EXPECT_EQ(view_.runningAtEnable, std::vector<int32_t>(7, 0));
  // These stay usable during a run, so the user can still tune the sliders, hide the panel or
  // quit.
  for (int id :
       {kIdThresholdSlider, kIdDurationSliderA, kIdDurationSliderB, kIdMinimize, kIdQuit}) {
    EXPECT_TRUE(view_.IsEnabled(id)) << id;
  }

  view_.log.clear();
  view_.runningAtEnable.clear();
  panel_.OnNotify(kIdStop, Notification::kClicked);
  seen.clear();
  for (const auto& e : view_.log) {
    if (e.what == "enable") seen.emplace_back(e.id, e.value);
  }
  std::vector<std::pair<int, int>> stopped = running;
  // Stopping touches the same controls in the same order with each state flipped: 0 becomes 1 and
  // 1 becomes 0.
  for (auto& [id, on] : stopped)
    on = 1 - on;
  EXPECT_EQ(seen, stopped);
  EXPECT_EQ(settings().running, 0);
  // The mirror image of the start: the flag is still 1 during all seven calls and drops to 0 last.
  EXPECT_EQ(view_.runningAtEnable, std::vector<int32_t>(7, 1));
  EXPECT_TRUE(view_.Reads().empty());
}

TEST_F(ControlPanelDialogTest, StartAndStopTwiceLeaveTheStateAsOnce) {
  Init();
  panel_.OnStart();
  const auto enabledOnce = view_.enabled;
  panel_.OnStart();
  // A repeated start is not ignored: it reads the controls again, giving 2 * 8 = 16 reads, while
  // the enabled states and the run flag stay as they were.
  EXPECT_EQ(view_.Reads().size(), 2 * kReadOrder.size());
  EXPECT_EQ(view_.enabled, enabledOnce);
  EXPECT_EQ(settings().running, 1);
  panel_.OnStop();
  const auto stoppedOnce = view_.enabled;
  panel_.OnStop();
  EXPECT_EQ(view_.enabled, stoppedOnce);
  EXPECT_EQ(settings().running, 0);
}

TEST_F(ControlPanelDialogTest, NoiseRemovalRescalesTheThresholdBothWays) {
  // One click on "Eliminar ruido". The cases of a run share one panel, so each starts from the
  // scale the previous one left. Conversion multiplies by the new maximum, divides by the old one
  // and drops the fraction: 15 * 90 / 30 = 45, but 44 * 30 / 90 = 14.67 gives 14, and going back
  // gives 42, not 44.
  struct Case {
    int position;  // on the current scale, before the click
    int scale;     // slider and meter maximum after the click
    int converted;
  };
  // On at start-up: 15 -> off 45 -> on 15. From 44 on the 90 scale: on 14, off 42.
  const std::vector<std::vector<Case>> runs{
      {{15, 90, 45}, {45, 30, 15}},
      {{15, 90, 45}, {44, 30, 14}, {14, 90, 42}},
      {{0, 90, 0}, {90, 30, 30}, {30, 90, 90}},
  };
  for (const auto& run : runs) {
    FakePanelView view;
    DetectionContext context;
    ControlPanelDialog panel(view, context, nullptr);
    panel.OnInitDialog();
    context.levelMeter.SetPosition(25);
    for (const Case& c : run) {
      SCOPED_TRACE(::testing::Message() << c.position << " -> " << c.converted);
      view.sliders[kIdThresholdSlider].position = c.position;
      // The notification only reports the click; the box itself has to be flipped first, because
      // the panel learns the new state by reading it.
      view.checks[kIdNoiseRemoval] = !view.checks[kIdNoiseRemoval];
      view.log.clear();
      panel.OnNotify(kIdNoiseRemoval, Notification::kClicked);

      EXPECT_EQ(context.settings.noiseRemoval, c.scale == 30 ? 1 : 0);
      EXPECT_EQ(context.settings.levelScale, float(c.scale));
      EXPECT_EQ(context.settings.thresholdPosition, c.converted);
      const FakePanelView::Slider& slider = view.sliders.at(kIdThresholdSlider);
      EXPECT_EQ(slider.minimum, 0);
      EXPECT_EQ(slider.maximum, c.scale);
      EXPECT_EQ(slider.position, c.converted);
      EXPECT_EQ(context.levelMeter.Minimum(), 0);
      EXPECT_EQ(context.levelMeter.Maximum(), c.scale);
      // Read first, the new maximum next, the thumb moved last.
      EXPECT_LT(view.IndexOf("read"), view.IndexOf("range-max", kIdThresholdSlider));
      EXPECT_LT(view.IndexOf("range-max", kIdThresholdSlider),
                view.IndexOf("write", kIdThresholdSlider));
      EXPECT_EQ(view.Count("range-min"), 0);
    }
  }
}

// A toolkit reports the panel's own writes as changes too; they must not count as the user's.
TEST_F(ControlPanelDialogTest, ThePanelsOwnWritesRunNoHandler) {
  int echoes = 0;
  // Plays a toolkit that answers each write by calling straight back into the panel. It is
  // installed before Init, so the writes made at start-up are echoed too.
  view_.onWrite = [&](int id) {
    ++echoes;
    const bool isSlider =
        id == kIdThresholdSlider || id == kIdDurationSliderA || id == kIdDurationSliderB;
    panel_.OnNotify(id, isSlider ? Notification::kScrolled : Notification::kClicked);
  };
  Init();
  EXPECT_TRUE(view_.Reads().empty());

  // One rescale per click, whatever the writes report: 15 on 30 -> 45 on 90 -> 15 on 30.
  for (int expected : {45, 15}) {
    view_.checks[kIdNoiseRemoval] = !view_.checks[kIdNoiseRemoval];
    view_.log.clear();
    echoes = 0;
    panel_.OnNotify(kIdNoiseRemoval, Notification::kClicked);
    // Makes sure the fake did report writes during the click; without echoes the checks below
    // would prove nothing about ignoring them.
    EXPECT_GT(echoes, 0);
    EXPECT_EQ(settings().thresholdPosition, expected);
    EXPECT_EQ(view_.sliders.at(kIdThresholdSlider).position, expected);
    // Exactly one pass over the controls. An echo handled as a user action would add further
    // reads, and an echoed click on "Eliminar ruido" could convert the threshold again.
    EXPECT_EQ(view_.Reads(), kReadOrder);
  }
  // A real change after them still counts.
  view_.sliders[kIdDurationSliderA].position = 60;
  // Ignoring notifications must end with the panel's own writes; if it stayed on, the user's move
  // to 60 would be lost.
  panel_.OnNotify(kIdDurationSliderA, Notification::kScrolled);
  EXPECT_EQ(settings().durationLimitA, 60);
}

// The focus is never left on a control that the enable set just disabled.
TEST_F(ControlPanelDialogTest, FocusOnADisabledControlGoesToTheButtonThatTakesOver) {
  struct Case {
    const char* what;
    int focusedBefore;
    bool start;  // true: "Iniciar", false: "Detener" (from the running state)
    int focusedAfter;
  };
  const Case cases[] = {
      {"Iniciar pressed", kIdStart, true, kIdStop},
      {"Detener pressed", kIdStop, false, kIdStart},
      {"Iniciar from the tray, focus on Sordos", kIdAcceptUnvoiced, true, kIdStop},
      {"Iniciar from the tray, focus on the list", kIdActionList, true, kIdStop},
      {"focus on a slider stays", kIdThresholdSlider, true, kIdThresholdSlider},
      {"focus on Salir stays", kIdQuit, false, kIdQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePanelView view;
    DetectionContext context;
    ControlPanelDialog panel(view, context, nullptr);
    panel.OnInitDialog();
    // The stop cases need a running panel. The focus is planted only after this call, because
    // OnStart can itself move it to "Detener".
    if (!c.start) panel.OnStart();
    view.focus = c.focusedBefore;
    view.log.clear();
    if (c.start) {
      panel.OnStart();
    } else {
      panel.OnStop();
    }
    EXPECT_EQ(view.focus, c.focusedAfter);
    EXPECT_TRUE(view.IsEnabled(view.focus));
    if (c.focusedAfter != c.focusedBefore) {
      // After the enable set: the new button is enabled when it takes the focus.
      EXPECT_GT(view.IndexOf("focus"), view.IndexOf("enable", kIdActionList));
    } else {
      // Staying put means that no focus call is made at all; setting the focus again to the same
      // control would also fail.
      EXPECT_EQ(view.Count("focus"), 0);
    }
  }
}

TEST_F(ControlPanelDialogTest, EscapeEndsWithoutReadingAndSalirReadsFirst) {
  Init();
  panel_.OnNotify(kIdCancel, Notification::kClicked);
  EXPECT_EQ(view_.endedWith, kIdCancel);
  EXPECT_TRUE(view_.Reads().empty());

  // A second panel is used because the first dialog has already ended with kIdCancel, and "Salir"
  // must be seen to end one by itself with kIdOk.
  FakePanelView view;
  DetectionContext context;
  ControlPanelDialog panel(view, context, nullptr);
  panel.OnInitDialog();
  view.log.clear();
  view.sliders[kIdDurationSliderA].position = 77;
  panel.OnNotify(kIdQuit, Notification::kClicked);
  EXPECT_EQ(view.endedWith, kIdOk);
  EXPECT_EQ(view.Reads(), kReadOrder);
  EXPECT_LT(view.IndexOf("read"), view.IndexOf("end"));
  EXPECT_EQ(context.settings.durationLimitA, 77);
}

TEST_F(ControlPanelDialogTest, DoModalInitialisesThenRunsUntilTheDialogEnds) {
  // Stands for what the user does while the dialog is open. Its first two checks show that
  // initialisation was complete before the modal run began.
  view_.modalScript = [this] {
    EXPECT_EQ(workersStarted_, 1);
    EXPECT_EQ(view_.focus, kIdStart);
    panel_.OnNotify(kIdStart, Notification::kClicked);
    panel_.OnNotify(kIdQuit, Notification::kClicked);
  };
  EXPECT_EQ(panel_.DoModal(), kIdOk);
  // Ending the panel stops nothing: detection stays as it was.
  EXPECT_EQ(settings().running, 1);
  EXPECT_EQ(workersStarted_, 1);
}

TEST_F(ControlPanelDialogTest, AboutOpensTheBoxAndReadsNothing) {
  Init();
  EXPECT_TRUE(panel_.OnNotify(kIdAboutCommand, Notification::kMenuCommand));
  // The second call shows that the command works repeatedly; both must report it as handled.
  EXPECT_TRUE(panel_.OnNotify(kIdAboutCommand, Notification::kMenuCommand));
  EXPECT_EQ(view_.aboutBoxes, 2);
  EXPECT_TRUE(view_.Reads().empty());
}

TEST_F(ControlPanelDialogTest, MinimizeHidesToTheTrayAndTheLeftButtonBringsItBack) {
  Init();
  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  ASSERT_TRUE(view_.trayIcon.has_value());
  EXPECT_EQ(view_.trayIcon->id, kPanelIconId);
  EXPECT_EQ(view_.trayIcon->tip, "Quelmora");
  EXPECT_FALSE(view_.visible);
  // The icon has to exist before the window disappears, otherwise the user would have neither of
  // them to get back to the panel.
  EXPECT_LT(view_.IndexOf("tray-add"), view_.IndexOf("hide"));

  // Other icons and other mouse messages change nothing.
  EXPECT_EQ(panel_.OnTrayNotify(kPanelIconId + 1, TrayMouseEvent::kLeftButtonDown), 0);
  // Only the press of the left button restores the panel. A release, a double click or another
  // button's press must neither show it nor open the menu.
  for (TrayMouseEvent e : {TrayMouseEvent::kLeftButtonUp, TrayMouseEvent::kLeftButtonDoubleClick,
                           TrayMouseEvent::kRightButtonDown, TrayMouseEvent::kMiddleButtonDown}) {
    EXPECT_EQ(panel_.OnTrayNotify(kPanelIconId, e), 0);
  }
  EXPECT_FALSE(view_.visible);
  EXPECT_TRUE(view_.trayIcon.has_value());
  EXPECT_TRUE(view_.menusOffered.empty());

  view_.log.clear();
  EXPECT_EQ(panel_.OnTrayNotify(kPanelIconId, TrayMouseEvent::kLeftButtonDown), 0);
  EXPECT_TRUE(view_.visible);
  EXPECT_FALSE(view_.minimized);
  EXPECT_FALSE(view_.trayIcon.has_value());
  // The reverse order of hiding: the window is back before the icon goes, so one of the two is
  // there throughout.
  EXPECT_LT(view_.IndexOf("show-normal"), view_.IndexOf("tray-remove"));
  // The release that follows does nothing more.
  view_.log.clear();
  panel_.OnTrayNotify(kPanelIconId, TrayMouseEvent::kLeftButtonUp);
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(ControlPanelDialogTest, TrayMenuOffersFourItemsThatActOnTheHiddenPanel) {
  Init();
  panel_.OnMinimizeToTray();
  int choose = 0;  // index into the offered items; -1: closed without a choice
  view_.menuChoice = [&](std::span<const MenuItem> items) {
    // Returns the command of the chosen entry, or 0 when the menu is closed without a choice.
    return choose < 0 ? 0 : items[static_cast<size_t>(choose)].command;
  };
  auto openMenu = [&](int index) {
    choose = index;
    view_.log.clear();
    panel_.OnTrayNotify(kPanelIconId, TrayMouseEvent::kRightButtonUp);
  };

  openMenu(-1);
  ASSERT_EQ(view_.menusOffered.size(), 1u);
  const std::vector<MenuItem>& items = view_.menusOffered[0];
  ASSERT_EQ(items.size(), 4u);
  const char* texts[] = {"Iniciar", "Detener", "Maximizar", "Salir"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].text, texts[i]);
    // Command 0 already means "closed without a choice", so an item using it could never be told
    // apart from that. The inner loop checks that no two items share a command.
    EXPECT_NE(items[i].command, 0);
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(items[i].command, items[j].command);
  }
  EXPECT_EQ(settings().running, 0);
  EXPECT_FALSE(view_.visible);
  EXPECT_TRUE(view_.trayIcon.has_value());

  // The second round chooses "Iniciar" while already running. The slider moves from 20 to 21
  // between the rounds, which shows that the controls are read again even then.
  for (int round = 0; round < 2; ++round) {
    view_.sliders[kIdThresholdSlider].position = 20 + round;
    openMenu(0);  // "Iniciar", also while running
    EXPECT_EQ(view_.Reads(), kReadOrder);
    EXPECT_EQ(settings().thresholdPosition, 20 + round);
    EXPECT_EQ(settings().running, 1);
    EXPECT_FALSE(view_.IsEnabled(kIdStart));
    EXPECT_TRUE(view_.IsEnabled(kIdStop));
    EXPECT_FALSE(view_.visible);
    EXPECT_TRUE(view_.trayIcon.has_value());
  }
  for (int round = 0; round < 2; ++round) {
    openMenu(1);  // "Detener", also while stopped
    EXPECT_TRUE(view_.Reads().empty());
    EXPECT_EQ(settings().running, 0);
    EXPECT_TRUE(view_.IsEnabled(kIdStart));
    EXPECT_FALSE(view_.IsEnabled(kIdStop));
    EXPECT_FALSE(view_.visible);
  }
  // One menu closed without a choice, two for "Iniciar" and two for "Detener": each right-button
  // release offered exactly one menu.
  EXPECT_EQ(view_.menusOffered.size(), 5u);

  openMenu(2);  // "Maximizar": shown normally, never maximised
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.Count("show-normal"), 1);
  EXPECT_FALSE(view_.trayIcon.has_value());

  // "Maximizar" removed the icon, so the panel is sent to the tray again before the menu is used
  // for "Salir".
  panel_.OnMinimizeToTray();
  view_.sliders[kIdDurationSliderA].position = 33;
  openMenu(3);  // "Salir"
  EXPECT_EQ(view_.Reads(), kReadOrder);
  EXPECT_EQ(settings().durationLimitA, 33);
  EXPECT_EQ(view_.endedWith, kIdOk);
}

TEST_F(ControlPanelDialogTest, WithoutANotificationAreaMinimizeMinimizesAndAsksEachTime) {
  Init();
  view_.notificationArea = false;
  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  EXPECT_TRUE(view_.minimized);
  EXPECT_TRUE(view_.visible);
  EXPECT_FALSE(view_.trayIcon.has_value());
  EXPECT_EQ(view_.Count("hide"), 0);

  // Called on the view directly, as when the user restores the window without the panel's help.
  view_.ShowNormalAndActivate();
  view_.notificationArea = true;  // a tray appeared meanwhile
  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  EXPECT_FALSE(view_.visible);
  EXPECT_TRUE(view_.trayIcon.has_value());
  // One query per "Minimizar": the answer must not be remembered, or a tray that appears later
  // would go unnoticed. The log was not cleared in between, so both queries count.
  EXPECT_EQ(view_.Count("has-tray"), 2);
}

TEST_F(ControlPanelDialogTest, AnIconTheNotificationAreaRefusesLeavesThePanelMinimizedNotHidden) {
  Init();
  view_.trayAccepts = false;
  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  // The area exists but turns the icon down. The panel tries once, then falls back to minimizing;
  // hiding without an icon would leave no way to bring it back.
  EXPECT_EQ(view_.Count("tray-add"), 1);
  EXPECT_TRUE(view_.minimized);
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.Count("hide"), 0);
}

TEST_F(ControlPanelDialogTest, LosingTheNotificationAreaBringsTheHiddenPanelBackOnce) {
  Init();
  panel_.OnNotificationAreaLost();  // shown: nothing to do
  EXPECT_EQ(view_.Count("show-normal"), 0);

  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  ASSERT_FALSE(view_.visible);
  view_.notificationArea = false;
  panel_.OnNotificationAreaLost();
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.Count("show-normal"), 1);
  EXPECT_FALSE(view_.trayIcon.has_value());

  // The area comes back: nothing happens until "Minimizar" again.
  view_.notificationArea = true;
  panel_.OnNotificationAreaLost();
  EXPECT_TRUE(view_.visible);
  // The log runs on from the start of the test, so an unchanged 1 means that this second report
  // added nothing.
  EXPECT_EQ(view_.Count("show-normal"), 1);
  EXPECT_EQ(view_.Count("tray-add"), 1);

  // Restored from the icon before the area went: nothing to bring back.
  panel_.OnNotify(kIdMinimize, Notification::kClicked);
  panel_.OnTrayNotify(kPanelIconId, TrayMouseEvent::kLeftButtonDown);
  panel_.OnNotificationAreaLost();
  // One of the two comes from the first loss of the area, the other from the left click just
  // above. The last report finds the panel shown and adds none.
  EXPECT_EQ(view_.Count("show-normal"), 2);
}

}  // namespace
}  // namespace quelmora
