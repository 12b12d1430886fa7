// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/qt_panel_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <vector>

#include "panel/control_panel_dialog.h"
#include "resources/panel_template.h"
#include "resources/resource_ids.h"
#include "tests/linux/qt_test_application.h"

namespace quelmora {
namespace {

// Drives a real view and its ControlPanelDialog with synthesized mouse, key, wheel and tray input,
// then checks the widgets and the settings in the DetectionContext given to the panel. The fixture
// links the two and runs OnInitDialog, so a test begins with a filled-in panel that is not yet
// visible; tests that depend on hit testing or visibility call Show() first. A recurring
// distinction is between what a widget displays and what has been read into the settings, and many
// checks pair the two. Menus and the modal loop block their caller, so their input is queued on a
// zero timer beforehand.
class QtPanelViewTest : public ::testing::Test {
 protected:
  QtPanelViewTest()
      : view_([this](QWidget& owner) {
          ++aboutBoxes_;
          aboutOwner_ = &owner;
        }),
        panel_(view_, context_, nullptr) {
    // The panel is built around the view, so the link back from view to panel can only be made
    // here, once both exist.
    view_.ConnectTo(panel_);
    panel_.OnInitDialog();
  }

  // Qt needs a QApplication before any widget is constructed. The fixture holds the view as a
  // member, so SetUp would be too late; this runs before the first fixture object is built.
  static void SetUpTestSuite() { test_support::TestApplication(); }

