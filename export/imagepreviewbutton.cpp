#include "export/imagepreviewbutton.h"

#include <QBrush>
#include <QFileInfo>
#include <QPainter>

#include "document/pictures/imagelimits.h"

// The resources of a static library are registered by hand, outside any namespace.
static void loadCheckerPattern()
{
    Q_INIT_RESOURCE(export);
}

ImagePreviewButton::ImagePreviewButton(QWidget* parent) : QPushButton(parent)
{
    loadCheckerPattern();
}

void ImagePreviewButton::setPixmap(const QString& fileName)
{
    // Within the image limits only. The name of a file that is there but
    // refused is not kept; a missing one may come back (a drive not mounted).
    fullImage = fileName.isEmpty() ? QImage() : ImageLimits::readImage(fileName);
    imageFileName = fullImage.isNull() && QFileInfo::exists(fileName) ? QString() : fileName;
    QImage fitted = fullImage;
    if (!fitted.isNull() && (fitted.width() > width() || fitted.height() > height()))
        fitted = fitted.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview = QPixmap::fromImage(fitted);
    repaint();
}

void ImagePreviewButton::setOpacity(double opacity)
{
    previewOpacity = qBound(0.0, opacity, 1.0);
    repaint();
}

void ImagePreviewButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(QBrush(QPixmap(QStringLiteral(":/images/checkerPattern.png"))));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (preview.isNull())
        return;
    painter.setOpacity(previewOpacity);
    painter.drawPixmap(int((width() - preview.width()) * 0.5), int((height() - preview.height()) * 0.5), preview);
}
