// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/qt/template_accessibles.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "panel/qt/qt_dialog_builder.h"

namespace quelmora {
namespace {

// Gives Qt's accessibility layer its own interfaces for two of the panel's widgets.
// InstallTemplateAccessibles registers one factory; when Qt needs an interface it calls that
// factory with a class name and an object, and gets back the list's or the slider's adapter, or
// null. The adapters keep no copy of any state: each answer is read from the widget when it is
// asked for, and what they do not handle goes on to QAccessibleWidget.
class TemplateListAccessible : public QAccessibleWidget {
 public:
  explicit TemplateListAccessible(TemplateList* list)
      : QAccessibleWidget(list, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    const auto* list = static_cast<const TemplateList*>(widget());
    switch (t) {
      case QAccessible::Name:
        return list->accessibleName();
      case QAccessible::Value:
        return list->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Offered only while the list is enabled; doAction checks again, since the state can change
    // between the two calls.
    if (widget()->isEnabled()) names.prepend(QAccessibleActionInterface::showMenuAction());
    return names;
  }

  void doAction(const QString& action) override {
    auto* list = static_cast<TemplateList*>(widget());
    if (action == QAccessibleActionInterface::showMenuAction()) {
      if (list->isEnabled()) list->showPopup();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// A trackbar: its value on its range, set through the value as the keyboard would move it, and
// labelled by its frame's title and by the static texts the template gives it.
class TemplateSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TemplateSliderAccessible(TemplateSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider) {}

  // The value interface is a second base with its own address inside the object, so the cast must
  // come before the pointer turns into void*.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return Slider()->value(); }
  void setCurrentValue(const QVariant& value) override {
    // setValue keeps the number within the range and emits valueChanged if it differs, so the
    // panel is notified just as for a key press.
    if (Slider()->isEnabled()) Slider()->setValue(value.toInt());
  }
  QVariant maximumValue() const override { return Slider()->maximum(); }
  QVariant minimumValue() const override { return Slider()->minimum(); }
  QVariant minimumStepSize() const override { return Slider()->singleStep(); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(Slider()->value());
    return QAccessibleWidget::text(t);
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    // match is a set of flags, so labels are added only when the caller asks for that relation.
    if ((match & QAccessible::Label) != 0) {
      for (QWidget* label : Slider()->Labels()) {
        if (QAccessibleInterface* labelInterface = QAccessible::queryAccessibleInterface(label)) {
          found.append({labelInterface, QAccessible::Label});
        }
      }
    }
    return found;
  }

 private:
  TemplateSlider* Slider() const { return static_cast<TemplateSlider*>(widget()); }
};

// Qt asks by the meta-object's class name, namespace included, and then by each base class in
// turn. Null for a plain QComboBox therefore leaves it to Qt's own interface.
QAccessibleInterface* CreateTemplateAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("quelmora::TemplateList")) {
    if (auto* list = qobject_cast<TemplateList*>(object)) return new TemplateListAccessible(list);
  } else if (className == QLatin1String("quelmora::TemplateSlider")) {
    if (auto* slider = qobject_cast<TemplateSlider*>(object)) {
      return new TemplateSliderAccessible(slider);
    }
  }
  return nullptr;
}

}  // namespace

void InstallTemplateAccessibles() {
  static const bool installed = [] {
    QAccessible::installFactory(&CreateTemplateAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace quelmora
