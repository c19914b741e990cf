#ifndef PERSISTENTTABLEVIEW_H
#define PERSISTENTTABLEVIEW_H

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class DragPicture;
class Entity;
class EntityInstance;
class File;
class KelvaneCanvasScene;
class KelxData;
class Object;
class PaletteDockWidget;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class TimelineKey;

// The current entity's objects, one row each: the name, then every image a sprite shows.
// Rows drag onto the canvas, names are renamed in place, and selected objects combine
// into another through the context menu.
class PersistentTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PersistentTableView(QWidget* parent = nullptr);

    QString dragName;
    QString hoveredName;
    KelxData* document = nullptr;
    int zoom = 20;
    PaletteDockWidget* paletteDock = nullptr;
    QString combineTarget;
    DragPicture* dragPicture = nullptr;
    QTimer* refreshTimer = nullptr;
    bool refreshPending = false;
    QPersistentModelIndex editIndex;

    QStandardItemModel* model() const;
    KelvaneCanvasScene* scene() const;
    EntityInstance* instance() const;
    Entity* entity() const;
    bool showUsedObjects() const;
    Object* object(int row, bool byRecordedName) const;
    int objectRow(Object* object) const;
    QString oldLabel(int row) const;
    QString currentLabel(int row) const;
    File* file(const QModelIndex& index) const;
    QStandardItem* labelCell(Object* object, bool used) const;
    QStandardItem* imageCell(TimelineKey* key, bool used) const;
    void setZoom(int newZoom);
    // The context menu shown last; null once it closed.
    QMenu* lastMenu() const;

signals:
    void hovered(QString hoverName);
    void hoverOut();

public slots:
    void refreshToEntityInstance(EntityInstance* inst = nullptr);
    void setSelectionToScene(QString hoveredName = QString(), bool fullColorRefresh = false);
    void combineSelectedWith();
    void onFps();
    void refreshQueue();
    void stopDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    void refreshToEntityInstanceThread(EntityInstance* inst);
    void startDrag(QMouseEvent* event);
    bool usedFlag(int row) const;
    // The rows are built again once the pictures on their way arrive.
    void picturesArrived();

    QStandardItemModel* cells;
    QPointer<QMenu> menu;
};

#endif
