#ifndef CHARACTERMAPTREEVIEW_H
#define CHARACTERMAPTREEVIEW_H

#include <QFileSystemModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QVector>

#include "charmaps/charactermap.h"

class File;
class KelxData;
class QStandardItem;
class QStandardItemModel;

// The project's folders and files beside their state in the map being
// edited: ignored, hidden or replaced. Hide, ignore and replace act on the
// selected rows and build editedMap; nothing in the document changes here
// but image files a replacement adds to the project.
class CharacterMapTreeView : public QTreeView
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, FolderIdRole = Qt::UserRole + 2, FileIdRole = Qt::UserRole + 3 };
    enum Kind { FolderRow = 0, FileRow = 1 };

    explicit CharacterMapTreeView(QWidget* parent = nullptr, KelxData* document = nullptr,
                                  CharacterMap* map = nullptr);
    ~CharacterMapTreeView() override;

    QStandardItemModel* model() const;
    // For a new map: every file "ignored".
    void populateWithFolders(KelxData* document);
    // For editing a copy of map (not null).
    void populateWithFolders(KelxData* document, CharacterMap* map);
    // Null for a folder row or a file that is gone.
    File* fileFromIndex(QModelIndex index) const;
    // name is project-relative: an image for the selected files or, with
    // isFolder, a directory whose namesakes replace the selected folders' files.
    void attemptToReplaceActiveImage(QString name, bool isFolder);
    // The selected files become hidden, or with ignore leave the map.
    void attemptToHideActiveImages(bool ignore);
    // 16 to 200 pixels; -1 applies the current size again.
    void setZoom(int size);
    int zoomSize() const { return zoom; }
    // The folder listing a directory replace reads first (the editor's file browser).
    void setFileModel(QFileSystemModel* model) { fileModel = model; }

    static QIcon hiddenIcon();
    static QIcon folderIcon();

    QString editedMapName;
    CharacterMap editedMap;

public slots:
    void columnResized(int column, int oldSize, int newSize);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void fill(bool withMap);
    // The cell shows the file's picture; one on its way is watched for until it arrives.
    void showPicture(QStandardItem* cell, File* file);
    // Shows the pictures of the watched cells that arrived: a picture on its way is never
    // waited for. Nothing is listened to once no cell waits.
    void showArrivedPictures();
    // The file whose picture a cell shows: the original's, or its replacement's in the map.
    File* pictured(const QModelIndex& cell);
    QStandardItem* replacementCell(const QModelIndex& index) const;
    // The entries of a project directory: the file model's loaded rows, else the disk's.
    QStringList directoryEntries(const QString& relativeDirectory) const;

    QPointer<KelxData> document;
    int zoom = 50;
    QStandardItemModel* items;
    QPointer<QFileSystemModel> fileModel;
    // The cells whose picture is on its way, and the loader's signal told of arrivals.
    QVector<QPersistentModelIndex> waiting;
    QMetaObject::Connection arrivals;
};

#endif
