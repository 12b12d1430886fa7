// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resources/dialog_template.h"

namespace quelmora {

// The dialog font's base units in pixels: a horizontal dialog unit is baseX / 4 pixels, a
// vertical one baseY / 8.
struct DialogBaseUnits {
  int baseX;  // the font's average character width
  int baseY;  // the font's character height
};

struct PixelRect {
  int x;
  int y;
  int width;
  int height;
};

// The average character width as a dialog manager takes it: the width of the 52 letters
// "A".."Z" "a".."z" divided by 52, rounded to nearest.
int AverageCharWidth(int widthOfAlphabet);

// Dialog units to pixels, each value rounded to nearest as MulDiv does.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base);
PixelRect MapDialogRect(const DialogRect& rect, const DialogBaseUnits& base);

}  // namespace quelmora
