#ifndef SVGDRAWING_H
#define SVGDRAWING_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QSvgRenderer;

// An SVG's text, already judged by SvgSource, parsed once by the SVG
// renderer and drawn by us into the image. The drawing is first walked
// without being rasterized, to judge its cost at the size asked (one with
// text, which Qt lays out at every walk, is drawn in that same walk while
// what it has priced could be drawn in one band, and is not much dearer
// than the walk): a shape is priced by the rows and pixels it covers
// within the drawing (the rasterizer splits a path into bands that fit its
// small cell pool and walks every edge that crosses a band over the edge's
// whole height, so a path of long edges costs about the square of its
// length); a straight line or its dashes, filled row by row, by the rows
// each crosses; text by its glyphs, laid out at every walk and drawn only
// where their line lies. What Qt does at every walk whatever the rows drawn
// (walk every shape, dash a pen, lay out text) is the pass. A step is about
// 25 ns of one core. The drawing is drawn in one pass, a cancel seen between
// the calls of the drawing, and between the pieces a document of much text
// is cut into (Qt lays out all the text it is given, cancelled or not); a
// shape dear enough to hold a cancel up is cut by bands of rows, each
// holding at most BandCost of such shapes and paying the pass again.
// A drawing over SvgSource::MaxDrawCost is refused, and so is one whose pass
// is over MaxPassCost (text is laid out even after a cancel) or whose dear
// shapes put over MaxBandCost in one row.
class SvgDrawing
{
public:
    // Under a tenth of a second of the shapes of a band that a cancel waits for.
    static constexpr qint64 BandCost = 3'000'000;
    // The most a band may hold of such shapes: past this, a cancel would wait too long.
    static constexpr qint64 MaxBandCost = 7'000'000;
    // The most a walk of the whole drawing may cost, paid by every band: laying out text goes
    // on after a cancel.
    static constexpr qint64 MaxPassCost = 16'000'000;

    // The cost of drawing at a size, in steps of the rasterizer, the part
    // of it that every band pays, the most a band holds of shapes a cancel
    // waits for, and the row after each band it is drawn in with what that
    // band costs.
    struct Plan
    {
        qint64 cost = 0;
        qint64 passCost = 0;
        qint64 heaviest = 0;
        QVector<int> bandEnds;
        QVector<qint64> bandCosts;

        // The dearest band's cost, or what every band pays where there are none.
        qint64 dearestBand() const;
        bool tooCostly() const;
    };

    explicit SvgDrawing(const QByteArray& text);
    ~SvgDrawing();

    bool isValid() const;
    // The size the SVG gives itself.
    QSize size() const;
    // The documents it is drawn from, one after the other: a document of much text is cut
    // between its top-level elements where that draws the same pixels, a cancel seen between.
    int pieces() const;
    Plan plan(const QSize& size) const;
    // The drawing at size; null, with the reason in why, when it would cost
    // too much; null, why left empty, when it cannot be drawn or cancelled
    // is set before it is done. bandDrawn is told the row after each band drawn.
    QImage draw(const QSize& size, QString* why, const std::atomic<bool>* cancelled = nullptr,
                const std::function<void(int)>& bandDrawn = {}) const;

private:
    // Whether the text alone makes the drawing too dear, then priced in plan.
    bool pricedByText(Plan* plan) const;
    // Draws it at size with painter, piece by piece; false where cancelled stopped it between two.
    bool render(QPainter* painter, const QSize& size, const std::atomic<bool>* cancelled = nullptr) const;

    std::vector<std::unique_ptr<QSvgRenderer>> m_renderers;
    // The characters of the SVG's text, each laid out at every walk.
    qint64 m_glyphs = 0;
};

#endif
