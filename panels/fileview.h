#ifndef FILEVIEW_H
#define FILEVIEW_H

#include <QHash>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QPointer>
#include <QPointF>
#include <QSet>

#include "panels/filebusywidget.h"
#include "panels/fileviewchecker.h"
#include "panels/imagelistview.h"

class File;
class JsonSpriteSheet;
class SheetReader;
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
    // A child of the window it shows over, which may delete it first.
    QPointer<FileBusyWidget> busyWidget;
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
    // Judges the listed files off the window's thread.
    FileViewChecker* fileChecker() const { return checker; }

signals:
    void spriteSheetDoubleClicked(QString fileName);
    // The busy box, about to show while the folder's rows load.
    void busyBoxMade(QWidget* box);

public slots:
    // Hides the folder's rows that are no pictures, sounds or sheets, and marks the pictures
    // the project refuses: for files judged before a slice of rows at a time between other
    // events, when their verdict comes for the others.
    void hideClutter(QString dir);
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
    // A sheet description as last read, and the picture it names.
    struct SheetRow
    {
        FileStamp stamp;
        QString image;
        bool loaded = false;
    };

    // What a drag shows of a picture still on its way, without waiting for it.
    QPixmap arrivingDragPicture(const QString& absolute, const QSize& judged) const;
    void hideClutterSlice();
    void hideClutterRow(const QModelIndex& row);
    enum SheetState { SheetHeld, SheetNotHeld, SheetReading };
    // Whether the description is a sheet the project holds; one not read yet for this stamp
    // is read on a worker, its row decided once it is read.
    SheetState sheetState(const QString& path, const FileStamp& stamp);
    void sheetRead(const QString& path, const FileStamp& stamp, const JsonSpriteSheet& sheet);
    // Keeps the sheet as read for the project and hides the row of its picture.
    void noteSheet(const QString& path, const FileStamp& stamp, const JsonSpriteSheet& sheet);
    void applyVerdicts(const QVector<FileViewChecker::Verdict>& verdicts);
    void showRow(const QModelIndex& row, bool shown);
    void showRow(const QString& path, bool shown);
    // Shows a checked file's row as its verdict says: hidden, refused or plain.
    void showChecked(const QModelIndex& row, const QString& path, FileViewChecker::State state, const QString& why);
    void forgetRows();
    void addSound(const QString& absolutePath, File* file);
    void releaseToIdle();

    FileViewChecker* checker;
    SheetReader* sheetReader;
    // The rows of listed folders still to go over, from the next one: a folder of many
    // files is gone over in slices, so the window answers meanwhile.
    struct Pass
    {
        QString folder;
        int next = 0;
        int rowsChanged = 0;
    };
    QVector<Pass> passes;
    QTimer passTimer;
    // Counts the model's insertions, removals and sorts: a pass met by one starts again.
    int rowsChanged = 0;
    // Files whose rows show until their verdict comes: paths, not rows, as a persistent
    // index a row is moved by every sort the model makes while a large folder loads.
    QSet<QString> unchecked;
    // Files whose rows a verdict hid.
    QSet<QString> hidden;
    QHash<QString, SheetRow> sheets;
    // The pictures of loaded sheets: their rows stay hidden.
    QSet<QString> sheetImages;
    // The document as long as it exists.
    QPointer<KelxData> document;
};

#endif
