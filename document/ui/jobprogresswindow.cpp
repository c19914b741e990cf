#include "document/ui/jobprogresswindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "document/ui/quitkeys.h"
#include "panels/windowplacement.h"

JobProgressWindow::JobProgressWindow(QWidget* parent, LongJob* running)
    : QDialog(parent), job(running), label(new QLabel(this)), bar(new QProgressBar(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(running ? running->title() : QString());
    label->setText(running && !running->text().isEmpty() ? running->text() : windowTitle());
    label->setMinimumWidth(320);
    label->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    cancelButton = buttons->button(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &JobProgressWindow::reject);
    // Quit from here is the program's, as from the main window.
    auto* quit = new QAction(this);
    quit->setShortcuts(quitKeys());
    addAction(quit);
    connect(quit, &QAction::triggered, this, &JobProgressWindow::closeMainWindow);
    if (!running || !running->isRunning()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    showProgress(running->value(), running->maximum());
    connect(running, &LongJob::progressed, this, &JobProgressWindow::showProgress);
    connect(running, &LongJob::textChanged, label, &QLabel::setText);
    connect(running, &LongJob::ended, this, &JobProgressWindow::jobEnded);
    connect(running, &QObject::destroyed, this, &JobProgressWindow::jobEnded);
    QTimer::singleShot(SHOW_DELAY_MILLISECONDS, this, &JobProgressWindow::showNow);
}

void JobProgressWindow::showNow()
{
    if (isVisible() || !job || !job->isRunning())
        return;
    sizeAsShown(this);
    fitToScreen(this);
    show();
}

void JobProgressWindow::showProgress(int value, int maximum)
{
    // No maximum yet: a busy bar.
    bar->setRange(0, qMax(0, maximum));
    bar->setValue(maximum > 0 ? qBound(0, value, maximum) : 0);
}

void JobProgressWindow::reject()
{
    if (job)
        job->cancel();
}

void JobProgressWindow::jobEnded()
{
    job = nullptr;
    // Gone before the job's outcome is told; the keys go back to the window it stood over.
    const bool active = isActiveWindow();
    hide();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        if (active)
            main->activateWindow();
    deleteLater();
}

void JobProgressWindow::closeEvent(QCloseEvent* event)
{
    if (!job || !job->isRunning()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    // The window manager's close, or the desktop session's end: the program's close.
    if (event->spontaneous())
        closeMainWindow();
}

void JobProgressWindow::closeMainWindow()
{
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        QTimer::singleShot(0, main, &QWidget::close);
    else if (job)
        job->cancel();
}
