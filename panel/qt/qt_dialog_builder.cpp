// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/qt_dialog_builder.h"

#include "panel/qt/template_accessibles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace quelmora {
namespace {

// The desktop's standard text size, which a dialog template's 8-point font goes with.
constexpr double kStandardDesktopPointSize = 9.0;

// Turns a dialog template into Qt widgets. DialogFont picks the font, BaseUnitsOf measures it, and
// BuildDialogControls uses those units to place each widget that CreateControl makes. The units
// must come from the font the dialog really uses, or text and rectangles will not fit each other.
// Every widget is a child of the client widget, which owns it; the returned list only pairs ids
// with pointers.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control without kTabStop can still be focused by a click, but the Tab key skips it.
Qt::FocusPolicy FocusPolicyFor(const ControlTemplate& control) {
  return (control.styles & kTabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
}

// A sorted list inserts each item before the first one that sorts after it.
void AddListItems(QComboBox& list, const ControlTemplate& control, const DialogTemplate& dialog) {
  for (const ListInitialData& data : dialog.listData) {
    // Several entries may carry the same control id; their items all go into the one list.
    if (data.controlId != control.id) continue;
    for (std::string_view item : data.items) {
      int at = list.count();
      if ((control.styles & kSorted) != 0) {
        for (int i = 0; i < list.count(); ++i) {
          // Strictly less than keeps equal texts in template order: inserting b, a, B gives a, b,
          // B.
          if (QString::compare(Text(item), list.itemText(i), Qt::CaseInsensitive) < 0) {
            at = i;
            break;
          }
        }
      }
      list.insertItem(at, Text(item));
    }
  }
  // QComboBox selects an item by itself once it is no longer empty; this clears that, so the list
  // starts with no choice.
  list.setCurrentIndex(-1);
}

bool Contains(const DialogRect& outer, const DialogRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// What assistive technology reads: the template's name (or the text shown) and description.
void SetAccessibleText(QWidget& widget, const ControlTemplate& control) {
  widget.setAccessibleName(
      Text(control.accessibleName.empty() ? control.text : control.accessibleName));
  if (!control.accessibleDescription.empty()) {
    widget.setAccessibleDescription(Text(control.accessibleDescription));
  }
}

QWidget* CreateControl(QWidget& client, const ControlTemplate& control,
                       const DialogTemplate& dialog) {
  const Qt::Orientation orientation =
      (control.styles & kVertical) != 0 ? Qt::Vertical : Qt::Horizontal;
  switch (control.kind) {
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(Text(control.text), &client);
      button->setDefault((control.styles & kDefaultPushButton) != 0);
      button->setFocusPolicy(FocusPolicyFor(control));
      return button;
    }
    case ControlKind::kTrackbar: {
      auto* slider = new TemplateSlider(orientation, &client);
      if (orientation == Qt::Vertical) {
        // A vertical trackbar has its minimum at the top end.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
      }
      if ((control.styles & kTicksBothSides) != 0) slider->setTickPosition(QSlider::TicksBothSides);
      slider->setFocusPolicy(FocusPolicyFor(control));
      return slider;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new QProgressBar(&client);
      bar->setOrientation(orientation);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setFocusPolicy(Qt::NoFocus);
      return bar;
    }
    case ControlKind::kGroupBox: {
      // The controls it frames are its children, so that assistive technology reads its title
      // as their label. A frame without a check box passes the mouse on to its parent.
      auto* group = new TemplateGroupBox(Text(control.text), &client);
      group->setFocusPolicy(Qt::NoFocus);
      // Larger text than the template's: the style's frame, under the title, would cut through
      // the labels below it.
      group->SetFrameThroughTitle(client.font().pointSizeF() > dialog.fontPointSize);
      return group;
    }
    case ControlKind::kStaticText: {
      auto* label = new TemplateLabel(Text(control.text), &client);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      label->setFocusPolicy(Qt::NoFocus);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      return label;
    }
    case ControlKind::kAutoCheckBox: {
      auto* box = new QCheckBox(Text(control.text), &client);
      box->setFocusPolicy(FocusPolicyFor(control));
      return box;
    }
    case ControlKind::kComboBox: {
      auto* list = new TemplateList(&client);
      list->setEditable(false);
      AddListItems(*list, control, dialog);
      list->setFocusPolicy(FocusPolicyFor(control));
      return list;
    }
  }
  return nullptr;
}

}  // namespace

// The base class finishes the release first, so a listener that reads the slider sees its final
// position. Releases of other buttons emit nothing.
void TemplateSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit MouseReleased();
}

// Draws the text itself instead of calling QLabel, so markup and ampersands appear literally. An
// enabled label uses the active palette even when its window is inactive.
void TemplateLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(contentsRect(),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, text());
}

