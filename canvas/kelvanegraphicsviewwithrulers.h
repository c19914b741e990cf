#ifndef KELVANEGRAPHICSVIEWWITHRULERS_H
#define KELVANEGRAPHICSVIEWWITHRULERS_H

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "ui_kelvanegraphicsviewwithrulers.h"

class QTimer;

// The canvas with a ruler above and one to its left; tracks a guide line dragged out of a
// ruler or picked up on the canvas and drops it as one undo step.
class KelvaneGraphicsViewWithRulers : public QWidget, public Ui::KelvaneGraphicsViewWithRulers
{
    Q_OBJECT
public:
    explicit KelvaneGraphicsViewWithRulers(QWidget* parent = nullptr);

    QTimer* pollTimer = nullptr;

    bool draggingGuide = false;
    bool draggedGuideVertical = false;
    int draggedGuideIndex = -1;

    // A guide line picked up on the canvas; the poll runs until the button is let go.
    void startGuideDrag(int index, bool vertical);

protected:
    // Repaints the rulers when the canvas's view moved or the pointer moved over it.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void on_timeout();
    void on_lineDragStarted(bool vertical);

private:
    void watchCanvasViewport();
    QPointer<QWidget> watchedViewport;
    QRectF rulerViewRect;
};

#endif
