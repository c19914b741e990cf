#ifndef PALETTEVIEW_H
#define PALETTEVIEW_H

#include <QItemSelection>
#include <QSet>
#include <QTreeView>

#include "panels/thumbnailfilemodel.h"

class Entity;
class PaletteViewIconProvider;
class QStandardItemModel;

// The project's "_palettes/" folder as previews. Its selected files are the
// palettes of the entity it was opened for: files directly in the folder
// combine in click order, a sub-folder gives one choice, folders cannot be
// selected. Every click toggles a row.
class PaletteView : public QTreeView
{
    Q_OBJECT
public:
    explicit PaletteView(QWidget* parent = nullptr);
    ~PaletteView() override;

    void setZoom(int size);
    int zoomSize() const { return zoom; }
    void setRoot();
    QString relativePath(const QString& path) const;
    void refreshSelectionToCurrentEntity();
    void refreshCurrentEntityToSelection(bool currentInstanceOnly);
    // The entity the view writes to; null once it is gone.
    Entity* entity() const;
    QFileSystemModel* fileModel() const { return model; }
    // Whether "_palettes/" was there when the view was set up.
    bool hasPaletteFolder() const { return folderFound; }

public slots:
    void onSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void on_model_directoryLoaded(QString path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Saves each non-template image of the sub-folder as the template with its own colours.
    void rewriteFromTemplate(const QModelIndex& folder, QStringList* failed);

    ThumbnailFileModel* model;
    PaletteViewIconProvider* icons;
    QStandardItemModel* nothing;
    int zoom = 50;
    bool refreshingSelection = false;
    bool folderFound = false;
    int entityId = -1;
    // Rewrites already reported as failed.
    QSet<QString> reported;
};

#endif
