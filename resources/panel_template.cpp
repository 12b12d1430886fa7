// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/panel_template.h"

#include <array>

#include "resources/resource_ids.h"

namespace quelmora {
namespace {

using enum ControlKind;

// Layout styles shared by the sliders. kTabStop is left out and added in each entry, so that the
// table itself shows which controls the keyboard visits.
constexpr uint32_t kTrackbarVertical = kVertical | kTicksBothSides;
constexpr uint32_t kTrackbarHorizontal = kHorizontal | kTicksBothSides;

// Every control that takes input is a tab stop, in template order, so the keyboard alone
// reaches them all; the meters, frames and labels are read, not visited. The last columns are
// what assistive technology tells of each control.
constexpr std::array<ControlTemplate, 18> kPanelControls{{
    {kIdStart,
     kPushButton,
     "Iniciar",
     {17, 27, 57, 12},
     kDefaultPushButton | kTabStop,
     "Iniciar",
     "Empieza a escuchar: cada sonido aceptado hace la acción elegida"},
    {kIdStop,
     kPushButton,
     "Detener",
     {17, 43, 57, 12},
     kTabStop,
     "Detener",
     "Deja de escuchar: los sonidos ya no hacen ninguna acción"},
    {kIdThresholdSlider,
     kTrackbar,
     "",
     {111, 22, 31, 92},
     kTrackbarVertical | kTabStop,
     "Umbral",
     "Nivel que el sonido debe superar; un valor mayor baja el umbral y oye sonidos más débiles"},
    {kIdLevelMeter,
     kProgressBar,
     "",
     {155, 24, 19, 85},
     kVertical | kSmooth | kBorder,
     "Nivel de señal",
     "Nivel actual del micrófono, en la escala del umbral"},
    {kIdDurationSliderA,
     kTrackbar,
     "",
     {217, 30, 107, 28},
     kTrackbarHorizontal | kTabStop,
     "Primer límite de duración",
     "Un extremo de la duración aceptada, en centésimas de segundo; el otro es el segundo "
     "límite"},
    {kIdStatic, kGroupBox, "Duración ventana de captura", {211, 15, 124, 81}, 0},
    {kIdStatic,
     kStaticText,
     "Corta",
     {220, 23, 38, 9},
     kLeftAligned | kGroup,
     {},
     {},
     kIdDurationSliderA},
    {kIdStatic,
     kStaticText,
     "Larga",
     {305, 23, 19, 13},
     kLeftAligned | kGroup,
     {},
     {},
     kIdDurationSliderB},
    {kIdStatic, kGroupBox, "Umbral / Nivel de señal", {101, 15, 92, 102}, 0},
    {kIdAcceptUnvoiced,
     kAutoCheckBox,
     "Sordos",
     {211, 97, 48, 12},
     kTabStop,
     "Sordos",
     "Acepta los sonidos sordos, sin voz, como «s» o «ch»"},
    {kIdAcceptVoiced,
     kAutoCheckBox,
     "Sonoros",
     {211, 111, 41, 12},
     kTabStop,
     "Sonoros",
     "Acepta los sonidos sonoros, con voz, como «a» o «m»"},
    {kIdActionList,
     kComboBox,
     "",
     {259, 98, 75, 40},
     kDropDownList | kSorted | kVerticalScrollBar | kTabStop,
     "Acción",
     "Lo que hace cada sonido aceptado: un click del botón izquierdo o la tecla \"ENTER\""},
    {kIdDurationSliderB,
     kTrackbar,
     "",
     {217, 49, 107, 24},
     kTrackbarHorizontal | kTabStop,
     "Segundo límite de duración",
     "El otro extremo de la duración aceptada, en centésimas de segundo"},
    {kIdDurationBar,
     kProgressBar,
     "",
     {225, 77, 92, 14},
     kHorizontal | kSmooth | kBorder,
     "Duración",
     "Duración del sonido que se está oyendo, en centésimas de segundo"},
    {kIdAllowDoubleClick,
     kAutoCheckBox,
     "Permitir doble click",
     {259, 113, 71, 10},
     kTabStop,
     "Permitir doble click",
     "Permite una segunda acción antes de que pase un segundo"},
    {kIdQuit, kPushButton, "Salir", {17, 110, 57, 14}, kTabStop, "Salir", "Cierra Quelmora"},
    {kIdMinimize,
     kPushButton,
     "Minimizar",
     {17, 92, 57, 12},
     kTabStop,
     "Minimizar",
     "Oculta el panel en el área de notificación; Quelmora sigue escuchando"},
    {kIdNoiseRemoval,
     kAutoCheckBox,
     "Eliminar ruido",
     {111, 120, 81, 10},
     kTabStop,
     "Eliminar ruido",
     "Quita el ruido de fondo antes de medir el nivel"},
}};

// The list is created with kSorted, so its indices follow the alphabet and not this array. "Boton"
// sorts before "Tecla", so both orders agree: 0 is the mouse button and 1 is Enter. An item added
// out of alphabetical order would shift the indices that a view reports and sets.
constexpr std::array<std::string_view, 2> kActionItems{"Boton Izdo Raton", "Tecla \"ENTER\""};

// Ties the items to their list by control id. The entry holds a span, not a copy, so the items
// must have static storage, as they do here.
constexpr std::array<ListInitialData, 1> kPanelListData{{{kIdActionList, kActionItems}}};

// The controls and list data are spans over the arrays above, which therefore have to be defined
// first and live as long as the program. Position and size are in dialog units, so the size in
// pixels follows from the font named here.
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

// The '&' makes A the mnemonic, so Alt+A reaches the command. Its id, 32772, fits the 16 unsigned
// bits that WM_COMMAND has for it; read as a signed 16-bit number it would turn into -32764 and
// match nothing.
constexpr std::array<MenuCommand, 1> kPanelMenuCommands{{{kIdAboutCommand, "&Acerca de"}}};

// Carries the same kPanelMenuId that the dialog above names as its menu, which is what links the
// two; change both together.
constexpr MenuTemplate kPanelMenu{kPanelMenuId, kPanelMenuCommands};

}  // namespace

// Returns the same constant object on every call, so callers may keep the reference and the spans
// and string views inside it without copying.
const DialogTemplate& PanelDialogTemplate() {
  return kPanelDialog;
}

// Win32PanelView uses this both to build the bar and to recognise its commands, so a command added
// to the table is handled in both places.
const MenuTemplate& PanelMenuTemplate() {
  return kPanelMenu;
}

}  // namespace quelmora
