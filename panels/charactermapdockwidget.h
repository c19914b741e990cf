#ifndef CHARACTERMAPDOCKWIDGET_H
#define CHARACTERMAPDOCKWIDGET_H

#include <QDockWidget>
#include <QModelIndex>
#include <QPointer>

#include "ui_charactermapdockwidget.h"

class CharMapView;
class Entity;
class EntityInstance;
class KelxData;
class PaletteDialog;
class QStandardItem;
class QStandardItemModel;

// The current entity's character maps: "Active", its stack from first to
// last applied, and "Available", its other maps. Dragging between and within
// the lists activates, deactivates and reorders; the buttons create, delete,
// merge, bake, save and load stacks and open the palette window.
class CharacterMapDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    CharacterMapDockWidget(KelxData* document, QWidget* parent = nullptr);
    ~CharacterMapDockWidget() override;

    QStandardItemModel* model() const;
    QStandardItem* active() const;
    QStandardItem* available() const;
    void setRoots();
    // The document's current entity, or null.
    Entity* entity() const;
    void on_view_doubleClicked(QModelIndex index);
    void reorderCharacterMaps(QModelIndex tl, QModelIndex br);
    void setEntityActiveToActiveView();
    // Rebuilds asked for inside a list's drop wait for its end.
    void beginDrop();
    void endDrop();

    Ui::CharacterMapDockWidget ui;

    KelxData* document;
    CharMapView* dropTargetView = nullptr;
    CharMapView* pressedView = nullptr;
    QString pressedMapName;
    QPointer<PaletteDialog> paletteDialog;

public slots:
    void refreshCharMaps(EntityInstance* instance = nullptr);
    void removeAllActive();
    void _on_activeView_indexesMoved(QModelIndex tl, QModelIndex br);
    void on_topLevelChanged(bool floating);
    void onPaletteDialogDestroyed();

    void on_newMapButton_clicked();
    void on_deleteMapButton_clicked();
    void on_mergeMapButton_clicked();
    void on_mergeActiveCancelButton_clicked();
    void on_mergeActiveOkButton_clicked();
    void on_bakeMapButton_clicked();
    void on_bakeActiveCancelButton_clicked();
    void on_bakeActiveOkButton_clicked();
    void on_activeView_doubleClicked(QModelIndex index);
    void on_availableView_doubleClicked(QModelIndex index);
    void on_saveKelm_pressed();
    void on_loadKelm_pressed();
    void on_managePaletteButton_pressed();

private:
    void resetModel();
    QStandardItem* mapItem(const QString& name) const;

    QStandardItemModel* items;
    int dropDepth = 0;
    bool refreshAfterDrop = false;
};

#endif
