#ifndef SPRITESHEETLISTVIEW_H
#define SPRITESHEETLISTVIEW_H

#include <QIcon>

#include "panels/imagelistview.h"

class KelxData;
class QStandardItem;
class QStandardItemModel;

// The frames of one loaded sprite sheet, used like loose image files: dragged onto the
// canvas, given a default pivot, put on the selected sprite or imported as one sprite.
class SpriteSheetListView : public ImageListView
{
    Q_OBJECT
public:
    explicit SpriteSheetListView(QWidget* parent = nullptr);

    QString spriteSheetFileName;
    QIcon folderIcon;

    QStandardItemModel* model() const;
    KelxData* kelxData() const;
    bool isDirectory(const QModelIndex& index) const;
    // Whether the row is the ".." row, which stands for no frame.
    bool isParentRow(const QModelIndex& index) const;
    QString filePathFromIndex(const QModelIndex& index) const;
    QStandardItem* directory(const QString& path, bool create);

signals:
    void backToParentDirectoryDoubleClicked();

public slots:
    void setSpriteSheet(QString newSpriteSheetFileName);
    void on_doubleClicked(QModelIndex index);

protected:
    KelxData* shownDocument() const override;
    QString rowPath(const QModelIndex& index) const override;
    bool isFolderRow(const QModelIndex& index) const override;
    QPixmap dragSource(const QModelIndex& index, File** file) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QStandardItemModel* frames;
};

#endif
