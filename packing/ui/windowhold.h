#ifndef WINDOWHOLD_H
#define WINDOWHOLD_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Holds the window a modeless dialog stands over from edits while the dialog is up, as a
// running job holds it: its parts (menu bar, docks floating or not, tool bars, the central
// part) disabled, the window itself left enabled, so that the window manager's close still
// reaches it. The quit keys pressed in it close it, as its menu's Quit would.
class WindowHold : public QObject
{
public:
    // Holds window (nothing for null) until released.
    explicit WindowHold(QWidget* window);
    ~WindowHold() override;
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;

    // Gives the parts held back; once.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window;
    QList<QPointer<QWidget>> parts;
};

#endif
