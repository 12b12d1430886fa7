// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/about_template.h"

#include <array>

#include "resources/resource_ids.h"

namespace quelmora {
namespace {

using enum ControlKind;

// A sentence, an empty line, then three entries: who, indented by one tab; their group,
// indented by two.
constexpr std::string_view kCredits =
    "Quelmora, una ayuda para personas con discapacidad, ha sido desarrollada por:\n"
    "\n"
    "\tEquipo de voz: detección y filtrado\n"
    "\t\tGrupo de tecnologías del habla\n"
    "\tEquipo de interfaz: panel de control\n"
    "\t\tGrupo de ayudas técnicas\n"
    "\tEquipo de pruebas: evaluación con usuarios\n"
    "\t\tAsociación de usuarios";

constexpr std::string_view kDistributionNotice = "Creada para su libre distribución, 2024-2025";

// Both texts carry kIdStatic, so FindControl with that id reaches only the credits. A line of text
// takes 8 dialog units, so the 76 units of the credits hold nine lines, one more than kCredits has
// before wrapping.
constexpr std::array<ControlTemplate, 3> kAboutControls{{
    {kIdOk, kPushButton, "Aceptar", {97, 113, 92, 14}, kDefaultPushButton | kTabStop},
    {kIdStatic, kStaticText, kCredits, {36, 14, 204, 76}, kLeftAligned | kGroup},
    {kIdStatic, kStaticText, kDistributionNotice, {34, 95, 200, 8}, kLeftAligned | kGroup},
}};

// Has no menu, no list data and no kVisible, so the template itself does not ask for the box to be
// shown. The spans point at the arrays above, which must therefore stay constants of static
// storage.
constexpr DialogTemplate kAboutDialog{
    kAboutDialogId,
    "Acerca de: Quelmora",
    {0, 0, 266, 134},
    kPopup | kCaption | kSystemMenu | kModalFrame,
    0,
    "MS Sans Serif",
    8,
    kAboutControls,
    {},
};

}  // namespace

const DialogTemplate& AboutDialogTemplate() {
  return kAboutDialog;
}

}  // namespace quelmora
