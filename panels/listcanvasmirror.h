#ifndef LISTCANVASMIRROR_H
#define LISTCANVASMIRROR_H

#include <QModelIndex>
#include <QObject>
#include <QString>

#include <functional>

class KelvaneCanvasScene;
class QAbstractItemView;
class QMouseEvent;

// What an object list shares with the canvas. The hover mark: the row under the pointer marks
// its object on the canvas and is reported through hovered() and hoverOut(); a hover that comes
// from elsewhere marks its row without being reported back. The selection: the canvas's is
// copied onto the rows.
class ListCanvasMirror : public QObject
{
    Q_OBJECT
public:
    // deliver hands a made-up pointer move to the list as the pointer's own would come.
    ListCanvasMirror(QAbstractItemView* view, std::function<void(QMouseEvent*)> deliver);

    // The text of the row the pointer was over last.
    QString lastHoveredName;
    // Off while a hover from elsewhere is shown.
    bool reportHover = true;
    // On while one selection is being copied onto the other.
    bool syncingSelection = false;

    // After the list handled a pointer move: marks and reports the row under a pointer that
    // holds no button.
    void pointerMoved(const QMouseEvent* event, KelvaneCanvasScene* canvas);
    // Shows the row as hovered from elsewhere; an invalid index takes the mark off silently.
    void showFromElsewhere(const QModelIndex& index);
    // Ends a hover shown from elsewhere.
    void stop();
    // Selects the rows of the canvas's selected objects and deselects the others', rowOf
    // giving the row of a name; a sole selected row becomes current.
    void selectAsCanvas(KelvaneCanvasScene* canvas, const std::function<QModelIndex(const QString&)>& rowOf);

signals:
    void hovered(QString name);
    void hoverOut();

private:
    void moveTo(QPoint pos);

    QAbstractItemView* view;
    std::function<void(QMouseEvent*)> deliver;
};

#endif
