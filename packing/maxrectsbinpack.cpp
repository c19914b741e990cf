#include "packing/maxrectsbinpack.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>

namespace rbp {

namespace {

// Inline copies of the exported helpers: the library's own calls skip the PLT.
inline bool contained(const Rect& a, const Rect& b)
{
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

inline int sharedLength(int i1start, int i1end, int i2start, int i2end)
{
    if (i1end < i2start || i2end < i1start)
        return 0;
    return std::min(i1end, i2end) - std::max(i1start, i2start);
}

// The contact score of x, y, width × height: the edge length it shares with
// the bin's sides and the used rectangles.
int contactScore(int binWidth, int binHeight, const std::vector<Rect>& usedRects, int x, int y, int width,
                 int height)
{
    int score = 0;
    if (x == 0 || x + width == binWidth)
        score += height;
    if (y == 0 || y + height == binHeight)
        score += width;
    for (const Rect& used : usedRects) {
        if (used.x == x + width || used.x + used.width == x)
            score += sharedLength(used.y, used.y + used.height, y, y + height);
        if (used.y == y + height || used.y + used.height == y)
            score += sharedLength(used.x, used.x + used.width, x, x + width);
    }
    return score;
}

inline bool sameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Appends the pieces of freeNode that usedNode leaves; false when they do not overlap.
inline bool splitInto(std::vector<Rect>& freeRects, Rect freeNode, const Rect& usedNode)
{
    if (usedNode.x >= freeNode.x + freeNode.width || usedNode.x + usedNode.width <= freeNode.x
        || usedNode.y >= freeNode.y + freeNode.height || usedNode.y + usedNode.height <= freeNode.y)
        return false;

    if (usedNode.y > freeNode.y)
        freeRects.push_back(Rect{freeNode.x, freeNode.y, freeNode.width, usedNode.y - freeNode.y});
    if (usedNode.y + usedNode.height < freeNode.y + freeNode.height)
        freeRects.push_back(Rect{freeNode.x, usedNode.y + usedNode.height, freeNode.width,
                                 freeNode.y + freeNode.height - (usedNode.y + usedNode.height)});
    if (usedNode.x > freeNode.x)
        freeRects.push_back(Rect{freeNode.x, freeNode.y, usedNode.x - freeNode.x, freeNode.height});
    if (usedNode.x + usedNode.width < freeNode.x + freeNode.width)
        freeRects.push_back(Rect{usedNode.x + usedNode.width, freeNode.y,
                                 freeNode.x + freeNode.width - (usedNode.x + usedNode.width), freeNode.height});
    return true;
}

// Whether piece lies inside one of the first count rectangles of rects. Blocks of
// eight are compared without a branch, which the compiler can do side by side.
inline bool insideAny(const Rect& piece, const Rect* rects, size_t count)
{
    const int right = piece.x + piece.width;
    const int bottom = piece.y + piece.height;
    size_t o = 0;
    for (; o + 8 <= count; o += 8) {
        int any = 0;
        for (size_t k = 0; k < 8; ++k) {
            const Rect& other = rects[o + k];
            any |= int(other.x <= piece.x) & int(other.y <= piece.y) & int(other.x + other.width >= right)
                   & int(other.y + other.height >= bottom);
        }
        if (any)
            return true;
    }
    for (; o < count; ++o) {
        if (contained(piece, rects[o]))
            return true;
    }
    return false;
}

// A piece cut by a node of positive size lies on one side of it, the side its edge
// on the node's line faces: 0 above, 1 below, 2 left, 3 right; -1 for a node without
// area. Its span along the line overlaps the node's, so a free rectangle the node
// missed that holds it has its edge on the same line, facing the node, and overlaps
// the node's span too (sideFacing() sorts them so).
inline int sideOfNode(const Rect& piece, const Rect& node)
{
    if (node.width <= 0 || node.height <= 0)
        return -1;
    if (piece.y + piece.height == node.y)
        return 0;
    if (piece.y == node.y + node.height)
        return 1;
    if (piece.x + piece.width == node.x)
        return 2;
    if (piece.x == node.x + node.width)
        return 3;
    return -1;
}

// The side of node a free rectangle it missed lies on with its edge on the node's
// line and its span overlapping the node's; -1 for none.
inline int sideFacing(const Rect& free, const Rect& node)
{
    const bool acrossX = free.x < node.x + node.width && free.x + free.width > node.x;
    const bool acrossY = free.y < node.y + node.height && free.y + free.height > node.y;
    if (acrossX && free.y + free.height == node.y)
        return 0;
    if (acrossX && free.y == node.y + node.height)
        return 1;
    if (acrossY && free.x + free.width == node.x)
        return 2;
    if (acrossY && free.x == node.x + node.width)
        return 3;
    return -1;
}

// The pairwise pruning when only the rectangles from firstNew on are new.
// The ones before are pieces of no one and lie inside no other (they were
// pruned), and a new piece lies inside the rectangle it was cut from, so none
// of them can lie inside a new piece: only new pieces go. Pairwise pruning
// keeps exactly the rectangles inside no other, and of identical ones the
// last; the same rule applied to the new pieces keeps the same ones in the
// same order.
void pruneNewPieces(std::vector<Rect>& freeRects, size_t firstNew, const Rect& node,
                    const std::vector<Rect> (&besideNode)[4])
{
    const size_t count = freeRects.size();
    size_t kept = firstNew;
    for (size_t k = firstNew; k < count; ++k) {
        const Rect piece = freeRects[k];
        const int side = sideOfNode(piece, node);
        bool inside = side < 0 ? insideAny(piece, freeRects.data(), firstNew)
                               : insideAny(piece, besideNode[side].data(), besideNode[side].size());
        for (size_t m = firstNew; m < count && !inside; ++m) {
            // An identical piece only removes the earlier of the two.
            inside = m != k && contained(piece, freeRects[m]) && (m > k || !sameRect(piece, freeRects[m]));
        }
        if (!inside)
            freeRects[kept++] = piece;
    }
    freeRects.resize(kept);
}

}

bool IsContainedIn(const Rect& a, const Rect& b)
{
    return contained(a, b);
}

bool rectSwapped(const Rect& rect, int w, int h)
{
    return rect.width != rect.height && rect.width == h && rect.height == w;
}

int CommonIntervalLength(int i1start, int i1end, int i2start, int i2end)
{
    return sharedLength(i1start, i1end, i2start, i2end);
}

MaxRectsBinPack::MaxRectsBinPack(int width, int height)
{
    Init(width, height);
}

void MaxRectsBinPack::Init(int width, int height)
{
    binWidth = width;
    binHeight = height;
    usedRects.clear();
    freeRects.clear();
    edges = EdgeIndex();
    Rect whole;
    whole.width = width;
    whole.height = height;
    freeRects.push_back(whole);
}

Rect MaxRectsBinPack::Insert(int width, int height, FreeRectChoiceHeuristic method, bool allowRotation)
{
    long long score1 = 0;
    long long score2 = 0;
    const Rect newNode = ScoreRect(width, height, method, score1, score2, allowRotation);
    if (newNode.height != 0)
        PlaceRect(newNode);
    return newNode;
}

void MaxRectsBinPack::PlaceRect(const Rect& node)
{
    // Split in place: the rectangles the node misses move down over the split
    // ones, whose pieces are appended behind and then moved down after them,
    // the order a split-and-erase walk leaves. The rectangles the node misses
    // that could hold a piece are noted by side as they go by.
    for (std::vector<Rect>& side : besideNode)
        side.clear();
    const size_t count = freeRects.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const Rect free = freeRects[i];
        if (!splitInto(freeRects, free, node)) {
            freeRects[kept++] = free;
            const int side = sideFacing(free, node);
            if (side >= 0)
                besideNode[side].push_back(free);
        }
    }
    freeRects.erase(freeRects.begin() + kept, freeRects.begin() + count);
    pruneNewPieces(freeRects, kept, node, besideNode);
    usedRects.push_back(node);
}

void MaxRectsBinPack::Insert(std::vector<RectSize>& rects, std::vector<Rect>& dst, FreeRectChoiceHeuristic method,
                             bool allowRotation)
{
    dst.clear();
    while (!rects.empty()) {
        long long bestScore1 = LLONG_MAX;
        long long bestScore2 = LLONG_MAX;
        int bestIndex = -1;
        Rect bestNode;
        for (size_t i = 0; i < rects.size(); ++i) {
            long long score1 = 0;
            long long score2 = 0;
            const Rect node = ScoreRect(rects[i].width, rects[i].height, method, score1, score2, allowRotation);
            if (score1 < bestScore1 || (score1 == bestScore1 && score2 < bestScore2)) {
                bestScore1 = score1;
                bestScore2 = score2;
                bestNode = node;
                bestIndex = int(i);
            }
        }
        if (bestIndex == -1)
            return;
        PlaceRect(bestNode);
        rects.erase(rects.begin() + bestIndex);
    }
}

Rect MaxRectsBinPack::ScoreRect(int width, int height, FreeRectChoiceHeuristic method, long long& score1,
                                long long& score2, bool allowRotation) const
{
    // What the finder leaves: its scores, the lower the better.
    int first = INT_MAX;
    int second = INT_MAX;
    long long area = LLONG_MAX;
    Rect newNode;
    switch (method) {
    case BestShortSideFit:
        newNode = FindPositionForNewNodeBestShortSideFit(width, height, first, second, allowRotation);
        break;
    case BottomLeft:
        newNode = FindPositionForNewNodeBottomLeft(width, height, first, second, allowRotation);
        break;
    case ContactPoint:
        // The contact score is the higher the better.
        newNode = FindPositionForNewNodeContactPoint(width, height, first, allowRotation);
        break;
    case BestLongSideFit:
        newNode = FindPositionForNewNodeBestLongSideFit(width, height, second, first, allowRotation);
        break;
    case BestAreaFit:
        newNode = FindPositionForNewNodeBestAreaFit(width, height, area, second, allowRotation);
        break;
    }
    const bool placed = newNode.height != 0;
    if (!placed)
        score1 = LLONG_MAX;
    else if (method == BestAreaFit)
        score1 = area;
    else
        score1 = method == ContactPoint ? -first : first;
    score2 = placed && method != ContactPoint ? second : LLONG_MAX;
    return newNode;
}

double MaxRectsBinPack::Occupancy() const
{
    long long usedSurfaceArea = 0;
    for (const Rect& used : usedRects)
        usedSurfaceArea += (long long)used.width * used.height;
    const double binArea = double(binWidth) * double(binHeight);
    return binArea > 0 ? double(usedSurfaceArea) / binArea : 0.0;
}

namespace {

// Hands consider(free, w, h) every free rectangle that takes the rectangle upright,
// then, when allowed, turned: each free rectangle in turn, upright first.
template <typename Consider>
void forEachPlacement(const std::vector<Rect>& freeRects, int width, int height, bool allowRotation,
                      Consider consider)
{
    for (const Rect& free : freeRects) {
        if (free.width >= width && free.height >= height)
            consider(free, width, height);
        if (allowRotation && free.width >= height && free.height >= width)
            consider(free, height, width);
    }
}

// The shorter and the longer leftover side of w x h placed in free.
std::pair<int, int> sideFit(const Rect& free, int w, int h)
{
    const int leftoverHoriz = std::abs(free.width - w);
    const int leftoverVert = std::abs(free.height - h);
    return std::make_pair(std::min(leftoverHoriz, leftoverVert), std::max(leftoverHoriz, leftoverVert));
}

// The placement with the lowest (first, second) score that score(free, w, h) gives, the
// earliest of equal ones; the lowest score is left in first and second.
template <typename First, typename Score>
Rect lowestPlacement(const std::vector<Rect>& freeRects, int width, int height, bool allowRotation, First& first,
                     int& second, Score score)
{
    Rect bestNode;
    first = std::numeric_limits<First>::max();
    second = INT_MAX;
    forEachPlacement(freeRects, width, height, allowRotation, [&](const Rect& free, int w, int h) {
        const std::pair<First, int> placed = score(free, w, h);
        if (placed < std::make_pair(first, second)) {
            bestNode = Rect{free.x, free.y, w, h};
            first = placed.first;
            second = placed.second;
        }
    });
    return bestNode;
}

}

Rect MaxRectsBinPack::FindPositionForNewNodeBottomLeft(int width, int height, int& bestY, int& bestX,
                                                       bool allowRotation) const
{
    return lowestPlacement(freeRects, width, height, allowRotation, bestY, bestX,
                           [](const Rect& free, int, int h) { return std::make_pair(free.y + h, free.x); });
}

Rect MaxRectsBinPack::FindPositionForNewNodeBestShortSideFit(int width, int height, int& bestShortSideFit,
                                                             int& bestLongSideFit, bool allowRotation) const
{
    return lowestPlacement(freeRects, width, height, allowRotation, bestShortSideFit, bestLongSideFit, sideFit);
}

Rect MaxRectsBinPack::FindPositionForNewNodeBestLongSideFit(int width, int height, int& bestShortSideFit,
                                                            int& bestLongSideFit, bool allowRotation) const
{
    return lowestPlacement(freeRects, width, height, allowRotation, bestLongSideFit, bestShortSideFit,
                           [](const Rect& free, int w, int h) {
                               const std::pair<int, int> fit = sideFit(free, w, h);
                               return std::make_pair(fit.second, fit.first);
                           });
}

Rect MaxRectsBinPack::FindPositionForNewNodeBestAreaFit(int width, int height, long long& bestAreaFit,
                                                        int& bestShortSideFit, bool allowRotation) const
{
    const long long area = (long long)width * height;
    return lowestPlacement(freeRects, width, height, allowRotation, bestAreaFit, bestShortSideFit,
                           [area](const Rect& free, int w, int h) {
                               return std::make_pair((long long)free.width * free.height - area,
                                                     sideFit(free, w, h).first);
                           });
}

int MaxRectsBinPack::ContactPointScoreNode(int x, int y, int width, int height) const
{
    return contactScore(binWidth, binHeight, usedRects, x, y, width, height);
}

void MaxRectsBinPack::indexEdges() const
{
    if (edges.left.head.empty()) {
        edges.left.head.assign(size_t(std::max(0, binWidth)) + 1, -1);
        edges.right.head.assign(size_t(std::max(0, binWidth)) + 1, -1);
        edges.top.head.assign(size_t(std::max(0, binHeight)) + 1, -1);
        edges.bottom.head.assign(size_t(std::max(0, binHeight)) + 1, -1);
    }
    for (; edges.indexed < usedRects.size(); ++edges.indexed) {
        const Rect& used = usedRects[edges.indexed];
        const int index = int(edges.indexed);
        edges.left.add(used.x, index);
        edges.right.add(used.x + used.width, index);
        edges.top.add(used.y, index);
        edges.bottom.add(used.y + used.height, index);
    }
}

int MaxRectsBinPack::indexedContactScore(int x, int y, int width, int height) const
{
    // The sum contactScore() makes, term by term: a used rectangle counts once on
    // each axis, whichever of its two edges touches.
    int score = 0;
    if (x == 0 || x + width == binWidth)
        score += height;
    if (y == 0 || y + height == binHeight)
        score += width;
    const auto first = [](const EdgeLines& lines, int line) {
        return line >= 0 && size_t(line) < lines.head.size() ? lines.head[size_t(line)] : -1;
    };
    for (int i = first(edges.left, x + width); i >= 0; i = edges.left.next[size_t(i)]) {
        const Rect& used = usedRects[size_t(i)];
        score += sharedLength(used.y, used.y + used.height, y, y + height);
    }
    for (int i = first(edges.right, x); i >= 0; i = edges.right.next[size_t(i)]) {
        const Rect& used = usedRects[size_t(i)];
        if (used.x != x + width)
            score += sharedLength(used.y, used.y + used.height, y, y + height);
    }
    for (int i = first(edges.top, y + height); i >= 0; i = edges.top.next[size_t(i)]) {
        const Rect& used = usedRects[size_t(i)];
        score += sharedLength(used.x, used.x + used.width, x, x + width);
    }
    for (int i = first(edges.bottom, y); i >= 0; i = edges.bottom.next[size_t(i)]) {
        const Rect& used = usedRects[size_t(i)];
        if (used.y != y + height)
            score += sharedLength(used.x, used.x + used.width, x, x + width);
    }
    return score;
}

Rect MaxRectsBinPack::FindPositionForNewNodeContactPoint(int width, int height, int& bestContactScore,
                                                         bool allowRotation) const
{
    indexEdges();
    Rect bestNode;
    bestContactScore = -1;
    forEachPlacement(freeRects, width, height, allowRotation, [&](const Rect& free, int w, int h) {
        const int score = indexedContactScore(free.x, free.y, w, h);
        if (score > bestContactScore) {
            bestNode = Rect{free.x, free.y, w, h};
            bestContactScore = score;
        }
    });
    return bestNode;
}

bool MaxRectsBinPack::SplitFreeNode(Rect freeNode, const Rect& usedNode)
{
    return splitInto(freeRects, freeNode, usedNode);
}

void MaxRectsBinPack::PruneFreeList()
{
    for (size_t i = 0; i < freeRects.size(); ++i) {
        for (size_t j = i + 1; j < freeRects.size(); ++j) {
            if (contained(freeRects[i], freeRects[j])) {
                freeRects.erase(freeRects.begin() + i);
                --i;
                break;
            }
            if (contained(freeRects[j], freeRects[i])) {
                freeRects.erase(freeRects.begin() + j);
                --j;
            }
        }
    }
}

}
