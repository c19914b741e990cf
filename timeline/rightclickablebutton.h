#ifndef RIGHTCLICKABLEBUTTON_H
#define RIGHTCLICKABLEBUTTON_H

#include <QToolButton>

// A tool button that takes every button as the left one and, after a right
// press, emits rightClicked() (so pressed() comes first).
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

private:
    static QMouseEvent asLeft(QMouseEvent* event);
};

#endif
