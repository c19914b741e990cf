#include <QtTest>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The fixture project, with its sprite sheet, opened by a full editor.
struct SheetProject : FolderCopy, EditorStart
{
    SheetProject()
        : FolderCopy(TestSupport::fixturePath(QStringLiteral("project"))),
          EditorStart({dir.filePath(QStringLiteral("hero.kelx"))})
    {
    }
};

// What a drag of files from another program meets on the canvas view, the way the window
// system delivers it: whether the view takes the drag and the drop, and the drop's action.
struct ViewDrop
{
    bool entered = false;
    bool moved = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

ViewDrop dropFiles(QWidget* viewport, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = viewport->rect().center();
    ViewDrop seen;
    QDragEnterEvent enter(at + QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    seen.entered = enter.isAccepted();
    if (!seen.entered)
        return seen;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    seen.moved = move.isAccepted();
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    seen.dropped = drop.isAccepted();
    seen.action = drop.dropAction();
    return seen;
}

}

// A sprite sheet's description dragged onto the canvas from another program places nothing,
// and the status bar says what does: the sheet's frames, opened from the Files tab.
class TestCanvasSheetDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void sheetDropSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("inProject");
        QTest::addColumn<QString>("told");
        QTest::newRow("the project's sheet") << "sheets/hero.json" << true
                                             << "hero.json is a sprite sheet: its frames go on the canvas";
        QTest::newRow("a sheet elsewhere") << "hero.json" << false
                                           << "hero.json is a sprite sheet outside the project folder";
        QTest::newRow("named in capitals") << "sheets/HERO.JSON" << true << "HERO.JSON is a sprite sheet";
        // Only sheets are spoken for: a picture from another program is still not taken.
        QTest::newRow("a picture") << "sheets/hero.png" << true << "";
    }
    void sheetDropSaysWhatToDo()
    {
        QFETCH(QString, file);
        QFETCH(bool, inProject);
        QFETCH(QString, told);
        SheetProject start;
        QTemporaryDir elsewhere;
        const QString sheet = start.dir.filePath(QStringLiteral("sheets/hero.json"));
        QString path = (inProject ? start.dir.path() : elsewhere.path()) + QLatin1Char('/') + file;
        if (!QFile::exists(path))
            QVERIFY(QFile::copy(sheet, path));
        start.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        KelxData* document = KelvaneWindow::kelx;
        const int objects = document->entity(0)->objectCount();
        QWidget* viewport = start.window->canvas->viewport();
        QVERIFY(viewport->acceptDrops());
        start.window->statusBar()->clearMessage();

        const ViewDrop seen = dropFiles(viewport, {path});
        const QString message = start.window->statusBar()->currentMessage();
        if (told.isEmpty()) {
            QVERIFY(!seen.entered);
            QVERIFY2(message.isEmpty(), qPrintable(message));
        } else {
            QVERIFY(seen.entered && seen.moved && seen.dropped);
            QCOMPARE(seen.action, Qt::IgnoreAction);
            QVERIFY2(message.startsWith(told), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("it in the Files tab to open its frames")),
                     qPrintable(message));
        }
        QCOMPARE(document->entity(0)->objectCount(), objects);
        QCOMPARE(start.window->undoStack->count(), 0);
    }
};

QTEST_MAIN(TestCanvasSheetDrop)
#include "tst_canvassheetdrop.moc"
