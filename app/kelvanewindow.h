#ifndef KELVANEWINDOW_H
#define KELVANEWINDOW_H

#include <QMainWindow>

class KelxData;
class QProgressDialog;
class TimelineDockWidget;

// The main window; one for the whole run.
class KelvaneWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit KelvaneWindow(QWidget* parent = nullptr);

    static KelxData* kelx;
    static QProgressDialog* progDiag;

    TimelineDockWidget* timelineDock() const { return timelineDockWidget; }

private:
    TimelineDockWidget* timelineDockWidget = nullptr;
};

#endif
