// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <vector>

#include "panel/dialog_units.h"
#include "resources/dialog_template.h"

namespace quelmora {

// A trackbar that tells when it lets go of the mouse after a left press on it, whether the
// press dragged the thumb or clicked in the groove.
class TemplateSlider : public QSlider {
  Q_OBJECT

 public:
  using QSlider::QSlider;

  // The static texts that label this trackbar, for assistive technology.
  void AddLabel(QWidget* label) { labels_.push_back(label); }
  std::vector<QWidget*> Labels() const {
    std::vector<QWidget*> alive;
    for (const QPointer<QWidget>& label : labels_) {
      if (label != nullptr) alive.push_back(label);
    }
    return alive;
  }

 signals:
  void MouseReleased();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> labels_;
};

// Left-aligned static text that wraps words and expands tabs, as a dialog's static control does.
class TemplateLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A group box. With `SetFrameThroughTitle`, its frame's top line runs through the middle of
// its title, as a dialog manager draws it, instead of under the title: what the template's
// layout expects, since its labels start one line below the frame's top.
class TemplateGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;
  void SetFrameThroughTitle(bool through) { frameThroughTitle_ = through; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool frameThroughTitle_ = false;
};

struct BuiltControl {
  int id;
  QWidget* widget;
};

// The template's font: 8-point "MS Sans Serif" where it exists, else the desktop's sans serif.
// Where the desktop's font is larger than the standard 9 points, the size grows in proportion
// (16 points on the desktop: 14.2 for the dialog), so the whole layout grows with the text.
QFont DialogFont(const DialogTemplate& dialog);

// The base units of `font`, as a dialog manager measures them.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Qt window flags for the template's styles: an application window is a normal top-level,
// any other a dialog; title, system menu and minimise box as given, never a maximise box
// unless asked for.
Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialog);

// Creates the template's controls on `client`, in template order, each named by its id and
// placed by converting dialog units with `units`; the list gets its initial items. Only
// tab-stop controls take the focus with Tab. A control inside a group box's frame is the group
// box's child (at the same place on the client area); each carries its accessible name and
// description, and a static text labels the control the template says.
std::vector<BuiltControl> BuildDialogControls(QWidget& client, const DialogTemplate& dialog,
                                              const DialogBaseUnits& units);

}  // namespace quelmora
