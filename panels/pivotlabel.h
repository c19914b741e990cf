#ifndef PIVOTLABEL_H
#define PIVOTLABEL_H

#include <QLabel>
#include <QPixmap>

class File;

// The image area of the default-pivot editor: shows the image with the pivot's cross
// and sets the pivot where it is clicked or dragged. A picture on its way is shown as a
// plain area of its judged size until it arrives.
class PivotLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PivotLabel(QWidget* parent = nullptr);

    double pivotX = 0.0;
    double pivotY = 0.0;
    double actualPivotX = 0.0;
    double actualPivotY = 0.0;
    File* file = nullptr;
    QPixmap shownPixmap;
    bool livePreview = false;

    void setup(File* newFile);
    void setSize(int width, int height);
    void setPixmap(const QPixmap& pixmap) { shownPixmap = pixmap; }
    // The size a picture is shown at in an area of width x height.
    static QSize shownSize(QSize picture, int width, int height);

    QSize sizeHint() const override { return standIn.isEmpty() ? shownPixmap.size() : standIn; }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

signals:
    void pivotPointChanged(double pivX, double pivY);
    // The file's picture arrived and is shown.
    void pictureArrived();

public slots:
    void setPivotPointX(double newX);
    void setPivotPointY(double newY);
    void revertActualPivot();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pivotFromMouse(QMouseEvent* event);
    // Shows the picture once it is there.
    void takeArrival();

    // The area the picture was last fitted to.
    QSize area;
    // The shown size of a picture on its way, drawn as a plain area; empty otherwise.
    QSize standIn;
    QMetaObject::Connection arrivals;
};

#endif
