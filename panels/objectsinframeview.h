#ifndef OBJECTSINFRAMEVIEW_H
#define OBJECTSINFRAMEVIEW_H

#include <QHash>
#include <QItemSelection>
#include <QListView>
#include <QVector>

class KelvaneCanvasScene;
class ListCanvasMirror;
class MainlineKey;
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
    // Shows the key's z references, front-most on top. The rows are made anew only when the
    // order, a name or an icon differs from what the list shows; else the items stay as they are.
    void showKey(MainlineKey* key);
    QStandardItemModel* model() const { return items; }
    ObjectListDelegate* delegate() const { return rows; }
    KelvaneCanvasScene* scene() const;
    // The drop slot (0 above the first row, rowCount below the last) for a pointer position.
    int slotAt(const QPoint& pos) const;

    int dragFromZ = 0;
    ListCanvasMirror* mirror = nullptr;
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
    // What one row shows: its object, its text and the picture behind its icon.
    struct ShownRow
    {
        int objectId = -1;
        QString name;
        qint64 picture = 0;
        bool operator==(const ShownRow& other) const
        {
            return objectId == other.objectId && picture == other.picture && name == other.name;
        }
    };
    static QVector<ShownRow> rowsOf(MainlineKey* key, bool* complete);
    // Any change of the model not made by showKey makes both the shown rows and the name map stale.
    void modelEdited();

    QStandardItemModel* items = nullptr;
    ObjectListDelegate* rows = nullptr;
    QVector<ShownRow> shownRows;
    bool shownRowsKnown = false;
    bool fillingRows = false;
    // Name to the first row with that text; rebuilt on the first look-up after the rows change.
    mutable QHash<QString, int> rowByName;
    mutable bool rowByNameKnown = false;
};

#endif
