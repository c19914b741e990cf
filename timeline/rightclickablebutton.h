#ifndef RIGHTCLICKABLEBUTTON_H
#define RIGHTCLICKABLEBUTTON_H

#include <QToolButton>

// A tool button that any mouse button presses like the left one; a press of
// the right button alone also reports rightClicked().
class RightClickableButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RightClickableButton(QWidget* parent = nullptr);

signals:
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif
