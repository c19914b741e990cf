#ifndef HOVERLABEL_H
#define HOVERLABEL_H

#include <QLabel>

// A label that reports every mouse move over it, with or without a button.
class HoverLabel : public QLabel
{
    Q_OBJECT
public:
    explicit HoverLabel(QWidget* parent = nullptr);

signals:
    void hovered();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif
