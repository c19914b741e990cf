/*
 * Qt Test cases that trigger the main window's menu actions and check which dialogs result. Each
 * case builds its own EditorStart, then reads state through the window and the static
 * KelvaneWindow::kelx. Modeless dialogs are looked for among the application's widgets after the
 * trigger, while handlers for modal ones are registered before it.
 */
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "export/exporttopngdialog.h"
#include "export/saveresizedproject.h"
#include "model/kelvanesettings.h"
#include "packing/ui/generatetexturepackerfiledialog.h"
#include "packing/ui/imagepackingdialog.h"
#include "support/editorstart.h"
#include "support/nextmodal.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

// Filters the application's top-level widgets by type and visibility, so a dialog that exists but
// is hidden is not counted. T needs Q_OBJECT for qobject_cast. The pointers are a snapshot and
// carry no ownership.
template <typename T>
QList<T*> openWindows()
{
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (T* window = qobject_cast<T*>(widget))
            if (window->isVisible())
                found << window;
    return found;
}

}

class TestLaunchers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Export stops the playing example before its dialog opens; the dialog goes when it is closed.
    void exportStopsPlaybackFirst()
    {
        // The explicit empty list matters: this start leads to a playing example, while the
        // default argument used below gives a document with no entities.
        EditorStart start(QStringList{});
        TimelineDockWidget* dock = start.window->timelineDock();
        // Playing, with the play button's own click finished.
        QTRY_VERIFY(dock->isPlaying() && dock->playPauseButton->isChecked());
        QVERIFY(start.window->actionExport_To_PNG->isEnabled());
        start.window->actionExport_To_PNG->trigger();
        QTRY_VERIFY(!dock->isPlaying());
        // Stopping must also rewind to 0; a mere pause would fail here.
        QCOMPARE(KelvaneSettings::mainCurrentTime(), 0);
        const QList<ExportToPngDialog*> shown = openWindows<ExportToPngDialog>();
        QCOMPARE(shown.size(), 1);
        QPointer<ExportToPngDialog> dialog = shown.first();
        dialog->close();
        // QWidget::close() by itself only hides a widget. The QPointer turns null only on
        // destruction, which may need the event loop, hence the retry.
        QTRY_VERIFY(!dialog);
    }

    // Without entities there is nothing to resize; without a project folder no .tps.
    void commandsWithNothingToWorkOn()
    {
        EditorStart start;
        QVERIFY(KelvaneWindow::kelx);
        QCOMPARE(KelvaneWindow::kelx->entityCount(), 0);
        bool opened = false;
        onNextModal<SaveResizedProject>(this, [&opened](SaveResizedProject*) { opened = true; });
        start.window->actionSave_As_Resized_Project_and_images->trigger();
        QVERIFY(!opened);
        if (KelvaneWindow::kelx->filePath().isEmpty()) {
            // A disabled QAction ignores trigger(), and the check below would then pass without
            // the command having run.
            start.window->actionGenerate_TexturePacker_Spritesheet_tps->setEnabled(true);
            start.window->actionGenerate_TexturePacker_Spritesheet_tps->trigger();
            QVERIFY(openWindows<GenerateTexturePackerFileDialog>().isEmpty());
        }
    }

    // A project that uses a sprite sheet is refused with a warning, and no packing dialog opens.
    void spriteSheetProjectsAreNotPacked()
    {
        // Declared before the start so that the copied project outlives the editor using it.
        FolderCopy copy(TestSupport::fixturePath(QStringLiteral("project")));
        EditorStart start(QStringList{copy.dir.filePath(QStringLiteral("hero.kelx"))});
        KelxData* document = KelvaneWindow::kelx;
        QVERIFY(document && document->entityCount() > 0);
        bool usesSheet = false;
        for (int i = 0; i < document->folderCount(); ++i)
            usesSheet = usesSheet || !document->folder(i)->spriteSheetName().isEmpty();
        // Guards the fixture: one folder with a sheet name is enough, and with none the refusal
        // would not be exercised.
        QVERIFY(usesSheet);
        QString title;
        // Must be registered before the trigger, since the title is compared as soon as trigger()
        // returns.
        onNextModal<QMessageBox>(this, [&title](QMessageBox* box) { title = box->windowTitle(); });
        start.window->actionGenerate_SpriteSheets_for_project_images->trigger();
        QCOMPARE(title, QStringLiteral("Project contains spritesheets"));
        // The packing dialog is modeless: none may have been made, shown or not.
        bool packing = false;
        for (QWidget* widget : QApplication::allWidgets())
            packing = packing || qobject_cast<ImagePackingDialog*>(widget);
        QVERIFY(!packing);
    }
};

QTEST_MAIN(TestLaunchers)
#include "tst_launchers.moc"
