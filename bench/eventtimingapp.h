// The application of the figures programs that run the whole editor.
#ifndef EVENTTIMINGAPP_H
#define EVENTTIMINGAPP_H

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

// With KELVANE_FIGURES_EVENTS set to a number of ms (20 when empty), every event that took over
// that on the window's thread is printed as it ends: ms since the program started, its length,
// its type and its receiver.
class EventTimingApp : public QApplication
{
public:
    // Named as the editor, with its clock started. Settings of their own: run the program with
    // XDG_CONFIG_HOME set to an empty folder.
    EventTimingApp(int& argc, char** argv) : QApplication(argc, argv)
    {
        started.start();
        setApplicationName("Kelvane");
        setApplicationVersion("r10");
        setOrganizationDomain("ostrovane.com");
        setOrganizationName("Ostrovane");
    }
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing)
            return QApplication::notify(receiver, event);
        ++depth;
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className() + QByteArray(" ") + receiver->objectName().toUtf8();
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const qint64 ms = clock.elapsed();
        if (ms > threshold)
            std::printf("event %6lld %4lld ms  type %3d  depth %d  %s\n", started.elapsed(), ms, type, depth, name.constData());
        return result;
    }
    bool timing = qEnvironmentVariableIsSet("KELVANE_FIGURES_EVENTS");
    qint64 threshold = qEnvironmentVariable("KELVANE_FIGURES_EVENTS").isEmpty()
        ? 20 : qEnvironmentVariableIntValue("KELVANE_FIGURES_EVENTS");
    int depth = 0;
    QElapsedTimer started;
};

#endif
