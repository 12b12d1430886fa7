// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "panel/control_panel_dialog.h"
#include "panel/qt/qt_panel_view.h"
#include "resources/about_template.h"
#include "resources/resource_ids.h"
#include "tests/linux/qt_test_application.h"

namespace quelmora {
namespace {

class AboutDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test_support::TestApplication(); }

  AboutDialogTest() : view_(&AboutDialog::Run), panel_(view_, context_, nullptr) {
    view_.ConnectTo(panel_);
    panel_.OnInitDialog();
    view_.move(40, 30);
    view_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  // Runs `inside` once the box is up, then lets the box be closed by `close`.
  void WithAboutBox(const std::function<void(AboutDialog&)>& inside) {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      inside(*box);
    });
    panel_.OnNotify(kIdAboutCommand, Notification::kMenuCommand);
  }

  DetectionContext context_;
  QtPanelView view_;
  ControlPanelDialog panel_;
};

TEST_F(AboutDialogTest, ShowsTemplate133CentredOverThePanel) {
  bool seen = false;
  WithAboutBox([&](AboutDialog& box) {
    seen = true;
    EXPECT_EQ(box.windowTitle(), "Acerca de: Quelmora");
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(box.parentWidget(), &view_);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QPoint boxCentre = box.geometry().center();
    const QPoint panelCentre = view_.geometry().center();
    EXPECT_LE((boxCentre - panelCentre).manhattanLength(), 2);

    auto* ok = box.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Aceptar");
    const DialogTemplate& dialog = AboutDialogTemplate();
    QStringList texts;
    for (QLabel* label : box.findChildren<QLabel*>("-1"))
      texts << label->text();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.contains(QString::fromUtf8(dialog.controls[1].text.data(),
                                                 qsizetype(dialog.controls[1].text.size()))));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(dialog.controls[2].text.data(),
                                                 qsizetype(dialog.controls[2].text.size()))));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutDialogTest, AceptarEscapeAndTheCloseBoxCloseItWithNoOtherEffect) {
  const std::function<void(AboutDialog&)> closers[] = {
      [](AboutDialog& box) { QTest::mouseClick(box.findChild<QPushButton*>("1"), Qt::LeftButton); },
      [](AboutDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); },
      [](AboutDialog& box) { box.close(); },
  };
  for (const auto& close : closers) {
    WithAboutBox(close);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(view_.isVisible());
    EXPECT_EQ(context_.settings.running, 0);
  }
}

TEST_F(AboutDialogTest, MetersGoOnWhileItIsOpen) {
  auto* level = qobject_cast<QProgressBar*>(view_.Control(kIdLevelMeter));
  WithAboutBox([&](AboutDialog& box) {
    context_.levelMeter.SetPosition(22);
    QTRY_COMPARE(level->value(), 22);
    box.accept();
  });
  EXPECT_EQ(level->value(), 22);
}

}  // namespace
}  // namespace quelmora
