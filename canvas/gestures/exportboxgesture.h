#ifndef EXPORTBOXGESTURE_H
#define EXPORTBOXGESTURE_H

#include "canvas/gestures/canvasgesture.h"

// While the export box dialog is open, a press on a corner or an edge of the box drags that
// point; the dialog follows each move and normalizes the box on the release.
class ExportBoxGesture : public CanvasGesture
{
public:
    using CanvasGesture::CanvasGesture;

    bool takes(QGraphicsSceneMouseEvent* event) const override;
    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
};

#endif
