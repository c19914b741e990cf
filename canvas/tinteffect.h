#ifndef TINTEFFECT_H
#define TINTEFFECT_H

#include <QColor>
#include <QGraphicsColorizeEffect>

// Kept for the colour it carries; no item is given it.
class TintEffect : public QGraphicsColorizeEffect
{
    Q_OBJECT
public:
    explicit TintEffect(QObject* parent = nullptr) : QGraphicsColorizeEffect(parent) {}
    void setColor(QColor newColor) { color = newColor; }
    void setGlowEnabled(bool enabled) { glowEnabled = enabled; }

    QColor color;
    bool glowEnabled = false;

protected:
    void draw(QPainter* painter) override { QGraphicsColorizeEffect::draw(painter); }
};

#endif
