#ifndef KELVANEGRAPHICSVIEWWITHRULERS_H
#define KELVANEGRAPHICSVIEWWITHRULERS_H

#include <QWidget>

class KelvaneGraphicsView;
class QGridLayout;
class QTimer;
class RulerWidget;

// The canvas with a ruler above and one to its left; tracks a guide line dragged out of a
// ruler or picked up on the canvas and drops it as one undo step.
class KelvaneGraphicsViewWithRulers : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaneGraphicsViewWithRulers(QWidget* parent = nullptr);

    QGridLayout* gridLayout = nullptr;
    RulerWidget* horizontalRuler = nullptr;
    RulerWidget* verticalRuler = nullptr;
    KelvaneGraphicsView* canvas = nullptr;
    QTimer* pollTimer = nullptr;

    bool draggingGuide = false;
    bool draggedGuideVertical = false;
    int draggedGuideIndex = -1;

public slots:
    void on_timeout();
    void on_lineDragStarted(bool vertical);
};

#endif
