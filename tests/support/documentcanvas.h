#ifndef DOCUMENTCANVAS_H
#define DOCUMENTCANVAS_H

#include <QBuffer>
#include <QTime>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "support/modelfixture.h"

// A fixture document that is the main window's project, shown on the main
// canvas with one undo stack for both; restores the globals when it ends.
struct DocumentCanvas
{
    explicit DocumentCanvas(int length = 1000, bool looping = false) : fixture(&stack, length, looping)
    {
        KelvaneSettings::mainWindow = &window;
        KelvaneWindow::kelx = &fixture.document;
        KelvaneSettings::mainScene = &scene;
        scene.setModel(&fixture.document);
        scene.setUndoStack(&stack);
    }
    ~DocumentCanvas()
    {
        stack.clear();
        KelvaneSettings::mainScene = nullptr;
        KelvaneWindow::kelx = nullptr;
        KelvaneSettings::mainWindow = nullptr;
    }
    EntityInstance* show(int time)
    {
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        setTime(time);
        return instance;
    }
    void setTime(int time)
    {
        instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp().addMSecs(++stamp));
    }
    QByteArray saved()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        fixture.document.saveFileAsJson(&buffer, nullptr, nullptr, nullptr);
        return buffer.data();
    }
    QStringList undoTexts() const
    {
        QStringList texts;
        for (int i = 0; i < stack.count(); ++i)
            texts << stack.command(i)->text();
        return texts;
    }

    KelvaneWindow window;
    QUndoStack stack;
    ModelFixture fixture;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
    int stamp = 0;
};

#endif
