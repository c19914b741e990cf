#ifndef DOCUMENTCANVAS_H
#define DOCUMENTCANVAS_H

#include <QBuffer>
#include <QTime>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

// The main window, made before the canvas and ended after it.
struct MainWindowFirst
{
    KelvaneWindow window;
};

// A fixture document that is the main window's project, shown on the main
// canvas with one undo stack for both; restores the globals when it ends.
struct DocumentCanvas : MainWindowFirst, SceneCanvas
{
    explicit DocumentCanvas(int length = 1000, bool looping = false) : SceneCanvas(length, looping)
    {
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &fixture.document;
    }
    ~DocumentCanvas()
    {
        stack.clear();
        KelvaneWindow::kelx = nullptr;
        EditorContext::mainWindow = nullptr;
    }
};

#endif
