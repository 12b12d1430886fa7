// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tuning/qt/qt_tuning_view.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "tools/replay/plot_layout.h"
#include "tools/replay/qt/plot_painter.h"
#include "tools/tuning/tuning_flow.h"
#include "tools/tuning/tuning_texts.h"

namespace quelmora {
namespace {

namespace text = tuning_text;

// The picture on screen: three quarters of its saved size.
constexpr int kShownWidth = PlotLayout::kWidth * 3 / 4;
// Uses the same ratio and integer division as the width, so the picture scaled in ShowResult keeps
// its proportions and fills the label, give or take a pixel of rounding.
constexpr int kShownHeight = PlotLayout::kHeight * 3 / 4;

// Reads the bytes as UTF-8, which the accented Spanish texts need.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Words that wrap; the result page's labels keep their lines instead, so that the window's
// least size, which Qt computes without wrapping, holds them all.
QLabel* Label(const QString& words, QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(words, parent);
  label->setWordWrap(wrap);
  // Lets the user copy a label's words, such as an error message or the path of a saved file.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A button whose letter after '&' is its Alt shortcut, which Enter and Space press when it has
// the focus; screen readers get its words without the '&'.
QPushButton* Button(const QString& words, QWidget* parent) {
  auto* button = new QPushButton(words, parent);
  button->setAutoDefault(true);
  // "&Empezar" is read out as "Empezar"; the visible text keeps its '&', because Qt takes the Alt
  // shortcut from there.
  button->setAccessibleName(QString(words).remove('&'));
  return button;
}

QLabel* Heading(const QString& words, QWidget* parent) {
  QLabel* label = Label(words, parent);
  QFont font = label->font();
  // Scales the label's own font instead of setting a fixed size, so headings grow with the
  // desktop's font.
  font.setPointSizeF(font.pointSizeF() * 1.3);
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

// The page builders also fill in the widget pointers that ConnectTo and the Show methods use, so
// all four run here, before anything else can touch the view.
QtTuningView::QtTuningView() {
  setWindowTitle(text::kWindowTitle);
  setAccessibleName(text::kWindowTitle);
  pages_ = new QStackedWidget(this);
  introPage_ = IntroPage();
  recordingPage_ = RecordingPage();
  resultPage_ = ResultPage();
  errorPage_ = ErrorPage();
  // The builders make their pages without a parent; adding them to the stack hands over their
  // ownership. The first one added is the page shown at the start.
  for (QWidget* page : {introPage_, recordingPage_, resultPage_, errorPage_})
    pages_->addWidget(page);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  // Never smaller than the largest page needs, so that the picture keeps its size.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

QWidget* QtTuningView::IntroPage() {
  auto* page = new QWidget;
  page->setAccessibleName("Introducción");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading(text::kWindowTitle, page));
  QLabel* intro = Label(text::kIntro, page);
  intro->setAccessibleDescription("Qué va a pasar");
  layout->addWidget(intro);
  // Built from the same constant as the recording's room part, so the silence announced here is
  // the one the countdown then asks for.
  layout->addWidget(Heading(Q(text::QuietPlease(kTuningRoomSeconds)), page));
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  start_ = Button("&Empezar", page);
  introClose_ = Button("&Cerrar", page);
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(introClose_);
  layout->addLayout(buttons);
  return page;
}

QWidget* QtTuningView::RecordingPage() {
  auto* page = new QWidget;
  page->setAccessibleName("Grabación");
  auto* layout = new QVBoxLayout(page);
  // Left empty here: ShowRecording sets these words before it brings the page to the front, and
  // again at every refresh.
  prompt_ = Heading({}, page);
  prompt_->setAccessibleDescription("Qué hacer ahora");
  layout->addWidget(prompt_);
  meter_ = new QProgressBar(page);
  // Without this the bar would also print a percentage, which says nothing about a sound level.
  meter_->setTextVisible(false);
  meter_->setAccessibleName(text::kLevelMeter);
  auto* meterLabel = new QLabel(text::kLevelMeter, page);
  // Ties the visible words to the bar, so that assistive technology can relate the two.
  meterLabel->setBuddy(meter_);
  layout->addWidget(meterLabel);
  layout->addWidget(meter_);
  sounds_ = Heading({}, page);
  sounds_->setAccessibleDescription("Sonidos oídos");
  layout->addWidget(sounds_);
  time_ = Label({}, page);
  time_->setAccessibleDescription("Tiempo de grabación");
  layout->addWidget(time_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  stop_ = Button("&Detener", page);
  buttons->addStretch();
  buttons->addWidget(stop_);
  layout->addLayout(buttons);
  return page;
}

QWidget* QtTuningView::ResultPage() {
  auto* page = new QWidget;
  page->setAccessibleName("Resultado");
  auto* layout = new QVBoxLayout(page);
  picture_ = new QLabel(page);
  // A fixed size holds the picture's place even before there is a pixmap, so the page does not
  // change its layout when the first result arrives.
  picture_->setFixedSize(kShownWidth, kShownHeight);
  picture_->setAccessibleName(text::kPicture);
  layout->addWidget(picture_, 0, Qt::AlignHCenter);
  outcome_ = Heading({}, page);
  // Two lines' room, for an outcome with rejections.
  outcome_->setMinimumHeight(outcome_->fontMetrics().lineSpacing() * 2 + 4);
  outcome_->setAccessibleDescription("Resultado con estos valores");
  layout->addWidget(outcome_);

  auto* columns = new QHBoxLayout;
  auto* values = new QGroupBox(text::kValues, page);
  values->setAccessibleName(text::kValues);
  auto* valuesLayout = new QVBoxLayout(values);
  // The rows have a layout of their own inside the group, so ShowResult can remove every row
  // without touching the slider note below them.
  values_ = new QFormLayout;
  valuesLayout->addLayout(values_);
  sliderEnds_ = Label(text::kSliderEnds, values, false);
  sliderEnds_->setAccessibleDescription("Deslizadores de duración");
  valuesLayout->addWidget(sliderEnds_);
  columns->addWidget(values);

  auto* sounds = new QGroupBox(text::kSounds, page);
  auto* soundsLayout = new QVBoxLayout(sounds);
  soundList_ = new QListWidget(sounds);
  soundList_->setAccessibleName(text::kSounds);
  soundList_->setWordWrap(true);
  soundsLayout->addWidget(soundList_);
  columns->addWidget(sounds);
  // Equal stretch factors share spare width evenly between the values and the sounds.
  columns->setStretch(0, 1);
  columns->setStretch(1, 1);
  layout->addLayout(columns);

  // Not wrapped, so a long path in a notice counts in full towards the window's least size.
  notice_ = Label({}, page, false);
  notice_->setAccessibleDescription("Aviso");
  layout->addWidget(notice_);
  auto* buttons = new QHBoxLayout;
  // The Alt letters must differ within a page: R, G, D and C here. Two buttons begin with
  // "Guardar", so the picture's takes its letter from "dibujo". "&Detener" can also use D because
  // it sits on another page, and a hidden button's shortcut does not fire.
  repeat_ = Button("&Repetir", page);
  saveRecording_ = Button("&Guardar grabación…", page);
  savePicture_ = Button("Guardar &dibujo…", page);
  resultClose_ = Button("&Cerrar", page);
  buttons->addStretch();
  for (QPushButton* b : {repeat_, saveRecording_, savePicture_, resultClose_})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  return page;
}

QWidget* QtTuningView::ErrorPage() {
  auto* page = new QWidget;
  page->setAccessibleName("Error");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading(text::kMicrophoneUnavailable, page));
  errorText_ = Label({}, page);
  errorText_->setAccessibleDescription("Mensaje del micrófono");
  layout->addWidget(errorText_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  errorClose_ = Button("&Cerrar", page);
  buttons->addStretch();
  buttons->addWidget(errorClose_);
  layout->addLayout(buttons);
  return page;
}

// Call it once, after construction: a second call would add a second set of connections, and each
// click would then act twice. The lambdas hold the flow by reference, so it has to live for as
// long as the buttons can be clicked.
void QtTuningView::ConnectTo(TuningFlow& flow) {
  connect(start_, &QPushButton::clicked, this, [&flow] { flow.OnStart(); });
  connect(stop_, &QPushButton::clicked, this, [&flow] { flow.OnStop(); });
  connect(repeat_, &QPushButton::clicked, this, [&flow] { flow.OnRepeat(); });
  connect(saveRecording_, &QPushButton::clicked, this, [&flow] { flow.OnSaveRecording(); });
  connect(savePicture_, &QPushButton::clicked, this, [&flow] { flow.OnSavePicture(); });
  // Closing bypasses the flow. With Qt's default settings, closing the last window ends the event
  // loop, and main then ends the process.
  for (QPushButton* close : {introClose_, resultClose_, errorClose_})
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void QtTuningView::ShowPage(QWidget* page, QPushButton* focus) {
  // ShowRecording comes through here at every tick. Without this return, the focus would be pulled
  // back to the page's main button many times a second, and nobody could move it with Tab.
  if (pages_->currentWidget() == page) return;
  pages_->setCurrentWidget(page);
  focus->setDefault(true);
  focus->setFocus();
}

void QtTuningView::ShowIntro() {
  ShowPage(introPage_, start_);
}

// Inside the class the plain name RecordingPage means the method that builds the page, so the
// struct needs its namespace. The same goes for ResultPage below.
void QtTuningView::ShowRecording(const quelmora::RecordingPage& page) {
  prompt_->setText(Q(page.prompt));
  time_->setText(Q(page.time));
  sounds_->setText(Q(page.sounds));
  // The range goes first, because QProgressBar ignores a value outside its current range.
  meter_->setRange(0, page.meterTop);
  meter_->setValue(page.meter);
  ShowPage(recordingPage_, stop_);
}

// The analysis is only borrowed: the flow owns it and discards it when the next recording starts,
// so nothing here may keep the pointer after returning. What has to last is copied into the
// widgets and image_.
void QtTuningView::ShowResult(const quelmora::ResultPage& page) {
  // Drawn at full size and kept in the member, because SavePicture writes this image and not the
  // reduced one on screen.
  image_ = QImage(PlotLayout::kWidth, PlotLayout::kHeight, QImage::Format_RGB32);
  PaintPlot(image_, {page.analysis->trace, page.analysis->shown, page.pictureTitle});
  picture_->setPixmap(QPixmap::fromImage(
      image_.scaled(kShownWidth, kShownHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // A screen reader cannot read the drawing, so it gets the outcome in words instead.
  picture_->setAccessibleDescription(Q(page.outcome));
  outcome_->setText(Q(page.outcome));

  // removeRow also deletes the row's widgets. Without this loop, a repeated recording would add
  // its values below the previous ones.
  while (values_->rowCount() != 0)
    values_->removeRow(0);
  for (const SuggestionLine& line : page.values) {
    QLabel* value = Label(Q(line.value), resultPage_, false);
    // Read out whole, and found by the control it is about.
    value->setAccessibleName(QString(line.control) + ": " + Q(line.value));
    value->setAccessibleDescription(line.control);
    values_->addRow(QString(line.control) + ":", value);
  }
  // With no proposal there are no values, and advice on how to set the sliders would refer to
  // nothing.
  sliderEnds_->setVisible(!page.values.empty());

  soundList_->clear();
  for (const std::string& sound : page.sounds)
    soundList_->addItem(Q(sound));
  // A notice about saving the previous recording must not stand beside a new result.
  notice_->clear();
  ShowPage(resultPage_, repeat_);
}

void QtTuningView::ShowMicrophoneError(const std::string& message) {
  errorText_->setText(Q(message));
  ShowPage(errorPage_, errorClose_);
}

// Returns an empty string when the user cancels, which the flow takes as "do nothing".
std::string QtTuningView::AskSavePath(SaveKind kind) {
  const bool recording = kind == SaveKind::kRecording;
  // Qt's own dialog, the same on every desktop; a name typed without its ending gets it.
  QFileDialog dialog(this, recording ? "Guardar grabación" : "Guardar dibujo", QDir::homePath(),
                     recording ? "Grabación WAV (*.wav)" : "Imagen PNG (*.png)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(recording ? "wav" : "png");
  dialog.selectFile(recording ? "ajuste-quelmora.wav" : "ajuste-quelmora.png");
  // exec() runs an event loop of its own, so the flow's timer keeps ticking while the dialog is
  // open.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

std::string QtTuningView::SavePicture(const std::string& path) {
  // Written beside the target and renamed over it, as the recording.
  QSaveFile file(Q(path));
  // The order matters: each step runs only if the one before succeeded, and the target is replaced
  // only by commit(). Leaving early destroys the QSaveFile uncommitted, which drops the new data
  // and keeps any old file as it was.
  if (!file.open(QIODevice::WriteOnly) || !image_.save(&file, "PNG") || !file.commit()) {
    return "no se pudo escribir el dibujo " + path;
  }
  // Empty means success; SavedText tells the two cases apart by this.
  return {};
}

void QtTuningView::ShowNotice(const std::string& words) {
  notice_->setText(Q(words));
}

}  // namespace quelmora
