#ifndef FUZZRUN_H
#define FUZZRUN_H

// What the side-file fuzz targets share: an offscreen application and a
// scratch project folder for the whole run, and a stop on a bad state.

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace FuzzRun {

// The scratch project folder, with its slash.
inline QString start(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run and never destroyed: Qt's exit-time order is not ours to fix.
    new QApplication(*argc, *argv);
    QTemporaryDir* folder = new QTemporaryDir;
    return folder->path() + QLatin1Char('/');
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
