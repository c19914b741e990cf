#ifndef DEBUGTOTEXTFILEMESSAGEHANDLER_H
#define DEBUGTOTEXTFILEMESSAGEHANDLER_H

#include <QString>
#include <QtGlobal>

// Copies every log message into the start-up log while it is installed.
class DebugToTextFileMessageHandler
{
public:
    // Empties the log at path and installs the handler; false (nothing
    // installed) when the file cannot be written.
    static bool install(const QString& path);
    // Puts back the handler that was current before.
    static void remove();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
};

#endif
