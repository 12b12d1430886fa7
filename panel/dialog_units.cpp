// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/dialog_units.h"

namespace quelmora {
namespace {

// a * b / c rounded half away from zero, for the non-negative values a layout uses.
int MulDiv(int a, int b, int c) {
  // Widened before multiplying, so the product of two ints cannot overflow.
  const long long product = static_cast<long long>(a) * b;
  // Half the divisor turns truncation into rounding: 7 * 6 / 4 becomes (42 + 2) / 4 = 11, for an
  // exact 10.5.
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr int kHorizontalUnitsPerBase = 4;
constexpr int kVerticalUnitsPerBase = 8;

}  // namespace

// Dividing by 26 gives twice the average, and the +1 rounds the halving: 338 gives 13, then 7, for
// an exact 6.5.
int AverageCharWidth(int widthOfAlphabet) {
  return (widthOfAlphabet / 26 + 1) / 2;
}

int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) {
  return MulDiv(units, base.baseX, kHorizontalUnitsPerBase);
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) {
  return MulDiv(units, base.baseY, kVerticalUnitsPerBase);
}

// Each value is rounded alone: with baseX 6, x 1 and width 1 give 2 and 2, while a right edge at 2
// would map to 3.
PixelRect MapDialogRect(const DialogRect& rect, const DialogBaseUnits& base) {
  return {DialogUnitsToPixelsX(rect.x, base), DialogUnitsToPixelsY(rect.y, base),
          DialogUnitsToPixelsX(rect.width, base), DialogUnitsToPixelsY(rect.height, base)};
}

}  // namespace quelmora
