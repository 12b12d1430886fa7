#include "app/panel_app.h"

namespace {

quelmora::PanelApp theApp;

}  // namespace

int main() {
  theApp.InitInstance();
  return 0;
}
