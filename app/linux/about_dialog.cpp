// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/about_dialog.h"

#include <QPushButton>
#include <QWindow>

#include "panel/dialog_units.h"
#include "panel/qt/frame_centring.h"
#include "panel/qt/qt_dialog_builder.h"
#include "panel/qt/qt_panel_icon.h"
#include "resources/about_template.h"
#include "resources/resource_ids.h"

namespace quelmora {

// Builds the dialog in code from a DialogTemplate: caption, flags and font first, then the
// controls, then a fixed size converted from dialog units to pixels.
AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  const DialogTemplate& dialog = AboutDialogTemplate();
  setObjectName(QString::number(dialog.id));
  setWindowTitle(
      QString::fromUtf8(dialog.caption.data(), static_cast<qsizetype>(dialog.caption.size())));
  setWindowFlags(WindowFlagsFor(dialog));
  // Must come before BaseUnitsOf: the units are measured on this font, and both the controls and
  // the box are scaled by them.
  setFont(DialogFont(dialog));
  setModal(true);
  const DialogBaseUnits units = BaseUnitsOf(font());
  for (const BuiltControl& control : BuildDialogControls(*this, dialog, units)) {
    if (control.id == kIdOk) {
      connect(qobject_cast<QPushButton*>(control.widget), &QPushButton::clicked, this,
              &QDialog::accept);
    }
  }
  const PixelRect size = MapDialogRect(dialog.rect, units);
  setFixedSize(size.width, size.height);
  // At 0,0 in its template: centred over its owner.
  new FrameCentring(*this, [owner] {
    // windowHandle() is null while the owner has no native window; the empty rectangle then stands
    // for no owner frame.
    const QWindow* handle = owner != nullptr ? owner->windowHandle() : nullptr;
    return handle != nullptr ? handle->frameGeometry() : QRect();
  });
}

void AboutDialog::Run(QWidget& owner) {
  // On the stack although it has a parent: its destructor takes it off the owner's child list.
  AboutDialog box(&owner);
  box.exec();
}

}  // namespace quelmora
