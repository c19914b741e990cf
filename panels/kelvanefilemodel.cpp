/*
 * Lays two tables keyed by file path over the thumbnail model: icons fetched anew and reasons for
 * refusal. data() looks in them, icons first, before it falls back to the base class.
 * refreshIcon() and setRefusal() change the tables and emit dataChanged so that views repaint.
 */
#include "panels/kelvanefilemodel.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "panels/thumbnailcache.h"

namespace {

// A grey frame with a red circle struck through: the file is there, the project will not read it.
QIcon drawRefusedIcon()
{
    const int side = 64;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128, 160), 4));
    // Inset by half the pen's width of 4, so the frame's stroke ends at the picture's edge instead
    // of being cut.
    painter.drawRect(QRectF(2, 2, side - 4, side - 4));
    const QRectF ring(14, 14, side - 28, side - 28);
    painter.setPen(QPen(QColor(200, 30, 30), 6));
    painter.drawEllipse(ring);
    const QLineF stroke(ring.topLeft(), ring.bottomRight());
    // The square's diagonal meets the circle at about 0.146 and 0.854 of its length, so the stroke
    // ends on the ring.
    painter.drawLine(QLineF(stroke.pointAt(0.15), stroke.pointAt(0.85)));
    // The painter has to let go of the pixmap before it is made into an icon.
    painter.end();
    return ThumbnailCache::untinted(picture);
}

}

KelvaneFileModel::KelvaneFileModel(QObject* parent) : ThumbnailFileModel(parent)
{
    setReadOnly(true);
}

QVariant KelvaneFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && role == Qt::DisplayRole && !headerText.isEmpty())
        return headerText;
    return ThumbnailFileModel::headerData(section, orientation, role);
}

QVariant KelvaneFileModel::data(const QModelIndex& index, int role) const
{
    // The empty test spares building a path for each cell drawn. A refreshed icon takes precedence
    // over the refusal sign.
    if (role == Qt::DecorationRole && index.column() == 0 && !refreshedIcons.isEmpty()) {
        const auto found = refreshedIcons.constFind(filePath(index));
        if (found != refreshedIcons.constEnd())
            return found.value();
    }
    const bool marked = role == Qt::DecorationRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole
                        || role == Qt::StatusTipRole;
    if (marked && !refusals.isEmpty() && index.isValid()) {
        // Paths are compared as text, so setRefusal() needs them spelled as filePath() gives them.
        const auto found = refusals.constFind(filePath(index));
        if (found != refusals.constEnd()) {
            switch (role) {
            case Qt::DecorationRole:
                // The other columns carry no icon, while the grey text and the tips apply to the
                // whole row.
                return index.column() == 0 ? QVariant(refusedIcon) : QVariant();
            case Qt::ForegroundRole:
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            // Just the two tip roles get here, as marked has let no others in.
            default:
                return tr("Not read: %1").arg(found.value());
            }
        }
    }
    return ThumbnailFileModel::data(index, role);
}

void KelvaneFileModel::refreshIcon(const QModelIndex& index)
{
    QFileIconProvider* provider = iconProvider();
    if (!index.isValid() || !provider)
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    refreshedIcons.insert(filePath(first), provider->icon(fileInfo(first)));
    emit dataChanged(first, first, {Qt::DecorationRole});
}

void KelvaneFileModel::setRefusal(const QString& path, const QString& why)
{
    // The test does the clearing itself: remove() returns 0 when there was no mark. Either way, an
    // unchanged state emits nothing.
    if (why.isEmpty() ? !refusals.remove(path) : refusals.value(path) == why)
        return;
    if (!why.isEmpty()) {
        if (refusedIcon.isNull())
            refusedIcon = drawRefusedIcon();
        refusals.insert(path, why);
    }
    // A path without a row keeps its mark, which data() finds once the row is listed.
    const QModelIndex row = index(path);
    if (row.isValid())
        emit dataChanged(row, row.siblingAtColumn(columnCount(row.parent()) - 1));
}
