#ifndef WINDOWPLACER_H
#define WINDOWPLACER_H

#include <QObject>

// Watches the application's windows: every dialog and floating dock opens on
// the free area of its screen, clear of the main window's menu bar, at its
// designed size where that fits (fitToScreen()). It acts on the show event,
// which comes before the window system maps the window.
class WindowPlacer : public QObject
{
    Q_OBJECT
public:
    explicit WindowPlacer(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif
