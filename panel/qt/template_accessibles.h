// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

namespace quelmora {

// A drop-down list that assistive technology names by its accessible name. Qt's own accessible
// combo box on Unix takes the chosen item as the name and leaves the name to a label; the
// template has no label for the list, so a screen reader would announce only the item.
class TemplateList : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
};

// What assistive technology is told of the template's own controls, where Qt's accessible
// widgets fall short: TemplateList reports its accessible name as its name, the chosen item as
// its value, and opens its list with the "show menu" action; TemplateSlider reports, besides
// its value, the static texts that label it, which are not its siblings. Installs itself once;
// later calls do nothing.
void InstallTemplateAccessibles();

}  // namespace quelmora
