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

class QSvgRenderer;

// An SVG's text, already judged by SvgSource, parsed once by the SVG
// renderer and drawn by us into the image in bands of rows. The drawing is
// first walked without being rasterized, to judge its cost at the size
// asked: the rasterizer splits a shape into bands that fit its small cell
// pool and walks every edge that crosses a band over the edge's whole
// height, so a path of long edges costs about the square of its length.
// What Qt does whatever a band's rows (dash a pen, shape text, walk every
// shape) is paid again by every band. A step is about 25 ns of one core.
// A drawing over SvgSource::MaxDrawCost is refused, and so is one with a
// band over MaxBandCost (what every band pays, or one row, costs too
// much); others are drawn in bands of about BandCost each (more where each
// band pays much of it whatever its rows), and a cancel is asked between
// bands.
class SvgDrawing
{
public:
    // Under a tenth of a second of drawing a band.
    static constexpr qint64 BandCost = 3'000'000;
    // The most a band may cost: past this, a cancel would wait too long.
    static constexpr qint64 MaxBandCost = 7'000'000;

    // The cost of drawing at a size, in steps of the rasterizer, the part
    // of it that every band pays, and the row after each band it is drawn
    // in with what that band costs.
    struct Plan
    {
        qint64 cost = 0;
        qint64 passCost = 0;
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
    Plan plan(const QSize& size) const;
    // The drawing at size; null, with the reason in why, when it would cost
    // too much; null, why left empty, when it cannot be drawn or cancelled
    // is set before a band. bandDrawn is told the row after each band drawn.
    QImage draw(const QSize& size, QString* why, const std::atomic<bool>* cancelled = nullptr,
                const std::function<void(int)>& bandDrawn = {}) const;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    // The characters of the SVG's text, each laid out at every walk.
    qint64 m_glyphs = 0;
};

#endif
