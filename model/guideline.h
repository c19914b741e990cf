#ifndef GUIDELINE_H
#define GUIDELINE_H

// A ruler guide of an animation: a vertical line at canvas x = position, or
// a horizontal one at canvas y = position.
class GuideLine
{
public:
    GuideLine() = default;
    GuideLine(int position, bool vertical) : pos(position), isVertical(vertical) {}

    int position() const { return pos; }
    void setPosition(int position) { pos = position; }
    bool vertical() const { return isVertical; }
    void setVertical(bool vertical) { isVertical = vertical; }

    bool operator==(const GuideLine& other) const { return pos == other.pos && isVertical == other.isVertical; }
    bool operator!=(const GuideLine& other) const { return !(*this == other); }

private:
    int pos = 0;
    bool isVertical = false;
};

#endif
