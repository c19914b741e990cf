#ifndef FILEVIEW_H
#define FILEVIEW_H

#include <QPersistentModelIndex>
#include <QPointer>
#include <QPointF>
#include <QTreeView>

class File;
class FileBusyWidget;
class FileViewEditor;
class ImageReplacementTarget;
class KelvaneFileModel;
class KelxData;
class QLabel;
class QMenu;
class QTimer;
class SoundPlayer;

// The project folder on disk: images with thumbnails to drag onto the canvas, sounds to
// preview and add, default pivots to edit, copy and paste.
class FileView : public QTreeView
{
    Q_OBJECT
public:
    explicit FileView(QWidget* parent = nullptr);
    ~FileView() override;

    // The character-map editor the view serves in; null in the palette.
    ImageReplacementTarget* createCharacterMapDialog = nullptr;
    QString lastFilePath;
    // The canvas sprite the last menu offered to change, by its scene-wide id; 0 for none.
    unsigned int readySprite = 0;
    KelxData* kelxData = nullptr;
    FileViewEditor* fileViewEditor = nullptr;
    FileBusyWidget* busyWidget = nullptr;
    bool ready = false;
    QPointF copiedPivot;
    QLabel* dragLabel = nullptr;
    QTimer* fpsTimer = nullptr;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    SoundPlayer* mediaPlayer = nullptr;
    // The main window; null in the character-map editor.
    QWidget* window = nullptr;
    int zoom = 50;

    void setKelxData(KelxData* document);
    KelvaneFileModel* model() const;
    void setZoom(int newZoom);
    void testSound(QString absolutePath);
    void copyPivot();
    void pastePivot();
    // The path relative to the project folder of an absolute one.
    QString relativePath(const QString& absolutePath) const;
    // Whether a dragged image becomes a sprite: the palette's "Drag new items as" reads "sprites".
    bool dropsAsSprite() const;
    // The context menu shown last; null once it closed.
    QMenu* lastMenu() const;

signals:
    void spriteSheetDoubleClicked(QString fileName);
    void zoomChanged(int zoom);

public slots:
    void setZoomNoSignal(int newZoom);
    void hideClutter(QString dir);
    void hideClutter(QPersistentModelIndex currentFile);
    void onFps();
    void stopDrag();
    void handle_busy(QModelIndex parent = QModelIndex(), int first = 0, int last = 0);
    void handle_ready(QString path = QString());
    void replaceReadySprite();
    void openImportImagesDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;

private:
    void addSound(const QString& absolutePath, File* file);
    void showFileMenu(const QModelIndex& index, QPoint globalPos);
    void releaseToIdle();
    QPointer<QMenu> menu;
    // The document as long as it exists.
    QPointer<KelxData> document;
};

#endif
