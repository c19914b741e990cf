#ifndef FUZZRUN_H
#define FUZZRUN_H

// What the fuzz targets share: an offscreen application and a scratch project
// folder for the whole run, and a stop on a bad state.

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzRun {

// The scratch project folder, with its slash.
inline QString start(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed (Qt's exit-time order is not ours to fix), and held here for the whole
    // run, where the leak check sees it in use.
    static QApplication* const application = new QApplication(*argc, *argv);
    // Removed with its contents when the run ends.
    static QTemporaryDir folder;
    Q_UNUSED(application);
    return folder.path() + QLatin1Char('/');
}

inline void check(const QString& problem)
{
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bad state: %s\n", qPrintable(problem));
        std::abort();
    }
}

}

#endif
