/*
 * Shows a run in progress and turns its end into a log window and a status message. The
 * constructor ties the process's end, or its failure to start, to runFinished and a timer to tick,
 * which touches the status bar alone. runFinished reads both streams, judges the run, reports it
 * and then schedules the form's deletion.
 */
#include "packing/ui/texturepackerbusyform.h"

#include <QDesktopServices>
#include <QMovie>
#include <QTimer>
#include <QUrl>

#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"
#include "packing/ui/texturepackererrordialog.h"
#include "panels/clickablelabel.h"

// Outside any namespace, as the resource's initialiser must be.
static void loadPackingPictures()
{
    Q_INIT_RESOURCE(packing);
}

namespace {

// The text up to its first zero byte, as UTF-8.
QString logText(const QByteArray& bytes)
{
    // Without a zero byte the whole array is decoded; "ok" followed by a zero and more bytes gives
    // "ok", and a leading zero gives an empty text.
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

}

TexturePackerBusyForm::TexturePackerBusyForm(QWidget* parent, QProcess* running, LogType logType, bool open,
                                             QString outputFolder)
    : QDialog(parent), logMode(logType), folder(outputFolder), openFolder(open), process(running)
{
    loadPackingPictures();
    ui.setupUi(this);
    QMovie* movie = new QMovie(QStringLiteral(":/images/busycircle.gif"), QByteArray(), ui.busyLabel);
    ui.busyLabel->setMovie(movie);
    movie->start();
    // On this path nothing is connected and timer stays null. Deletion waits for the event loop,
    // so the caller still gets a live pointer back.
    if (!process) {
        deleteLater();
        return;
    }
    process->setParent(this);
    // The slot takes no arguments: runFinished asks the process itself for exit code and status,
    // so the failed start below can share it.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &TexturePackerBusyForm::runFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash or a failed write is followed by finished(); a failed start is not.
        if (error == QProcess::FailedToStart)
            runFinished();
    });
    // Closing hides the form; nothing here sets WA_DeleteOnClose, so the process and the timer go
    // on and the end is still reported.
    connect(ui.busyLabel, &ClickableLabel::clicked, this, &QWidget::close);
    connect(ui.label, &ClickableLabel::clicked, this, &QWidget::close);
    timer = new QTimer(this);
    timer->setInterval(400);
    connect(timer, &QTimer::timeout, this, &TexturePackerBusyForm::tick);
    timer->start();
}

TexturePackerBusyForm::~TexturePackerBusyForm()
{
    // A process still running is stopped with the form; its end reports nothing.
    if (process)
        process->disconnect(this);
}

QString TexturePackerBusyForm::progressText(int dots)
{
    return QStringLiteral("TexturePacker packing textures") + QString(dots, QLatin1Char('.'));
}

void TexturePackerBusyForm::tick()
{
    EditorFeedback::current().showStatusMessage(progressText(dotCount), 400);
    // The count runs from 0 to 5 and wraps, so six texts make one cycle of 6 x 400 ms = 2.4 s.
    dotCount = dotCount >= 5 ? 0 : dotCount + 1;
}

void TexturePackerBusyForm::runFinished()
{
    // The end is handled once, whichever signal brings it first.
    if (ended || !process)
        return;
    ended = true;
    if (timer)
        timer->stop();
    const QString standardText = logText(process->readAllStandardOutput());
    const QString errorText = logText(process->readAllStandardError());
    const bool started = process->error() != QProcess::FailedToStart;
    // Any text on standard error counts as failure, so exit code 0 with one warning line is still
    // reported as "with errors".
    const bool succeeded = started && process->state() == QProcess::NotRunning
                           && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0
                           && errorText.isEmpty();
    if (openFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    QString shownErrors = errorText;
    // A silent failure gets a text of its own, so that LogOnErrors has something to show: exit
    // code 3 with no error output gives "TexturePacker ended with exit code 3." The failed start
    // is tested first, as a process that never ran has no exit to describe.
    if (!succeeded && shownErrors.isEmpty())
        shownErrors = !started ? QStringLiteral("TexturePacker could not be started: %1").arg(process->errorString())
                      : process->exitStatus() == QProcess::CrashExit
                          ? QStringLiteral("TexturePacker crashed.")
                          : QStringLiteral("TexturePacker ended with exit code %1.").arg(process->exitCode());
    // LogNever matches neither half. LogAlways still shows nothing after a silent success, when
    // both texts are empty.
    const bool showLog = (logMode == LogAlways && (!standardText.isEmpty() || !shownErrors.isEmpty()))
                         || (logMode == LogOnErrors && !shownErrors.isEmpty());
    if (showLog) {
        // The form goes now; the log stays with the window.
        TexturePackerErrorDialog* log = new TexturePackerErrorDialog(parentWidget(), standardText, shownErrors);
        log->show();
    }
    EditorFeedback::current().showStatusMessage(succeeded ? QStringLiteral("TexturePacker completed packing textures "
                                                                  "successfully.")
                                                 : QStringLiteral("TexturePacker completed packing textures with "
                                                                  "errors."),
                                       5000);
    close();
    // Deferred because this slot runs inside a signal of process, a child that would be destroyed
    // with the form.
    deleteLater();
}
