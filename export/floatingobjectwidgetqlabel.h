/*
 * A QLabel that hands mouse presses straight to the base class, so it reacts to them as QLabel
 * does.
 */
#ifndef FLOATINGOBJECTWIDGETQLABEL_H
#define FLOATINGOBJECTWIDGETQLABEL_H

#include <QLabel>

// A plain label; nothing creates it.
class FloatingObjectWidgetQLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FloatingObjectWidgetQLabel(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { QLabel::mousePressEvent(event); }
};

#endif
