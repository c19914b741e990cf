#ifndef SUBENTITYRIGHTCLICKTIMELINE_H
#define SUBENTITYRIGHTCLICKTIMELINE_H

#include <QWidget>

class SubEntityCanvasForm;

// The time bar of the sub-entity form: a dark strip with a white marker at
// the form's time ratio (or speed within its range).
class SubEntityRightClickTimeline : public QWidget
{
    Q_OBJECT
public:
    explicit SubEntityRightClickTimeline(QWidget* parent);

    SubEntityCanvasForm* form;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif
