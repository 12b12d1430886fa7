// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace quelmora {

// The About box, laid out from its dialog template: the credits, the distribution notice and
// "Aceptar". It binds nothing; "Aceptar", Escape and the close box just close it.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* owner);

  // Runs the box modally, centred over `owner`; the result is of no interest.
  static void Run(QWidget& owner);
};

}  // namespace quelmora
