#ifndef BOXMEASUREJOB_H
#define BOXMEASUREJOB_H

#include <QRect>
#include <QRectF>
#include <QVector>

#include "document/longjob.h"
#include "model/address.h"

// Measures animations' export boxes as a job of the window's loop: each animation
// is posed on the canvas's instance at every step of its length, a pose a slice,
// and its box is the union of the poses' item bounds with padding around it. An
// animation with no frame keeps the box before it. However the job ends, the canvas
// gets back the animation and time it showed.
class BoxMeasureJob : public LongJob
{
    Q_OBJECT
public:
    BoxMeasureJob(const QVector<AddressWrapper>& animations, int step, int padding, const QRect& before,
                  QObject* parent = nullptr);
    ~BoxMeasureJob() override;

    // Each animation's box, in order, once the job has succeeded; null for one that went.
    QVector<QRect> boxes() const { return measured; }
    // The box around united, padded, in whole pixels.
    static QRect boxAround(const QRectF& united, int padding);
    // value as a box edge: whole, within what an edge can hold; 0 when not finite.
    static int clampedEdge(double value);

signals:
    // The box of the animation being measured, as it grows.
    void grown(const QRect& box);

protected:
    void begin() override;
    bool work() override;
    void abandon() override;

private:
    // Puts the next animation on the canvas; false when none is left.
    bool nextAnimation();
    void giveBack();

    QVector<AddressWrapper> animations;
    QVector<QRect> measured;
    AddressWrapper shown;
    QRect box;
    QRectF united;
    int shownTime = 0;
    int step = 1;
    int padding = 0;
    int index = -1;
    int time = 0;
    int length = 0;
    int total = 0;
    int done = 0;
    bool posed = false;
};

#endif
