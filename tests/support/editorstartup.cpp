// Every test program starts as the editor does: with the editor's answers to the
// data floors installed, whether or not it makes a window or a scene.
#include <QCoreApplication>

#include "app/windowhooks.h"

namespace {

void installEditorAnswers()
{
    WindowHooks::install();
}

}

Q_COREAPP_STARTUP_FUNCTION(installEditorAnswers)
