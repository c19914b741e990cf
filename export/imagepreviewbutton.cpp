#include "export/imagepreviewbutton.h"

#include <QBrush>
#include <QPainter>

#include "document/imagelimits.h"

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
    imageFileName = fileName;
    fullImage = fileName.isEmpty() ? QImage() : ImageLimits::readImage(fileName);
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
