#ifndef JOBPROGRESSWINDOW_H
#define JOBPROGRESSWINDOW_H

#include <QDialog>
#include <QPointer>

#include "document/longjob.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of a running job, over the window it was started from: its text,
// a bar and Cancel. It is not modal, so the window's own loop goes on as when idle;
// it shows once the job has run for a moment and goes when the job ends. Cancel
// and Escape cancel the job; a close asked by the window manager is the main
// window's close, which cancels every job. A close or Quit given while it showed
// may reach it once the job has ended and it is hidden: it stays for a moment,
// hidden, and takes them as the main window's close still.
class JobProgressWindow : public QDialog
{
    Q_OBJECT
public:
    JobProgressWindow(QWidget* parent, LongJob* job);

    // How long a job runs before its progress shows, in milliseconds.
    static constexpr int SHOW_DELAY_MILLISECONDS = 500;

    // How long it stays, hidden, once its job has ended, in milliseconds.
    static constexpr int LINGER_MILLISECONDS = 2000;

    // Shows it now, without waiting for the delay.
    void showNow();
    // Its job has ended: hidden, it only waits for a close given while it showed.
    bool hasEnded() const { return ended; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showProgress(int value, int maximum);
    void jobEnded();
    // Asks the main window to close; without one, cancels the job.
    void closeMainWindow();

    QPointer<LongJob> job;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancelButton = nullptr;
    bool ended = false;
};

#endif
