#include "app/debugtotextfilemessagehandler.h"

#include <QFile>
#include <QMessageLogger>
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

}

bool DebugToTextFileMessageHandler::install(const QString& path)
{
    QMutexLocker lock(&logMutex());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    logPath() = path;
    qInstallMessageHandler(messageHandler);
    return true;
}

void DebugToTextFileMessageHandler::remove()
{
    QMutexLocker lock(&logMutex());
    qInstallMessageHandler(nullptr);
}

void DebugToTextFileMessageHandler::messageHandler(QtMsgType type, const QMessageLogContext& context,
                                                   const QString& text)
{
    Q_UNUSED(context);
    QMutexLocker lock(&logMutex());
    // The file first: a fatal message ends the program when it is issued again.
    QFile file(logPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream stream(&file);
        stream << text << Qt::endl;
    }
    file.close();
    const QtMessageHandler self = qInstallMessageHandler(nullptr);
    QMessageLogger logger(nullptr, 0, nullptr, "default");
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", qUtf8Printable(text));
        break;
    default:
        break;
    case QtWarningMsg:
        logger.warning("%s", qUtf8Printable(text));
        break;
    case QtCriticalMsg:
        logger.critical("%s", qUtf8Printable(text));
        break;
    case QtFatalMsg:
        lock.unlock();
        logger.fatal("%s", qUtf8Printable(text));
        break;
    }
    qInstallMessageHandler(self);
}
