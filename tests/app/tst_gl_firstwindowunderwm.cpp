#include <QtTest>
#include <QDockWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/fileview.h"
#include "panels/objectformwidget.h"
#include "panels/objectsinframewidget.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/menuclick.h"
#include "support/nextmodal.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"
#include "timeline/timelinedockwidget.h"

namespace {

// A project folder of twelve parts' pictures, as a new project starts from.
void writeParts(const QString& folder)
{
    for (int i = 0; i < 12; ++i) {
        QImage part(40, 60, QImage::Format_ARGB32);
        part.fill(QColor::fromHsv(i * 30, 200, 200));
        QVERIFY(part.save(QDir(folder).filePath(QStringLiteral("part%1.png").arg(i, 2, 10, QLatin1Char('0')))));
    }
}

// The height of a row of the list: its first picture row's, else its first row's; 0 while the
// list has none.
int pictureRowHeight(QTreeView* list)
{
    const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
    for (QModelIndex row = first; row.isValid(); row = list->indexBelow(row)) {
        if (row.data().toString().endsWith(QLatin1String(".png")))
            return list->visualRect(row).height();
    }
    return first.isValid() ? list->visualRect(first).height() : 0;
}

// The sizes the first window gave before the palette's column ran the window's height.
struct Kept
{
    QSize screen;
    int canvasHeight;
    int zOrderHeight;
    int propertiesHeight;
    int timelineHeight;
};
const Kept KEPT[] = {{QSize(1366, 768), 474, 216, 248, 166}, {QSize(1920, 1080), 786, 528, 248, 166}};

QString sizeOf(const QWidget* widget)
{
    return QStringLiteral("%1 x %2").arg(widget->width()).arg(widget->height());
}

}

// Under a window manager, the first window of a project (opened at the start or made with New
// Project) gives the Files tab's list room for at least eight rows of pictures, while the canvas,
// the timeline and the other docks keep the room they had.
class TestFirstWindowUnderWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void filesListShowsEightRows_data()
    {
        QTest::addColumn<QString>("project");
        QTest::newRow("opened at the start") << "opened";
        QTest::newRow("new project") << "new";
    }
    void filesListShowsEightRows()
    {
        if (WindowManagerRun::underManager()) {
            QFETCH(QString, project);
            measure(project);
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(
            QStringLiteral("filesListShowsEightRows:") + QString::fromLatin1(QTest::currentDataTag()), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    void measure(const QString& project)
    {
        QTemporaryDir folder;
        writeParts(folder.path());
        if (QTest::currentTestFailed())
            return;
        ScriptedPrompts prompts;
        const bool opened = project == QLatin1String("opened");
        std::unique_ptr<ExampleStart> example;
        std::unique_ptr<EditorStart> bare;
        if (opened)
            example = std::make_unique<ExampleStart>();
        else
            bare = std::make_unique<EditorStart>();
        KelvaneWindow* window = opened ? example->window : bare->window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        if (!opened) {
            prompts.directories << folder.path();
            onNextModal<QMessageBox>(this, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
            QVERIFY(chooseFromMenu(window->QMainWindow::menuBar(), window->menuFile, window->actionNew_Project));
            QTRY_COMPARE(KelvaneWindow::kelx->filePath(), folder.path() + QLatin1Char('/'));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->runningOpen() && window->objectForm->isVisible(), 60000);
        // The first sizes let go, and the docks laid out without them.
        QTRY_VERIFY(window->pendingDockSizes.isEmpty() && !window->arrangementSettling);
        QVERIFY(WindowManagerRun::caughtUp());

        FileView* list = window->filePaletteWidget->fileview();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && pictureRowHeight(list) > 0, 60000);
        // A picture's row is as tall as its thumbnail, whether or not that has been drawn yet.
        const int rowHeight = qMax(pictureRowHeight(list), list->iconSize().height());
        const int rows = list->viewport()->height() / rowHeight;
        QStringList sizes;
        sizes << QStringLiteral("screen %1 x %2")
                     .arg(window->screen()->availableGeometry().width())
                     .arg(window->screen()->availableGeometry().height());
        sizes << QStringLiteral("window ") + sizeOf(window);
        sizes << QStringLiteral("canvas ") + sizeOf(window->canvas);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (dock->isVisible() && !dock->isFloating())
                sizes << dock->windowTitle() + QLatin1Char(' ') + sizeOf(dock) + QStringLiteral(" (least %1 x %2)")
                                                                      .arg(dock->minimumSizeHint().width())
                                                                      .arg(dock->minimumSizeHint().height());
        }
        sizes << QStringLiteral("files list %1, rows of %2: %3").arg(sizeOf(list->viewport())).arg(rowHeight).arg(rows);
        qInfo().noquote() << sizes.join(QStringLiteral("; "));
        const QString all = sizes.join(QStringLiteral("\n"));
        QVERIFY2(rows >= 8, qPrintable(all));

        // The others keep their room: the canvas its height, the z-order and the object's
        // properties theirs beside it, the timeline its height; the animation list shows its
        // buttons and three rows.
        AnimationView* animations = window->animationWidget->ui.treeView;
        QVERIFY2(animations->isVisible() && window->animationWidget->ui.charMapButton->isVisible(), qPrintable(all));
        QVERIFY2(animations->viewport()->height() >= 3 * animations->fontMetrics().height(), qPrintable(all));
        const QSize screen = window->screen()->size();
        for (const Kept& kept : KEPT) {
            if (kept.screen != screen)
                continue;
            QVERIFY2(window->canvas->height() >= kept.canvasHeight, qPrintable(all));
            QVERIFY2(window->objsInFrameWidget->height() >= kept.zOrderHeight, qPrintable(all));
            QVERIFY2(window->objectForm->height() >= kept.propertiesHeight, qPrintable(all));
            QVERIFY2(window->timelineDock()->height() >= kept.timelineHeight, qPrintable(all));
        }
    }
};

QTEST_MAIN(TestFirstWindowUnderWindowManager)
#include "tst_gl_firstwindowunderwm.moc"
