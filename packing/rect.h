#ifndef RECT_H
#define RECT_H

namespace rbp {

// A rectangle in a bin, in pixels; x grows right and y down.
struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// True when a lies inside b (edges may touch).
bool IsContainedIn(const Rect& a, const Rect& b);

// True when the rectangle is not square and holds the size w × h turned.
bool rectSwapped(const Rect& rect, int w, int h);

}

#endif
