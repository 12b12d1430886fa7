// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/panel_template.h"

#include <array>

#include "resources/resource_ids.h"

namespace quelmora {
namespace {

using enum ControlKind;

// Describes the panel's window, controls, list items and menu as constant tables. Win32PanelView
// creates its dialog and fills the list from one, and builds the menu bar from the other, which
// also tells it which commands come from the menu. The tables refer to one another through spans,
// so each must have static storage and be defined before the table that uses it.
constexpr uint32_t kTrackbarVertical = kVertical | kTicksBothSides;
constexpr uint32_t kTrackbarHorizontal = kHorizontal | kTicksBothSides;

// The order is the tab order, so moving an entry changes keyboard navigation. Several entries
// share kIdStatic; FindControl finds only the first, the group box of the capture window.
constexpr std::array<ControlTemplate, 18> kPanelControls{{
    {kIdStart, kPushButton, "Iniciar", {17, 27, 57, 12}, kDefaultPushButton | kTabStop},
    {kIdStop, kPushButton, "Detener", {17, 43, 57, 12}, 0},
    {kIdThresholdSlider, kTrackbar, "", {111, 22, 31, 92}, kTrackbarVertical},
    {kIdLevelMeter, kProgressBar, "", {155, 24, 19, 85}, kVertical | kSmooth | kBorder},
    {kIdDurationSliderA, kTrackbar, "", {217, 30, 107, 28}, kTrackbarHorizontal},
    {kIdStatic, kGroupBox, "Duración ventana de captura", {211, 15, 124, 81}, 0},
    {kIdStatic, kStaticText, "Corta", {220, 23, 38, 9}, kLeftAligned | kGroup},
    {kIdStatic, kStaticText, "Larga", {305, 23, 19, 13}, kLeftAligned | kGroup},
    {kIdStatic, kGroupBox, "Umbral / Nivel de señal", {101, 15, 92, 102}, 0},
    {kIdAcceptUnvoiced, kAutoCheckBox, "Sordos", {211, 97, 48, 12}, 0},
    {kIdAcceptVoiced, kAutoCheckBox, "Sonoros", {211, 111, 41, 12}, 0},
    {kIdActionList, kComboBox, "", {259, 98, 75, 40}, kDropDownList | kSorted | kVerticalScrollBar},
    {kIdDurationSliderB, kTrackbar, "", {217, 49, 107, 24}, kTrackbarHorizontal},
    {kIdDurationBar, kProgressBar, "", {225, 77, 92, 14}, kHorizontal | kSmooth | kBorder},
    {kIdAllowDoubleClick, kAutoCheckBox, "Permitir doble click", {259, 113, 71, 10}, 0},
    {kIdQuit, kPushButton, "Salir", {17, 110, 57, 14}, 0},
    {kIdMinimize, kPushButton, "Minimizar", {17, 92, 57, 12}, 0},
    {kIdNoiseRemoval, kAutoCheckBox, "Eliminar ruido", {111, 120, 81, 10}, kTabStop},
}};

// Already in alphabetical order, so the indexes are the same whether or not the list sorts them.
// An item added out of order would shift the indexes that ListSelection returns.
constexpr std::array<std::string_view, 2> kActionItems{"Boton Izdo Raton", "Tecla \"ENTER\""};

constexpr std::array<ListInitialData, 1> kPanelListData{{{kIdActionList, kActionItems}}};

// Names the menu by the id that kPanelMenu carries, so the two must change together.
constexpr DialogTemplate kPanelDialog{
    kPanelDialogId,
    "Quelmora",
    {0, 0, 347, 137},
    kPopup | kVisible | kCaption | kSystemMenu | kMinimizeBox | kModalFrame | kAppWindow,
    kPanelMenuId,
    "MS Sans Serif",
    8,
    kPanelControls,
    kPanelListData,
};

// The '&' makes A the mnemonic, so Alt+A picks the command directly from the bar.
constexpr std::array<MenuCommand, 1> kPanelMenuCommands{{{kIdAboutCommand, "&Acerca de"}}};

constexpr MenuTemplate kPanelMenu{kPanelMenuId, kPanelMenuCommands};

}  // namespace

const DialogTemplate& PanelDialogTemplate() {
  return kPanelDialog;
}

const MenuTemplate& PanelMenuTemplate() {
  return kPanelMenu;
}

}  // namespace quelmora
