#ifndef DRAGGABLESPINBOX_H
#define DRAGGABLESPINBOX_H

#include <QSpinBox>

// A spin box whose value also steps by one for each move of the pointer,
// with the left button held over its text, that leaves the anchor by more
// than the threshold: up adds, down subtracts (the other way when inverted).
class DraggableSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit DraggableSpinBox(QWidget* parent = nullptr);

    void setOptions(int dragThreshold, bool invert, bool thirdFlag);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int anchorY = 0;
    int dragThreshold = 3;
    bool invert = false;
    bool thirdFlag = false;
};

#endif
