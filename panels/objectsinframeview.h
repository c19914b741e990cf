#ifndef OBJECTSINFRAMEVIEW_H
#define OBJECTSINFRAMEVIEW_H

#include <QItemSelection>
#include <QListView>

class KelvaneCanvasScene;
class ObjectListDelegate;
class QStandardItemModel;

// The list of the z-order dock: the objects of the shown mainline key, front-most at the
// top. Mirrors hover and selection with the canvas; a row dragged within the list reports
// the z move through dropped().
class ObjectsInFrameView : public QListView
{
    Q_OBJECT
public:
    explicit ObjectsInFrameView(QWidget* parent = nullptr);

    QModelIndex indexByName(const QString& name) const;
    QStandardItemModel* model() const { return items; }
    ObjectListDelegate* delegate() const { return rows; }
    KelvaneCanvasScene* scene() const;
    // The drop slot (0 above the first row, rowCount below the last) for a pointer position.
    int slotAt(const QPoint& pos) const;

    int dragFromZ = 0;
    QString lastHoveredName;
    bool syncingSelection = false;
    bool reportHover = true;
    bool refilling = false;

public slots:
    void initHover(QString hoveredObject);
    void stopHover();
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void setSelectionToScene();
    void on_listView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Fills the rows from the current instance's key in force.
    void refill();

signals:
    void hovered(QString name);
    void hoverOut();
    void dropped(int fromRow, int toRow);
    void dragging(QString name, int row);
    void selectionChanged();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QStandardItemModel* items = nullptr;
    ObjectListDelegate* rows = nullptr;
};

#endif
