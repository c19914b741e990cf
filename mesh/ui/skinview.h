#ifndef SKINVIEW_H
#define SKINVIEW_H

#include <QGraphicsView>
#include <QPixmap>

class SkinScene;

// Shows the sprite's image behind the texture-coordinate handles.
class SkinView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit SkinView(QWidget* parent = nullptr);
    ~SkinView() override;

    SkinScene* scene() const;
    // The image, and a scene rectangle with a margin of 20 around it.
    void setPixmap(const QPixmap& image);
    // A plain area of that size in place of a picture on its way, with the same margin.
    void setStandIn(QSize size);

    QPixmap pixmap;
    // The size of the plain area shown in place of the picture; empty while there is none.
    QSize standIn;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void fitScene(QSize picture);

    SkinScene* uvScene;
};

#endif
