#ifndef MAXRECTSBINPACK_H
#define MAXRECTSBINPACK_H

#include <vector>

#include "packing/rect.h"
#include "packing/rectsize.h"

namespace rbp {

// The length two intervals share; 0 when they only touch or are apart.
int CommonIntervalLength(int i1start, int i1end, int i2start, int i2end);

// Places rectangles one at a time into a bin of fixed size, keeping the free
// area as the list of all maximal free rectangles.
class MaxRectsBinPack
{
public:
    enum FreeRectChoiceHeuristic {
        BestShortSideFit = 0,
        BestLongSideFit = 1,
        BestAreaFit = 2,
        BottomLeft = 3,
        ContactPoint = 4
    };

    MaxRectsBinPack() = default;
    MaxRectsBinPack(int width, int height);

    void Init(int width, int height);

    // Where the rectangle went; turned placements come back with the sides
    // exchanged. (0, 0, 0, 0) when it fits nowhere; the bin is then unchanged.
    Rect Insert(int width, int height, FreeRectChoiceHeuristic method, bool allowRotation);
    // Places the sizes best first, removing the placed ones from rects.
    void Insert(std::vector<RectSize>& rects, std::vector<Rect>& dst, FreeRectChoiceHeuristic method,
                bool allowRotation);

    // The used fraction of the bin.
    double Occupancy() const;

    const std::vector<Rect>& usedRectangles() const { return usedRects; }
    const std::vector<Rect>& freeRectangles() const { return freeRects; }

    // The finders: the best place and its scores, lower being better (the
    // area score is 64-bit, a large bin's area does not fit an int).
    Rect FindPositionForNewNodeBestShortSideFit(int width, int height, int& bestShortSideFit,
                                                int& bestLongSideFit, bool allowRotation) const;
    Rect FindPositionForNewNodeBestLongSideFit(int width, int height, int& bestShortSideFit, int& bestLongSideFit,
                                               bool allowRotation) const;
    Rect FindPositionForNewNodeBestAreaFit(int width, int height, long long& bestAreaFit, int& bestShortSideFit,
                                           bool allowRotation) const;
    Rect FindPositionForNewNodeBottomLeft(int width, int height, int& bestY, int& bestX, bool allowRotation) const;
    Rect FindPositionForNewNodeContactPoint(int width, int height, int& bestContactScore,
                                            bool allowRotation) const;

    int ContactPointScoreNode(int x, int y, int width, int height) const;

    // Appends the pieces of freeNode around usedNode; false when they do not overlap.
    bool SplitFreeNode(Rect freeNode, const Rect& usedNode);
    // Removes every free rectangle inside another, of identical ones the
    // earlier, comparing all pairs. Insert reaches the same list comparing
    // only the new pieces.
    void PruneFreeList();

private:
    Rect ScoreRect(int width, int height, FreeRectChoiceHeuristic method, long long& score1, long long& score2,
                   bool allowRotation) const;
    void PlaceRect(const Rect& node);
    // The contact score through the edge index: only the used rectangles with an
    // edge on one of the placement's lines are looked at.
    int indexedContactScore(int x, int y, int width, int height) const;
    // Brings the edge index up to the used rectangles.
    void indexEdges() const;

    // The used rectangles by the line each edge lies on, filled on demand by the
    // contact finder: left and right sides by x, top and bottom sides by y. Each
    // line's list is a chain through usedRects: head[line], then next[rectangle],
    // -1 ending it.
    struct EdgeLines
    {
        std::vector<int> head;
        std::vector<int> next;
        void add(int line, int rectangle)
        {
            next.push_back(head[size_t(line)]);
            head[size_t(line)] = rectangle;
        }
    };
    struct EdgeIndex
    {
        EdgeLines left;
        EdgeLines right;
        EdgeLines top;
        EdgeLines bottom;
        size_t indexed = 0;
    };

    int binWidth = 0;
    int binHeight = 0;
    std::vector<Rect> usedRects;
    std::vector<Rect> freeRects;
    mutable EdgeIndex edges;
    // PlaceRect()'s note of the free rectangles beside the node, by side.
    std::vector<Rect> besideNode[4];
};

}

#endif
