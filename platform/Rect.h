// CRect: a rectangle in pixels, or in dialog units before they are mapped.
#pragma once

#include "platform/Point.h"

// A rectangle in pixels (or in dialog units before MapDialogRect); right and
// bottom lie just outside it.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool PtInRect(CPoint point) const { return point.x >= left && point.x < right && point.y >= top && point.y < bottom; }
};
