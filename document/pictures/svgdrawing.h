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
class SvgPictures;

// An SVG's text, already judged by SvgSource, parsed once by the SVG
// renderer and drawn by us into the image, against a deadline of the
// drawing thread's CPU time (CpuDeadline), its parse included: past it the
// drawing is stopped and refused. The drawing is drawn in one walk, a cancel
// and the deadline seen between its calls, and between the pieces a document
// of much text is cut into (Qt lays out all the text it is given at once).
// Each call is priced as it is walked, by the rows and pixels it covers
// within the drawing (the rasterizer splits a path into bands that fit its
// small cell pool and walks every edge that crosses a band over the edge's
// whole height, so a path of long edges costs about the square of its
// length; a straight line or its dashes, filled row by row, by the rows each
// crosses; text by its glyphs, laid out at every walk and drawn only where
// their line lies). A step is about 25 ns of one core. The price never
// refuses: a call dear enough to hold a cancel up, and all after it, are
// drawn in bands of rows, each holding at most BandCost of such calls and
// paying again what every walk pays whatever its rows (walk every shape,
// dash a pen, lay out text); a band whose rows hold more, cut across into
// tiles. The bands follow what the price's steps really took in the bands
// drawn before them, so that a price too high or too low cuts no more finely
// than the cancel needs. The picture's own memory is taken before the
// deadline starts. The pictures it holds (SvgPictures) are decoded within
// the deadline at each draw, and drawn where the reader draws their stand-ins.
class SvgDrawing
{
public:
    // Under a tenth of a second of the shapes of a band that a cancel waits for.
    static constexpr qint64 BandCost = 3'000'000;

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
        // What each band holds of calls a cancel waits for.
        QVector<qint64> bandHeavy;

        // The dearest band's cost, or what every band pays where there are none.
        qint64 dearestBand() const;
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
    // The drawing at size; null, with the reason in why, when it took longer
    // than its deadline; null, why left empty, when it cannot be drawn or
    // cancelled is set before it is done. bandDrawn is told the row after each
    // band drawn (the whole height where it is drawn in one walk).
    QImage draw(const QSize& size, QString* why, const std::atomic<bool>* cancelled = nullptr,
                const std::function<void(int)>& bandDrawn = {}) const;

    // What drawing it holds beside the picture, at any size: its text's layouts, outlines,
    // glyph caches and fonts, and the pictures it holds decoded.
    qint64 workBytes() const;

    // The thread's CPU time the parse took, which counts against the deadline of each draw.
    double parseSeconds() const;

private:
    // draw() on the calling thread.
    QImage drawHere(const QSize& size, QString* why, const std::atomic<bool>* cancelled,
                    const std::function<void(int)>& bandDrawn) const;
    // Draws it at size with painter, piece by piece; false where stop stopped it between two.
    bool render(QPainter* painter, const QSize& size, const std::function<bool()>& stop = {}) const;

    std::vector<std::unique_ptr<QSvgRenderer>> m_renderers;
    // The pictures it holds, which the SVG reader draws as stand-ins.
    std::unique_ptr<SvgPictures> m_pictures;
    // The characters of the SVG's text, each laid out at every walk.
    qint64 m_glyphs = 0;
    double m_parseSeconds = 0;
};

#endif
