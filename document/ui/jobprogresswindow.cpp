#include "document/ui/jobprogresswindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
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
    if (ended)
        return;
    ended = true;
    job = nullptr;
    // Gone before the job's outcome is told; the keys go back to the window it stood over.
    const bool active = isActiveWindow();
    const bool shown = isVisible();
    hide();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        if (active)
            main->activateWindow();
    if (!shown) {
        deleteLater();
        return;
    }
    // The window manager's close and the keys the user gave while it showed come after
    // the hide when the loop was busy: they find it still, unless the window it stood over
    // has gone meanwhile.
    QTimer::singleShot(LINGER_MILLISECONDS, this, &QObject::deleteLater);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        if (main->isVisible())
            main->installEventFilter(this);
        else
            deleteLater();
    }
}

bool JobProgressWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (ended && event->type() == QEvent::Hide && parentWidget() && watched == parentWidget()->window())
        deleteLater();
    return QDialog::eventFilter(watched, event);
}

void JobProgressWindow::closeEvent(QCloseEvent* event)
{
    if (!job || !job->isRunning()) {
        // Asked of it while it showed: the program's close, though the job has just ended.
        if (ended && event->spontaneous())
            closeMainWindow();
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    // The window manager's close, or the desktop session's end: the program's close.
    if (event->spontaneous())
        closeMainWindow();
}

void JobProgressWindow::changeEvent(QEvent* event)
{
    // An activation asked for while it showed may reach it hidden: the keys belong to the
    // window it stood over.
    if (ended && event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
            if (main->isVisible())
                main->activateWindow();
        }
    }
    QDialog::changeEvent(event);
}

void JobProgressWindow::keyPressEvent(QKeyEvent* event)
{
    // Quit given while it showed, reaching it hidden: its shortcut no longer answers.
    if (ended) {
        const Qt::KeyboardModifiers held =
            event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (quitKeys().contains(QKeySequence(int(held) | event->key()))) {
            closeMainWindow();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void JobProgressWindow::closeMainWindow()
{
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        QTimer::singleShot(0, main, &QWidget::close);
    else if (job)
        job->cancel();
}
