// Feeds bytes to the project reader as a project file: .kelx, or .kelj when
// built with KELVANE_FUZZ_JSON. A document that opens must be sane and must
// save to a file of the same form that opens again.

#include <QApplication>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <cstdlib>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/kelxdata.h"
#include "fuzz/projectsanity.h"
#include "model/kelvanesettings.h"

namespace {

#ifdef KELVANE_FUZZ_JSON
const char* const extension = ".kelj";
#else
const char* const extension = ".kelx";
#endif

QApplication* application = nullptr;
QTemporaryDir* folder = nullptr;

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

bool writeInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run and never destroyed: Qt's exit-time order is not ours to fix.
    application = new QApplication(*argc, *argv);
    // Readers reach the main document through the main window, as in the program.
    EditorContext::mainWindow = new KelvaneWindow;
    folder = new QTemporaryDir;
    KelvaneSettings::showMessageAboutMissingImages = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = folder->path() + QStringLiteral("/input") + QLatin1String(extension);
    const QString output = folder->path() + QStringLiteral("/output") + QLatin1String(extension);
    if (!writeInput(input, data, size))
        return 0;
    QUndoStack undo;
    KelxData document(&undo, QStringLiteral("r10"));
    KelvaneWindow::kelx = &document;
    if (document.openFile(input)) {
        const QString problem = projectInsanity(document);
        if (!problem.isEmpty())
            fail("insane document", problem);
        if (!document.saveFile(document.filePath(), output, false, false))
            fail("save failed", output);
        QUndoStack againUndo;
        KelxData again(&againUndo, QStringLiteral("r10"));
        KelvaneWindow::kelx = &again;
        if (!again.openFile(output))
            fail("saved project does not open", output);
        KelvaneWindow::kelx = &document;
    }
    KelvaneWindow::kelx = nullptr;
    KelvaneSettings::pixelArtMode = false;
    return 0;
}
