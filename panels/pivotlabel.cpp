/*
 * Shows a file's picture with a cross at its default pivot and turns clicks and drags on it into a
 * new pivot. setup must come first: it takes the file's pivot and fits the picture, or holds a
 * grey area of its size until the loader's signal leads to takeArrival. Mouse input changes only
 * the label's pivot and emits pivotPointChanged. The setPivotPoint slots also pose the main
 * instance again, and write the pivot to the file when live preview is on.
 */
#include "panels/pivotlabel.h"

#include <QMouseEvent>
#include <QPainter>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"

namespace {

// Shows the current instance again with the files' pivots as they now are.
void reposeMainInstance()
{
    if (EntityInstance* instance = EditorContext::mainInstance())
        instance->refresh(false, false, true, false, KelvaneSettings::updateStamp(), false,
                          EntityInstance::identityInfo(), nullptr, 0.0, false, nullptr);
}

}

PivotLabel::PivotLabel(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(0, 0);
    // A layout pass gives the image area no more than its fitted size.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

void PivotLabel::setup(File* newFile)
{
    // The connection made for the previous file goes first, or its loader could still call
    // takeArrival for the new one.
    disconnect(arrivals);
    file = newFile;
    if (!file)
        return;
    pivotX = actualPivotX = file->defaultPivotX();
    pivotY = actualPivotY = file->defaultPivotY();
    KelxData* document = file->picturePending() ? file->model() : nullptr;
    if (document)
        arrivals = connect(document->pictureLoader(), &PictureLoader::picturesArrived, this, &PivotLabel::takeArrival);
    const QSize picture = file->shownSize();
    setSize(picture.width(), picture.height());
    emit pivotPointChanged(pivotX, pivotY);
    livePreview = false;
    // Live preview goes on when an item's two lookups give different files and this file is one of
    // them; the setPivotPoint slots then write to the file at once.
    EntityInstance* instance = EditorContext::mainInstance();
    for (int i = 0; instance && i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item)
            continue;
        File* keyed = item->currentFileInfo.file(false);
        File* shown = item->currentFileInfo.file(true);
        if (keyed && shown && keyed != shown && (keyed == file || shown == file)) {
            livePreview = true;
            break;
        }
    }
}

// Keeps the picture's own size if it fits, unless more than 50 pixels are spare both ways;
// otherwise scales it by the smaller ratio. 100x50 stays as it is in 120x200, but becomes 300x150
// in 300x200.
QSize PivotLabel::shownSize(QSize picture, int width, int height)
{
    const int dw = width - picture.width();
    const int dh = height - picture.height();
    if (dw >= 0 && dh >= 0 && !(dw > 50 && dh > 50))
        return picture;
    // An empty picture in a large area gets this far, and the ratios below would divide by zero.
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize(0, 0);
    const double s = qMin(double(height) / picture.height(), double(width) / picture.width());
    return QSize(qMax(0, int(picture.width() * s)), qMax(0, int(picture.height() * s)));
}

void PivotLabel::setSize(int width, int height)
{
    area = QSize(width, height);
    if (file && file->picturePending()) {
        // Not waited for: the judged shape stands in until the picture comes.
        shownPixmap = QPixmap();
        standIn = shownSize(file->size(), width, height);
        updateGeometry();
        resize(standIn);
        return;
    }
    // Emptied so that sizeHint follows shownPixmap again and paintEvent leaves out the grey area.
    standIn = QSize();
    const QPixmap original = file ? file->pixmap() : QPixmap();
    const QSize size = shownSize(original.size(), width, height);
    if (size == original.size())
        shownPixmap = original;
    else if (!size.isEmpty())
        shownPixmap = original.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    else
        shownPixmap = QPixmap();
    updateGeometry();
    resize(shownPixmap.size());
}

void PivotLabel::takeArrival()
{
    // The signal may come for other pictures, so the connection stays until this file's own is
    // there.
    if (file && file->picturePending())
        return;
    disconnect(arrivals);
    setSize(area.width(), area.height());
    update();
    emit pictureArrived();
}

void PivotLabel::setPivotPointX(double newX)
{
    pivotX = newX;
    if (livePreview && file)
        file->setDefaultPivotX(newX);
    update();
    reposeMainInstance();
}

void PivotLabel::setPivotPointY(double newY)
{
    pivotY = newY;
    if (livePreview && file)
        file->setDefaultPivotY(newY);
    update();
    reposeMainInstance();
}

// Writes back the pivot that setup read, whether or not live preview was on.
void PivotLabel::revertActualPivot()
{
    if (file) {
        file->setDefaultPivotX(actualPivotX);
        file->setDefaultPivotY(actualPivotY);
    }
    reposeMainInstance();
}

void PivotLabel::pivotFromMouse(QMouseEvent* event)
{
    // Mouse tracking also reports moves with no button down; only the left button held alone sets
    // the pivot. A press at x 30 in a width of 120 gives 0.25, and a drag past the edge gives
    // values below 0 or above 1.
    if (event->buttons() != Qt::LeftButton || width() <= 0 || height() <= 0)
        return;
    pivotX = double(event->pos().x()) / width();
    pivotY = double(event->pos().y()) / height();
    emit pivotPointChanged(pivotX, pivotY);
    update();
}

void PivotLabel::mousePressEvent(QMouseEvent* event)
{
    pivotFromMouse(event);
}

void PivotLabel::mouseMoveEvent(QMouseEvent* event)
{
    pivotFromMouse(event);
}

void PivotLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, shownPixmap);
    if (!standIn.isEmpty())
        painter.fillRect(QRect(QPoint(0, 0), standIn), QColor(128, 128, 128, 64));
    // White in difference mode inverts what lies beneath, so the cross shows on light and dark
    // pictures alike.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double px = width() * pivotX;
    const double py = height() * pivotY;
    painter.drawLine(int(px - 5), int(py), int(px + 5), int(py));
    painter.drawLine(int(px), int(py - 5), int(px), int(py + 5));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPoint(int(px), int(py));
}
