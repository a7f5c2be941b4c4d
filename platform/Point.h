// CPoint: a point in pixels.
#pragma once

// A point in pixels, in the client area of a dialog unless said otherwise.
struct CPoint {
    int x = 0;
    int y = 0;
};
