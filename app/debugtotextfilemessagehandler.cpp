#include "app/debugtotextfilemessagehandler.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

namespace {

QMutex& logMutex()
{
    static QMutex mutex(QMutex::Recursive);
    return mutex;
}

QString& logPath()
{
    static QString path;
    return path;
}

// The handler that was current before ours; the messages reach it too.
QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

}

bool DebugToTextFileMessageHandler::install(const QString& path)
{
    QMutexLocker lock(&logMutex());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    logPath() = path;
    const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    if (previous != messageHandler)
        previousHandler() = previous;
    return true;
}

void DebugToTextFileMessageHandler::remove()
{
    QMutexLocker lock(&logMutex());
    qInstallMessageHandler(previousHandler());
}

void DebugToTextFileMessageHandler::messageHandler(QtMsgType type, const QMessageLogContext& context,
                                                   const QString& text)
{
    Q_UNUSED(context);
    QMutexLocker lock(&logMutex());
    // The file first: after a fatal message the program ends.
    QFile file(logPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream stream(&file);
        stream << text << Qt::endl;
    }
    file.close();
    // Passed on as it was issued, without the source location. The handler
    // stays installed, so other threads' messages are never missed.
    if (type != QtDebugMsg && type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    const QMessageLogContext plain(nullptr, 0, nullptr, "default");
    if (QtMessageHandler previous = previousHandler())
        previous(type, plain, text);
}
