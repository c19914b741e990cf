#ifndef CANCELLABLEPAINTING_H
#define CANCELLABLEPAINTING_H

#include <QPaintDevice>
#include <QVector>

#include <atomic>
#include <memory>

class CpuDeadline;
class QImage;

// An image painted through a QPainter that gives up once cancelled is set or its deadline has
// passed: every call is handed on to a painter over the image, to the very pixels it would draw
// there, until then, and dropped from then on. A drawing made of many calls (an SVG's) sees a cancel between
// two of them, however long it is. Its engine may also be driven by another engine, which hands
// it the state and the calls it takes itself; and the first calls of a drawing, drawn already by
// an earlier walk, may be dropped.
class CancellablePainting : public QPaintDevice
{
public:
    CancellablePainting(QImage* image, const std::atomic<bool>* cancelled, const CpuDeadline* deadline = nullptr);
    ~CancellablePainting() override;

    QPaintEngine* paintEngine() const override;
    // Whether a call was dropped for a cancel or the deadline.
    bool stopped() const;
    // Drops the first calls it is given.
    void skip(int calls);
    // The calls it was given.
    int calls() const;
    // Draws each stand-in of an SVG's picture (SvgPictures) as the picture at its index in pictures.
    void setPictures(const QVector<QImage>* pictures);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
    QImage* m_image;
};

#endif
