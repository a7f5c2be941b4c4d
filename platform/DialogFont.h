// DialogFont: the dialog font and its base units, by which dialog units become pixels.
#pragma once

#include <string_view>

#include <QFont>
#include <QRect>

// Pixels of 4 horizontal and 8 vertical dialog units: the average character
// width and the character height of the dialog's font.
struct BaseUnits {
    int cx = 0;
    int cy = 0;
    bool operator==(const BaseUnits&) const = default;
};

namespace platform {

// The dialog font for a template's face and point size. "宋体" (SimSun) is
// not a Linux font: a Song-style CJK face stands in, the one whose metrics lay
// the template out as it is meant (6 x 12 pixels at 9 points).
QFont dialogFont(std::string_view face, int pointSize);

// The base units of a font: the width of the 52 Latin letters averaged and
// rounded, and the font's height.
BaseUnits baseUnitsOf(const QFont& font);

// a * b / c, rounded half away from zero; c > 0.
int mulDiv(int a, int b, int c);

// Pixels of a rectangle given in dialog units; each of position and size is
// converted on its own, as the template's controls are placed.
QRect mapDialogRect(int x, int y, int cx, int cy, BaseUnits units);

} // namespace platform
