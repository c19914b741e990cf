#ifndef FILEVIEW_H
#define FILEVIEW_H

#include <QPersistentModelIndex>
#include <QPointer>
#include <QPointF>

#include "panels/imagelistview.h"

class File;
class FileBusyWidget;
class KelvaneFileModel;
class KelxData;
class SoundPlayer;

// The project folder on disk: images with thumbnails to drag onto the canvas, sounds to
// preview and add, default pivots to edit, copy and paste.
class FileView : public ImageListView
{
    Q_OBJECT
public:
    explicit FileView(QWidget* parent = nullptr);
    ~FileView() override;

    KelxData* kelxData = nullptr;
    FileBusyWidget* busyWidget = nullptr;
    bool ready = false;
    QPointF copiedPivot;
    SoundPlayer* mediaPlayer = nullptr;

    void setKelxData(KelxData* document);
    KelvaneFileModel* model() const;
    void testSound(QString absolutePath);
    void copyPivot();
    void pastePivot();
    // The path relative to the project folder of an absolute one.
    QString relativePath(const QString& absolutePath) const;

signals:
    void spriteSheetDoubleClicked(QString fileName);

public slots:
    void hideClutter(QString dir);
    void hideClutter(QPersistentModelIndex currentFile);
    void stopDrag() override;
    void handle_busy(QModelIndex parent = QModelIndex(), int first = 0, int last = 0);
    void handle_ready(QString path = QString());

protected:
    KelxData* shownDocument() const override;
    QString rowPath(const QModelIndex& index) const override;
    bool isFolderRow(const QModelIndex& index) const override;
    QPixmap dragSource(const QModelIndex& index, File** file) const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    void addSound(const QString& absolutePath, File* file);
    void releaseToIdle();
    // The document as long as it exists.
    QPointer<KelxData> document;
};

#endif
