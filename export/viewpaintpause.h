#ifndef VIEWPAINTPAUSE_H
#define VIEWPAINTPAUSE_H

#include <QPointer>
#include <QVector>

class QGraphicsScene;
class QWidget;

// Keeps a scene's views, and the docks of the main windows they sit in, from painting
// while it lives, so that the poses a long job sets one after another while its progress
// runs the event loop are never shown. Windows of their own, such as the job's progress
// dialogs, paint as usual. At its end whatever it held paints once, as it stands then.
// Nested pauses leave the outer one in charge.
class ViewPaintPause
{
public:
    explicit ViewPaintPause(QGraphicsScene* scene);
    ~ViewPaintPause();
    ViewPaintPause(const ViewPaintPause&) = delete;
    ViewPaintPause& operator=(const ViewPaintPause&) = delete;

private:
    void hold(QWidget* widget);

    // In the order held; given back in the reverse order.
    QVector<QPointer<QWidget>> held;
};

#endif
