#ifndef BONEVIEW_H
#define BONEVIEW_H

#include <QItemSelection>
#include <QTreeView>

class BoneWidget;
class EntityInstance;
class KelvaneCanvasScene;
class KelxData;
class ListCanvasMirror;
class MainlineKey;
class ObjectListDelegate;
class QStandardItem;
class QStandardItemModel;
class QTimer;

// The tree of the hierarchy dock: the bones of the key in force with, while sprites are shown,
// the sprites, boxes and points hanging from them. Mirrors hover and selection with the canvas;
// a row dropped on a bone row of this tree is reparented to that bone in one undo step.
class BoneView : public QTreeView
{
    Q_OBJECT
public:
    explicit BoneView(QWidget* parent = nullptr);
    ~BoneView() override;

    // A rebuild opens the rows above this depth (a top-level row has depth 0) and leaves
    // the deeper ones as they are, for the user to open.
    static const int openedDepth = 256;
    // No row this deep or deeper opens, by hand or otherwise.
    static const int deepestOpenable = 2048;

    QStandardItemModel* model() const { return items; }
    ObjectListDelegate* itemDelegate() const { return rows; }
    KelvaneCanvasScene* scene() const;
    EntityInstance* entityInstance() const;
    MainlineKey* mainlineKey() const;
    void setExpandedToData(QStandardItem* item);
    void setExpandedToData();
    // How many times the rows were filled from a key; an idle tree never refills.
    int rebuildCount() const { return rebuilds; }
    // As the tree's, and a row whose name lies out of view left or right is scrolled to.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    KelxData* document = nullptr;
    ListCanvasMirror* mirror = nullptr;
    bool refreshing = false;
    BoneWidget* boneWidget = nullptr;
    QTimer* fpsTimer = nullptr;

public slots:
    void refreshToEntityInstance(bool showSprites = true);
    void onFps();
    void _on_treeView_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void initHover(QString hoveredObject);
    void stopHover();
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void setSelectionToScene();
    QStandardItem* indexByName(QString nameToFind, QStandardItem* current = nullptr) const;

signals:
    void hovered(QString name);
    void hoverOut();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool showingSprites() const;
    // Opens item and the rows below it that lie above depth.
    void openBelow(QStandardItem* item, int depth);
    // How wide the rows shown need the column to be.
    int shownWidth() const;
    // Makes the column as wide as the rows shown need, and at least as wide as the view.
    void fitColumn();
    // How wide a row needs to be right of its indentation to show its icon and name.
    int nameWidth(const QString& name) const;
    void reparent(const QString& dragged, const QString& newParent);

    QStandardItemModel* items = nullptr;
    ObjectListDelegate* rows = nullptr;
    int rebuilds = 0;
    // Fits the column to the rows once the rows shown have changed.
    QTimer* fitTimer = nullptr;
};

#endif
