#ifndef IMAGEPREVIEWBUTTON_H
#define IMAGEPREVIEWBUTTON_H

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QString>

// A push button showing an image, scaled down to fit, centred over a checker
// pattern at an adjustable opacity.
class ImagePreviewButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ImagePreviewButton(QWidget* parent = nullptr);

    // Loads the image of the file (null when it cannot be read or is over the
    // image limits; the name is then kept only for a missing file) and repaints.
    void setPixmap(const QString& fileName);
    QString fileName() const { return imageFileName; }
    // The image at full size.
    QImage image() const { return fullImage; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap preview;
    QString imageFileName;
    QImage fullImage;
    double previewOpacity = 1.0;
};

#endif
