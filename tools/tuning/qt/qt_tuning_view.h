// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include "tools/tuning/tuning_view.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QFormLayout;

namespace quelmora {

class TuningFlow;

// "Ajuste de Quelmora" with Qt Widgets: one page at a time, each with its own buttons, every
// control reachable by Tab and named for screen readers. It holds no behaviour: the buttons go
// to the TuningFlow given to ConnectTo, which drives the pages back through TuningView.
class QtTuningView final : public QWidget, public TuningView {
 public:
  QtTuningView();

  void ConnectTo(TuningFlow& flow);

  // TuningView.
  void ShowIntro() override;
  void ShowRecording(const RecordingPage& page) override;
  void ShowResult(const ResultPage& page) override;
  void ShowMicrophoneError(const std::string& message) override;
  std::string AskSavePath(SaveKind kind) override;
  std::string SavePicture(const std::string& path) override;
  void ShowNotice(const std::string& text) override;

 private:
  QWidget* IntroPage();
  QWidget* RecordingPage();
  QWidget* ResultPage();
  QWidget* ErrorPage();
  void ShowPage(QWidget* page, QPushButton* focus);

  QStackedWidget* pages_ = nullptr;
  QWidget* introPage_ = nullptr;
  QWidget* recordingPage_ = nullptr;
  QWidget* resultPage_ = nullptr;
  QWidget* errorPage_ = nullptr;

  QPushButton* start_ = nullptr;
  QPushButton* introClose_ = nullptr;
  QLabel* prompt_ = nullptr;
  QProgressBar* meter_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* sounds_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* outcome_ = nullptr;
  QFormLayout* values_ = nullptr;
  QLabel* sliderEnds_ = nullptr;
  QListWidget* soundList_ = nullptr;
  QLabel* notice_ = nullptr;
  QPushButton* repeat_ = nullptr;
  QPushButton* saveRecording_ = nullptr;
  QPushButton* savePicture_ = nullptr;
  QPushButton* resultClose_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* errorClose_ = nullptr;
  QImage image_;  // the picture at its full size, for saving
};

}  // namespace quelmora
