// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel_app.h"

namespace {

// main returns 0 whatever InitInstance returns.
quelmora::PanelApp theApp;

}  // namespace

int main() {
  theApp.InitInstance();
  return 0;
}
