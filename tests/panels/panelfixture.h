#ifndef PANELFIXTURE_H
#define PANELFIXTURE_H

#include <QtTest>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <functional>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "support/scenecanvas.h"

// A project folder on disk: pictures drawn here, other files written as given.
struct ProjectFolder
{
    ProjectFolder() { path = QDir(dir.path()).canonicalPath() + QLatin1Char('/'); }

    void image(const QString& name, int width, int height, const QColor& colour = Qt::red)
    {
        QDir(path).mkpath(QFileInfo(path + name).path());
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(colour);
        QVERIFY(picture.save(path + name));
    }
    void text(const QString& name, const QByteArray& bytes)
    {
        QDir(path).mkpath(QFileInfo(path + name).path());
        QFile file(path + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A sheet of 10 x 10 frames side by side in one row, its picture beside it.
    void sheet(const QString& name, const QString& imageName, const QStringList& frames)
    {
        image(imageName, 10 * frames.size(), 10);
        QByteArray json = "{\"frames\": {";
        for (int i = 0; i < frames.size(); ++i) {
            json += (i ? ", \"" : "\"") + frames.at(i).toUtf8() + "\": {\"frame\": {\"x\": "
                    + QByteArray::number(i * 10)
                    + ", \"y\": 0, \"w\": 10, \"h\": 10}, \"rotated\": false, \"trimmed\": false, "
                      "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 10, \"h\": 10}, "
                      "\"sourceSize\": {\"w\": 10, \"h\": 10}}";
        }
        json += "}, \"meta\": {\"image\": \"" + QFileInfo(imageName).fileName().toUtf8() + "\"}}";
        text(name, json);
    }

    QTemporaryDir dir;
    QString path;
};

// The fixture document as the program's main document on the main scene, shown at time 0,
// in a project folder: the views find it through the settings as they do in the program.
struct MainDocument : SceneCanvas
{
    explicit MainDocument(const QString& folder, int length = 1000) : SceneCanvas(length)
    {
        fixture.document.setFilePath(folder);
        // The window's settings start from scratch; the scene is the main one again.
        EditorContext::mainScene = &scene;
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &fixture.document;
    }
    ~MainDocument()
    {
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
    }

    KelvaneWindow window;
};

// What a drag that a gesture starts carries; the drag is then cancelled with Escape.
struct CapturedDrag
{
    bool started = false;
    QStringList formats;
    QByteArray bytes;
    QPoint hotSpot;
};

inline CapturedDrag captureDrag(QObject* source, const std::function<void()>& gesture)
{
    CapturedDrag captured;
    QTimer::singleShot(0, [&captured, source]() {
        const QList<QDrag*> drags = source->findChildren<QDrag*>();
        QDrag* drag = drags.isEmpty() ? nullptr : drags.last();
        if (drag && drag->mimeData()) {
            captured.started = true;
            captured.formats = drag->mimeData()->formats();
            if (!captured.formats.isEmpty())
                captured.bytes = drag->mimeData()->data(captured.formats.first());
            captured.hotSpot = drag->hotSpot();
            QWidget* target = QApplication::focusWidget();
            if (!target)
                target = QApplication::topLevelWidgets().value(0);
            QTest::keyClick(target, Qt::Key_Escape);
        }
    });
    gesture();
    QCoreApplication::processEvents();
    return captured;
}

// Reads an "imageFile" payload: folder id, file id, pivot x, pivot y, as sprite.
struct ImageFilePayload
{
    explicit ImageFilePayload(const QByteArray& bytes)
    {
        QDataStream stream(bytes);
        stream >> folderId >> fileId >> pivotX >> pivotY >> sprite;
    }
    qint32 folderId = -2;
    qint32 fileId = -2;
    double pivotX = -1;
    double pivotY = -1;
    bool sprite = false;
};

#endif
