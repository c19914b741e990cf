#ifndef DRAGPICTURE_H
#define DRAGPICTURE_H

#include <QObject>
#include <QPixmap>
#include <QPoint>

class File;
class QAbstractScrollArea;
class QLabel;
class QMimeData;
class QTimer;

// The picture under the pointer while a row of a palette list is dragged out: a label on
// the list's viewport, held at the image's default pivot, with a 16 ms beat for the list
// to move it and to end the drag once the pointer is gone.
class DragPicture : public QObject
{
    Q_OBJECT
public:
    explicit DragPicture(QAbstractScrollArea* view);

    // The label while a drag runs; null otherwise.
    QLabel* label = nullptr;
    // The point of the picture the pointer holds.
    QPoint offset;

    // Runs a drag of data out of the list to its end. The picture is held at the file's
    // default pivot (at its corner without a file); a null picture shows none.
    void exec(QMimeData* data, const QPixmap& picture, const File* file);
    // Moves the label under the pointer and returns the pointer on the viewport.
    QPoint follow();
    // Takes the label away and stops the beat.
    void stop();
    bool isBeating() const;
    // What a drag shows of a picture still on its way: a clear picture of its judged shape,
    // side pixels at most; a square without one.
    static QPixmap standIn(const QSize& judged, int side);

signals:
    // Each beat, and once as the drag starts.
    void beat();
    // The drag is over.
    void ended();

private:
    QAbstractScrollArea* view;
    QTimer* timer;
};

#endif