void TemplateGroupBox::paintEvent(QPaintEvent* event) {
  if (!frameThroughTitle_) {
    QGroupBox::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QFontMetrics metrics = fontMetrics();
  const QRect styleTitle =
      style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
  // The title on the first line of the box; the frame's top through the line's middle.
  const QRect title(styleTitle.left(), 0, metrics.horizontalAdvance(this->title()),
                    metrics.height());
  // Drawn here rather than by the style, which puts its own frame under the title.
  painter.setPen(palette().color(QPalette::Window).darker(140));
  painter.drawRoundedRect(QRectF(rect().adjusted(0, metrics.height() / 2, -1, -1)), 2, 2);
  // A gap in the line for the title.
  painter.fillRect(title.adjusted(-2, 0, 2, 0), palette().color(backgroundRole()));
  style()->drawItemText(&painter, title, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                        this->title(), QPalette::WindowText);
}

QFont DialogFont(const DialogTemplate& dialog) {
  QFont font(Text(dialog.fontName), dialog.fontPointSize);
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) != 0) {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialog.fontPointSize);
  }
  // Larger text asked for by the desktop: the dialog's font grows in proportion, and the
  // layout, in dialog units of this font, grows with it.
  const double desktop = QGuiApplication::font().pointSizeF();
  if (desktop > kStandardDesktopPointSize) {
    font.setPointSizeF(dialog.fontPointSize * desktop / kStandardDesktopPointSize);
  }
  return font;
}

// Measures all 52 letters as one string, whose width AverageCharWidth then divides, so rounding
// happens once rather than per letter.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {AverageCharWidth(alphabet), metrics.height()};
}

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialog) {
  // An application window is a normal top-level, which taskbars list; others are dialogs.
  Qt::WindowFlags flags =
      ((dialog.styles & kAppWindow) != 0 ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
  // CustomizeWindowHint turns off the default title bar hints, so each caption part appears only
  // if its style asks for it here.
  if ((dialog.styles & kCaption) != 0) flags |= Qt::WindowTitleHint;
  if ((dialog.styles & kSystemMenu) != 0)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((dialog.styles & kMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
  if ((dialog.styles & kMaximizeBox) != 0) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

std::vector<BuiltControl> BuildDialogControls(QWidget& client, const DialogTemplate& dialog,
                                              const DialogBaseUnits& units) {
  InstallTemplateAccessibles();
  // The frames first: a control that lies inside one is created inside it.
  std::vector<std::pair<const ControlTemplate*, QWidget*>> groups;
  for (const ControlTemplate& control : dialog.controls) {
    if (control.kind == ControlKind::kGroupBox) {
      groups.emplace_back(&control, CreateControl(client, control, dialog));
    }
  }
  auto groupOf =
      [&](const ControlTemplate& control) -> std::pair<const ControlTemplate*, QWidget*> {
    // Labels stay behind the frame's line, as they always were: they are only named after it.
    if (control.kind == ControlKind::kGroupBox || control.kind == ControlKind::kStaticText) {
      return {nullptr, nullptr};
    }
    for (const auto& group : groups) {
      if (Contains(group.first->rect, control.rect)) return group;
    }
    return {nullptr, nullptr};
  };

  std::vector<BuiltControl> built;
  QWidget* previousTabStop = nullptr;
  for (const ControlTemplate& control : dialog.controls) {
    const auto [groupTemplate, group] = groupOf(control);
    QWidget* widget = nullptr;
    if (control.kind == ControlKind::kGroupBox) {
      for (const auto& g : groups) {
        if (g.first == &control) widget = g.second;
      }
    } else {
      widget = CreateControl(group != nullptr ? *group : client, control, dialog);
    }
    widget->setObjectName(QString::number(control.id));
    SetAccessibleText(*widget, control);
    PixelRect rect = MapDialogRect(control.rect, units);
    // A drop-down list's template height includes the dropped list; closed it is one line.
    if (control.kind == ControlKind::kComboBox) rect.height = widget->sizeHint().height();
    if (groupTemplate != nullptr) {
      // Placed where the template puts it on the client area, as if it were not inside.
      const PixelRect frame = MapDialogRect(groupTemplate->rect, units);
      rect.x -= frame.x;
      rect.y -= frame.y;
    }
    widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    if ((control.styles & kTabStop) != 0) {
      if (previousTabStop != nullptr) QWidget::setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    }
    built.push_back({control.id, widget});
  }
  // A label names the control it stands for.
  for (size_t i = 0; i < built.size(); ++i) {
    const int labelFor = dialog.controls[i].labelFor;
    auto* label = qobject_cast<QLabel*>(built[i].widget);
    if (label == nullptr || labelFor == 0) continue;
    for (const BuiltControl& control : built) {
      if (control.id != labelFor) continue;
      label->setBuddy(control.widget);
      // A label outside the control's frame is no sibling, where Qt looks for buddies.
      if (auto* slider = qobject_cast<TemplateSlider*>(control.widget)) slider->AddLabel(label);
    }
  }
  // Frames and labels stay behind the controls they surround, and labels let the mouse through.
  for (const BuiltControl& control : built) {
    if (qobject_cast<QGroupBox*>(control.widget) != nullptr ||
        qobject_cast<QLabel*>(control.widget) != nullptr) {
      control.widget->lower();
    }
  }
  return built;
}

}  // namespace quelmora
