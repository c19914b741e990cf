// The whole editor started as the program starts it.
#ifndef EDITORSTART_H
#define EDITORSTART_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"

// Waits while the window opens a project (a job of its loop, begun by the start, Open or a
// recent file); false when the open never ends.
inline bool openEnded(KelvaneWindow* window)
{
    return QTest::qWaitFor([window]() { return !window->runningOpen(); }, 300000);
}

// A full start of the editor with a fresh settings store (the plain viewport, no
// update check, no video help, then the stored values; an invalid value removes
// its key); the document goes with it.
struct EditorStart
{
    // With untilOpened, waits for the project named to open (or not) as the program's loop runs it.
    explicit EditorStart(const QStringList& arguments = {QStringLiteral("none")}, const QVariantMap& stored = {},
                         bool untilOpened = true)
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("openGLEnabled"), false);
        settings.setValue(QStringLiteral("updateCheckSettings"), 3);
        settings.setValue(QStringLiteral("showVideoHelpOnStartup"), false);
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (it.value().isValid())
                settings.setValue(it.key(), it.value());
            else
                settings.remove(it.key());
        }
        settings.sync();
        window = new KelvaneWindow(QStringLiteral("r10"), QStringList{QStringLiteral("kelvane")} + arguments);
        opened = untilOpened && openEnded(window);
    }
    ~EditorStart()
    {
        delete window;
        delete KelvaneWindow::kelx;
        KelvaneWindow::kelx = nullptr;
    }
    EditorStart(const EditorStart&) = delete;
    EditorStart& operator=(const EditorStart&) = delete;

    KelvaneWindow* window = nullptr;
    bool opened = false;
};

// Every file below a folder copied to a temporary folder.
struct FolderCopy
{
    explicit FolderCopy(const QString& from)
    {
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString to = dir.path() + file.mid(from.size());
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(file, to);
        }
    }
    QTemporaryDir dir;
};

// The example project copied to a temporary folder and opened by a full start.
struct ExampleStart : FolderCopy, EditorStart
{
    ExampleStart()
        : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example")),
          EditorStart({dir.filePath(QStringLiteral("walker.kelx"))})
    {
    }
};

#endif
