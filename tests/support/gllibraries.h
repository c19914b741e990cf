#ifndef GLLIBRARIES_H
#define GLLIBRARIES_H

#include <QLibrary>
#include <QString>

// The system's GL libraries stay loaded until exit, so a leak report at exit names them and
// the suppressions for system libraries apply.
inline void keepGlLibrariesLoaded()
{
    for (const char* name : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        QLibrary library(QString::fromLatin1(name));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        library.load();
    }
}

#endif