  template <typename T>
  T* Control(int id) {
    // Gives null both for an id that has no widget and for a widget of another type. The check is
    // EXPECT because a fatal gtest assertion can only be used in a function returning void.
    T* widget = qobject_cast<T*>(view_.Control(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }

  void Show() {
    view_.show();
    // A failure here ends only this helper, and the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  // Opens the tray menu as the icon's right button does, and answers it with `keys`.
  std::vector<QString> RunTrayMenu(std::vector<Qt::Key> keys) {
    std::vector<QString> texts;
    // Queued before the menu opens, because OnTrayNotify does not return until the menu has been
    // answered. The lambda fills `texts` by reference, so it has to run while this function is
    // still active.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      // The texts are copied before any key is sent, since a key may close the menu.
      for (QAction* action : menu->actions())
        texts.push_back(action->text());
      for (Qt::Key key : keys)
        QTest::keyClick(menu, key);
    });
    panel_.OnTrayNotify(kPanelIconId, TrayMouseEvent::kRightButtonUp);
    return texts;
  }

  DetectionSettings& settings() { return context_.settings; }

  // The field that trackbar `id` is bound to.
  int32_t Recorded(int id) {
    if (id == kIdThresholdSlider) return settings().thresholdPosition;
    // Any id other than the threshold's and A's falls through to B, so callers must pass one of
    // the three slider ids.
    return id == kIdDurationSliderA ? settings().durationLimitA : settings().durationLimitB;
  }

  int aboutBoxes_ = 0;
  QWidget* aboutOwner_ = nullptr;
  // Members are built in this order and destroyed in reverse, so the context exists before the
  // view and panel and outlives both. The two fields the about callback writes come earlier still.
  DetectionContext context_;
  QtPanelView view_;
  ControlPanelDialog panel_;
};

TEST_F(QtPanelViewTest, LaysOutTheTemplateInDialogUnits) {
  const DialogTemplate& dialog = PanelDialogTemplate();
  EXPECT_EQ(view_.windowTitle(), "Quelmora");
  EXPECT_EQ(view_.objectName(), "102");
  EXPECT_FALSE(view_.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(view_.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(view_.font().pointSize(), 8);
  const DialogBaseUnits units = view_.BaseUnits();
  ASSERT_GT(units.baseX, 0);
  ASSERT_GT(units.baseY, 0);
  const PixelRect client = MapDialogRect(dialog.rect, units);
  // Equal minimum and maximum sizes make the window impossible to resize.
  EXPECT_EQ(view_.minimumSize(), view_.maximumSize());
  EXPECT_EQ(view_.width(), client.width);
  EXPECT_EQ(view_.Client()->size(), QSize(client.width, client.height));
  // The template's height covers the client area alone; the menu bar is added on top of it.
  EXPECT_EQ(view_.height(), view_.MenuBar()->height() + client.height);

  const QList<QAction*> menu = view_.MenuBar()->actions();
  ASSERT_EQ(menu.size(), 1);
  EXPECT_EQ(menu[0]->text(), "&Acerca de");
  // With no submenu, the entry acts as a command straight from the bar.
  EXPECT_EQ(menu[0]->menu(), nullptr);

  std::vector<QWidget*> widgets;
  for (QObject* child : view_.Client()->children()) {
    // children() also returns objects that are not widgets; the cast drops them so the count can
    // be compared with the template.
    if (auto* widget = qobject_cast<QWidget*>(child)) widgets.push_back(widget);
  }
  // Group boxes and labels are lowered behind the rest, so match by template order of creation.
  ASSERT_EQ(widgets.size(), dialog.controls.size());
  std::vector<int> tabStops;
  for (const ControlTemplate& control : dialog.controls) {
    SCOPED_TRACE(control.id);
    QWidget* widget = nullptr;
    for (QWidget* candidate : widgets) {
      const QString text = QString::fromUtf8(control.text.data(), qsizetype(control.text.size()));
      // The object name carries the control id, but the caption has to agree as well, so controls
      // sharing an id can be told apart. A control with an empty caption is matched by id alone.
      const bool sameText =
          (qobject_cast<QAbstractButton*>(candidate) &&
           qobject_cast<QAbstractButton*>(candidate)->text() == text) ||
          (qobject_cast<QLabel*>(candidate) && qobject_cast<QLabel*>(candidate)->text() == text) ||
          (qobject_cast<QGroupBox*>(candidate) &&
           qobject_cast<QGroupBox*>(candidate)->title() == text) ||
          text.isEmpty();
      if (candidate->objectName() == QString::number(control.id) && sameText) {
        widget = candidate;
        break;
      }
    }
    ASSERT_NE(widget, nullptr);
    const PixelRect rect = MapDialogRect(control.rect, units);
    EXPECT_EQ(widget->x(), rect.x);
    EXPECT_EQ(widget->y(), rect.y);
    EXPECT_EQ(widget->width(), rect.width);
    // A combo box's height is left out: in Win32 dialog templates that number also covers the
    // dropped-down list, not just the closed box.
    if (control.kind != ControlKind::kComboBox) {
      EXPECT_EQ(widget->height(), rect.height);
    }
    // The test is on the TabFocus bit, so StrongFocus and WheelFocus count too, while ClickFocus
    // does not.
    if (widget->focusPolicy() & Qt::TabFocus) tabStops.push_back(control.id);
  }
  // Just these two take part in Tab order, listed in template order.
  EXPECT_EQ(tabStops, (std::vector<int>{kIdStart, kIdNoiseRemoval}));
  EXPECT_TRUE(Control<QPushButton>(kIdStart)->isDefault());

  auto* list = Control<QComboBox>(kIdActionList);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "Boton Izdo Raton");
  EXPECT_EQ(list->itemText(1), "Tecla \"ENTER\"");
  EXPECT_EQ(Control<QProgressBar>(kIdLevelMeter)->orientation(), Qt::Vertical);
  EXPECT_EQ(Control<QProgressBar>(kIdDurationBar)->orientation(), Qt::Horizontal);
}

TEST_F(QtPanelViewTest, StartsWithTheDefaultsShown) {
  struct Case {
    int id, minimum, maximum, value;
  };
  for (auto [id, minimum, maximum, value] : {Case{kIdThresholdSlider, 0, 30, 15},
                                             {kIdDurationSliderA, 1, 300, 1},
                                             {kIdDurationSliderB, 1, 300, 100}}) {
    SCOPED_TRACE(id);
    auto* slider = Control<QSlider>(id);
    EXPECT_EQ(slider->minimum(), minimum);
    EXPECT_EQ(slider->maximum(), maximum);
    EXPECT_EQ(slider->value(), value);
  }
  EXPECT_TRUE(Control<QCheckBox>(kIdAcceptUnvoiced)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(kIdAcceptVoiced)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(kIdAllowDoubleClick)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(kIdNoiseRemoval)->isChecked());
  EXPECT_EQ(Control<QComboBox>(kIdActionList)->currentIndex(), 0);
  EXPECT_TRUE(view_.Control(kIdStart)->isEnabled());
  EXPECT_FALSE(view_.Control(kIdStop)->isEnabled());
  // focusWidget() reports the child chosen for focus even though the window has not been shown.
  EXPECT_EQ(view_.focusWidget(), view_.Control(kIdStart));
  const QList<QSize> sizes = view_.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

TEST_F(QtPanelViewTest, ThresholdSliderHasZeroAtItsTopEnd) {
  Show();
  auto* slider = Control<QSlider>(kIdThresholdSlider);
  // Three pixels in from each end lands in the groove, clear of a thumb parked at the opposite
  // end.
  const QPoint top(slider->width() / 2, 3);
  const QPoint bottom(slider->width() / 2, slider->height() - 3);
  // A click in the groove pages the thumb toward the click.
  slider->setValue(30);
  // The thumb starts at 30, the bottom end, so a click at the top must lower the value. A plain
  // vertical QSlider has its minimum at the bottom and would do the reverse.
  QTest::mouseClick(slider, Qt::LeftButton, {}, top);
  EXPECT_LT(slider->value(), 30);
  slider->setValue(0);
  QTest::mouseClick(slider, Qt::LeftButton, {}, bottom);
  EXPECT_GT(slider->value(), 0);
  // The arrow key up moves the thumb up, toward 0.
  slider->setValue(15);
  QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_EQ(slider->value(), 14);
}

TEST_F(QtPanelViewTest, MouseReleasesOnSlidersReadTheControlsAndKeysDoNot) {
  Show();
  for (int id : {kIdThresholdSlider, kIdDurationSliderA, kIdDurationSliderB}) {
    SCOPED_TRACE(id);
    auto* slider = Control<QSlider>(id);
    const bool vertical = slider->orientation() == Qt::Vertical;

    // Keys and the wheel move the thumb but read nothing.
    const int before = slider->value();
    // The key is picked so that no slider is stuck at a limit: Up takes the threshold from 15 to
    // 14, Right takes A from 1 to 2 and B from 100 to 101.
    QTest::keyClick(slider, vertical ? Qt::Key_Up : Qt::Key_Right);
    ASSERT_NE(slider->value(), before);
    const QPoint middle = slider->rect().center();
    // A delta of -120 is one standard wheel notch. Where the thumb ends up is not checked, only
    // that the view reports the same position and the setting keeps its earlier value.
    QWheelEvent wheel(middle, slider->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(view_.SliderPosition(id), slider->value());
    EXPECT_EQ(Recorded(id), before);

    // A click in the groove, far from the thumb: the release reads.
    slider->setValue(slider->minimum());
    const QPoint farEnd = vertical ? QPoint(slider->width() / 2, slider->height() - 4)
                                   : QPoint(slider->width() - 4, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, farEnd);
    ASSERT_NE(slider->value(), slider->minimum());
    EXPECT_EQ(Recorded(id), slider->value());

    // A drag of the thumb: nothing until the release.
    slider->setValue(slider->minimum());
    // Brings the setting down to the minimum by hand. Otherwise it would still hold the value from
    // the click above, and the check made in mid-drag could not show that the press and move
    // recorded nothing.
    panel_.OnSliderReleased();
    // Eight pixels from the minimum's end falls on the thumb: the top for the threshold, the left
    // for the durations.
    const QPoint thumb =
        vertical ? QPoint(slider->width() / 2, 8) : QPoint(8, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(slider, vertical ? thumb + QPoint(0, slider->height() / 2)
                                      : thumb + QPoint(slider->width() / 2, 0));
    const int dragged = slider->value();
    EXPECT_NE(dragged, slider->minimum());
    EXPECT_EQ(Recorded(id), slider->minimum());
    // Released at the point the move reached, so the release records the value without changing
    // it.
    QTest::mouseRelease(slider, Qt::LeftButton, {},
                        vertical ? thumb + QPoint(0, slider->height() / 2)
                                 : thumb + QPoint(slider->width() / 2, 0));
    EXPECT_EQ(Recorded(id), slider->value());
    EXPECT_EQ(slider->value(), dragged);
  }
}

TEST_F(QtPanelViewTest, CheckBoxClicksReachTheirHandlers) {
  Show();
  QTest::mouseClick(Control<QCheckBox>(kIdAcceptUnvoiced), Qt::LeftButton);
  // These boxes start as on, off and on, so one click each gives 0, 1 and 0.
  EXPECT_EQ(settings().acceptUnvoiced, 0);
  QTest::mouseClick(Control<QCheckBox>(kIdAllowDoubleClick), Qt::LeftButton);
  EXPECT_EQ(settings().allowDoubleClick, 1);
  QTest::mouseClick(Control<QCheckBox>(kIdAcceptVoiced), Qt::LeftButton);
  EXPECT_EQ(settings().acceptVoiced, 0);

  // The list's choice alone reads nothing.
  QTest::keyClick(Control<QComboBox>(kIdActionList), Qt::Key_Down);
  EXPECT_EQ(Control<QComboBox>(kIdActionList)->currentIndex(), 1);
  EXPECT_EQ(settings().actionIndex, 0);

  QTest::mouseClick(Control<QCheckBox>(kIdNoiseRemoval), Qt::LeftButton);
  EXPECT_EQ(settings().noiseRemoval, 0);
  // The list was last touched by the Down key, which recorded nothing. The noise removal click
  // reads its pending choice as well, so the index goes from 0 to 1 here.
  EXPECT_EQ(settings().actionIndex, 1);
  // Turning noise removal off widens the range from 30 to 90, and the thumb keeps its relative
  // place: 15 of 30 becomes 45 of 90.
  EXPECT_EQ(Control<QSlider>(kIdThresholdSlider)->maximum(), 90);
  EXPECT_EQ(Control<QSlider>(kIdThresholdSlider)->value(), 45);
  // Called directly so the meter's new range can be checked at once, without waiting for a
  // refresh.
  view_.RefreshMeters();
  EXPECT_EQ(Control<QProgressBar>(kIdLevelMeter)->maximum(), 90);

  QTest::mouseClick(Control<QPushButton>(kIdStart), Qt::LeftButton);
  EXPECT_EQ(settings().running, 1);
  EXPECT_FALSE(view_.Control(kIdNoiseRemoval)->isEnabled());
  EXPECT_FALSE(view_.Control(kIdActionList)->isEnabled());
  EXPECT_TRUE(view_.Control(kIdStop)->isEnabled());
}

TEST_F(QtPanelViewTest, MetersFollowTheirModelsWhileVisible) {
  auto* level = Control<QProgressBar>(kIdLevelMeter);
  auto* duration = Control<QProgressBar>(kIdDurationBar);
  Show();
  context_.levelMeter.SetPosition(20);
  context_.durationBar.SetPosition(150);
  // Polls while processing events, because the bars are updated from the event loop and not by
  // SetPosition itself.
  QTRY_COMPARE(level->value(), 20);
  QTRY_COMPARE(duration->value(), 150);
  EXPECT_EQ(level->minimum(), 0);
  EXPECT_EQ(level->maximum(), 30);
  EXPECT_EQ(duration->minimum(), 1);
  EXPECT_EQ(duration->maximum(), 300);

  // Hidden, the bars are left alone; shown again, they catch up.
  view_.hide();
  context_.levelMeter.SetPosition(7);
  // Leaves time for a refresh to happen; without the wait, an unchanged bar would prove nothing.
  QTest::qWait(100);
  EXPECT_EQ(level->value(), 20);
  Show();
  QTRY_COMPARE(level->value(), 7);
}

TEST_F(QtPanelViewTest, TrayMenuHasFourItemsActingOnTheHiddenPanel) {
  view_.AddTrayIcon(kPanelIconId, kTrayTip);
  ASSERT_NE(view_.TrayIcon(), nullptr);
  EXPECT_EQ(view_.TrayIcon()->toolTip(), "Quelmora");
  EXPECT_FALSE(view_.TrayIcon()->icon().isNull());

  // Escape dismisses the menu without choosing, so this run only collects the texts.
  const std::vector<QString> items = RunTrayMenu({Qt::Key_Escape});
  EXPECT_EQ(items, (std::vector<QString>{"Iniciar", "Detener", "Maximizar", "Salir"}));
  EXPECT_EQ(settings().running, 0);

  // Nothing is highlighted when the menu opens, so one Down lands on "Iniciar" and two on
  // "Detener".
  RunTrayMenu({Qt::Key_Down, Qt::Key_Return});
  EXPECT_EQ(settings().running, 1);
  EXPECT_FALSE(view_.Control(kIdStart)->isEnabled());
  EXPECT_FALSE(view_.isVisible());
  RunTrayMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  EXPECT_EQ(settings().running, 0);
  EXPECT_TRUE(view_.Control(kIdStart)->isEnabled());
  EXPECT_FALSE(view_.isVisible());

  // The first Up wraps round to the last item, "Salir"; the second reaches this one. It restores
  // the panel at its normal size and removes the tray icon.
  RunTrayMenu({Qt::Key_Up, Qt::Key_Up, Qt::Key_Return});  // "Maximizar"
  EXPECT_TRUE(view_.isVisible());
  EXPECT_FALSE(view_.isMaximized());
  EXPECT_EQ(view_.TrayIcon(), nullptr);
}

TEST_F(QtPanelViewTest, EscapeAndTheCloseBoxEndWithoutReadingSalirReads) {
  // Queued first because RunModalLoop blocks; the lambda runs inside the loop and its Escape is
  // what ends it.
  QTimer::singleShot(0, [&] {
    // Centred on the screen; F1 has no help to show.
    const QRect screen = view_.screen()->availableGeometry();
    // A few pixels are allowed for rounding when the window is centred.
    EXPECT_LE((view_.frameGeometry().center() - screen.center()).manhattanLength(), 4)
        << view_.frameGeometry().x() << "," << view_.frameGeometry().y() << " "
        << view_.geometry().x() << "," << view_.geometry().y();
    // Counted before F1, so a help window of any kind would show up as a difference.
    const qsizetype windows = QApplication::topLevelWidgets().size();
    QTest::keyClick(&view_, Qt::Key_F1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(&view_, Qt::Key_Escape);
  });
  // Moves the slider without a mouse release, leaving 50 displayed but 1 recorded. That gap lasts
  // through both cancelled loops, and the quit button finally reads the 50.
  view_.Control(kIdDurationSliderA)->setProperty("value", 50);
  EXPECT_EQ(view_.RunModalLoop(), kIdCancel);
  EXPECT_FALSE(view_.isVisible());
  EXPECT_EQ(settings().durationLimitA, 1);

  QTimer::singleShot(0, [&] { view_.close(); });
  EXPECT_EQ(view_.RunModalLoop(), kIdCancel);
  EXPECT_EQ(settings().durationLimitA, 1);

  QTimer::singleShot(0, [&] { QTest::mouseClick(Control<QPushButton>(kIdQuit), Qt::LeftButton); });
  EXPECT_EQ(view_.RunModalLoop(), kIdOk);
  EXPECT_EQ(settings().durationLimitA, 50);
}

TEST_F(QtPanelViewTest, AboutCommandOpensTheBoxOverThePanel) {
  // trigger() fires the action without the menu bar having to be visible.
  view_.MenuBar()->actions()[0]->trigger();
  EXPECT_EQ(aboutBoxes_, 1);
  EXPECT_EQ(aboutOwner_, &view_);
}

}  // namespace
}  // namespace quelmora
