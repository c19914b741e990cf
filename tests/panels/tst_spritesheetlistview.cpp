/*
 * Drives a SpriteSheetListView with mouse events and checks its rows, context menu, drag payload
 * and zoom bounds against the main document. Most tests build a Frames, which writes a small sheet
 * into a project folder, loads it into the document and then points the list at it. Rows are
 * looked up by their text and clicked at their centres. The document files the same frame under a
 * path that starts with the sheet in angle brackets, so the checks pass from row text to that
 * path.
 */
#include <QtTest>
#include <QMenu>
#include <QStandardItemModel>

#include "document/file.h"
#include "document/folder.h"
#include "panels/imagereplacementtarget.h"
#include "panels/spritesheetlistview.h"
#include "panelfixture.h"
#include "support/testsupport.h"
#include "support/viewmouse.h"

namespace {

struct RecordingTarget : ImageReplacementTarget
{
    void attemptToReplaceActiveImage(QString path, bool isDirectory) override
    {
        // The suffix makes a folder handed over compare unequal to a frame of the same path, so
        // one string list checks both arguments.
        received << path + (isDirectory ? QStringLiteral(" (folder)") : QString());
    }
    QStringList received;
};

// The frame list of chars/hero.json (frames a.png, legs/l.png, legs/r.png) over the main document.
struct Frames
{
    // The sheet has to be written and in the document's collection before setSpriteSheet, because
    // a sheet the project has not loaded leaves the list as it was.
    Frames() : document(folder.path)
    {
        folder.sheet("chars/hero.json", "chars/hero.png", {"a.png", "legs/l.png", "legs/r.png"});
        document.fixture.document.spriteSheetCollection()->appendSpriteSheet(folder.path + "chars/hero.json", true);
        document.show(0);
        // Extended selection lets a Control click add a row, which menuOnAFrame relies on.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.resize(300, 400);
        list.show();
        list.setSpriteSheet(folder.path + "chars/hero.json");
        // Rows under a collapsed folder have no rectangle, so centre("legs/l.png") would not point
        // at its row.
        list.expandAll();
    }
    // Searches every level from the first row on, so frames below a folder row are found by their
    // full text. Without a match the index is invalid.
    QModelIndex find(const QString& text) const
    {
        const QModelIndexList found =
            list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // The text must name a listed row: for an invalid index this is the centre of an empty
    // rectangle, not a failure.
    QPoint centre(const QString& text) const { return list.visualRect(find(text)).center(); }
    // Sums the entries of every folder in the document. Taken before and after a click, it shows
    // whether the click made an entry.
    int fileCount() const
    {
        int count = 0;
        for (int i = 0; i < document.fixture.document.folderCount(); ++i)
            count += document.fixture.document.folder(i)->fileCount();
        return count;
    }

    // The order matters: document is built from folder.path, and destruction in reverse takes the
    // list down before the document and the folder.
    ProjectFolder folder;
    MainDocument document;
    SpriteSheetListView list;
};

// Walks the model depth first. Each level of the recursion puts two spaces before what it gets
// from below, so a frame under "legs" reads "  legs/l.png".
QStringList rows(const QStandardItemModel* model, const QModelIndex& parent = QModelIndex())
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        texts << index.data().toString();
        for (const QString& child : rows(model, index))
            texts << QStringLiteral("  ") + child;
    }
    return texts;
}

}

class TestSpriteSheetListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void listsFramesUnderFolderRows()
    {
        Frames frames;
        QCOMPARE(rows(frames.list.model()), QStringList({"..", "a.png", "legs", "  legs/l.png", "  legs/r.png"}));
        QCOMPARE(frames.list.spriteSheetFileName, QStringLiteral("chars/hero.json"));
        QCOMPARE(frames.list.filePathFromIndex(frames.find("legs/l.png")), QStringLiteral("<chars/hero.json>/legs/l.png"));
        QVERIFY(frames.list.isDirectory(frames.find("legs")));
        QVERIFY(!frames.list.isDirectory(frames.find("..")));
        // The header has the bare file name, while spriteSheetFileName keeps the chars/ folder.
        QCOMPARE(frames.list.model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("      Name     (hero.json)"));
    }

    // A sheet the project has not loaded keeps the rows and the name they belong to.
    void unloadedSheetKeepsTheShownOne()
    {
        Frames frames;
        frames.list.setSpriteSheet(frames.folder.path + "other.json");
        QCOMPARE(frames.list.spriteSheetFileName, QStringLiteral("chars/hero.json"));
        // Counts top-level rows only: "..", a.png and legs.
        QCOMPARE(frames.list.model()->rowCount(), 3);
        QCOMPARE(frames.list.filePathFromIndex(frames.find("a.png")), QStringLiteral("<chars/hero.json>/a.png"));
    }

    // The ".." row is no frame: no entry, no menu, nothing handed to the editor.
    void parentRowIsNoFrame()
    {
        Frames frames;
        const int before = frames.fileCount();
        QTest::mouseClick(frames.list.viewport(), Qt::RightButton, Qt::NoModifier, frames.centre(".."));
        QVERIFY(!frames.list.lastMenu());
        QCOMPARE(frames.fileCount(), before);
        RecordingTarget target;
        // With a target set, a right click on a frame hands over its path. Both rows are clicked,
        // so the single path received shows that ".." was skipped, and the unchanged count that no
        // entry was made.
        frames.list.createCharacterMapDialog = &target;
        QTest::mouseClick(frames.list.viewport(), Qt::RightButton, Qt::NoModifier, frames.centre(".."));
        QTest::mouseClick(frames.list.viewport(), Qt::RightButton, Qt::NoModifier, frames.centre("legs/r.png"));
        QCOMPARE(target.received, QStringList({"<chars/hero.json>/legs/r.png"}));
        QCOMPARE(frames.fileCount(), before);
    }

    // A right click on a frame makes its entry; with frames and ".." selected no import is offered.
    void menuOnAFrame()
    {
        Frames frames;
        QTest::mouseClick(frames.list.viewport(), Qt::LeftButton, Qt::NoModifier, frames.centre("a.png"));
        QTest::mouseClick(frames.list.viewport(), Qt::LeftButton, Qt::ControlModifier, frames.centre("legs/l.png"));
        // The clicked row is already selected, and the one action offered speaks of the selected
        // images.
        QTest::mouseClick(frames.list.viewport(), Qt::RightButton, Qt::NoModifier, frames.centre("a.png"));
        QVERIFY(frames.list.lastMenu());
        QCOMPARE(frames.list.lastMenu()->actions().size(), 1);
        QCOMPARE(frames.list.lastMenu()->actions().first()->text(), QStringLiteral("import selected images as new object"));
        QVERIFY(frames.document.fixture.document.file(QStringLiteral("<chars/hero.json>/a.png"), false));
        frames.list.lastMenu()->close();
        QTest::mouseClick(frames.list.viewport(), Qt::LeftButton, Qt::ControlModifier, frames.centre(".."));
        QTest::mouseClick(frames.list.viewport(), Qt::RightButton, Qt::NoModifier, frames.centre("a.png"));
        QVERIFY(frames.list.lastMenu());
        // A menu still comes up once ".." is in the selection, but it is empty.
        QVERIFY(frames.list.lastMenu()->actions().isEmpty());
        frames.list.lastMenu()->close();
    }

    void dragWritesTheFramesPayload()
    {
        Frames frames;
        const QPoint at = frames.centre("legs/l.png");
        const CapturedDrag drag = captureDrag(&frames.list, [&]() {
            QTest::mousePress(frames.list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // A move has no button of its own, so the held left button goes in the second
            // argument. One pixel of travel is expected to start the drag.
            ViewMouse::send(frames.list.viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
        });
        QVERIFY(drag.started);
        File* frame = frames.document.fixture.document.file(QStringLiteral("<chars/hero.json>/legs/l.png"), false);
        QVERIFY(frame);
        const ImageFilePayload payload(drag.bytes);
        QCOMPARE(payload.fileId, frame->id());
        QCOMPARE(payload.folderId, frame->parentFolder()->id());
        // The hot spot is the default pivot scaled by 10 and cut to whole pixels: a pivot of 0.25
        // would give 2.
        QCOMPARE(drag.hotSpot, QPoint(int(10 * frame->defaultPivotX()), int(10 * frame->defaultPivotY())));
    }

    void doubleClickOnParentRowGoesBack()
    {
        Frames frames;
        QSignalSpy back(&frames.list, &SpriteSheetListView::backToParentDirectoryDoubleClicked);
        QTest::mouseClick(frames.list.viewport(), Qt::LeftButton, Qt::NoModifier, frames.centre(".."));
        QTest::mouseDClick(frames.list.viewport(), Qt::LeftButton, Qt::NoModifier, frames.centre(".."));
        // A single click came first, so a count of one also shows that it does not go back.
        QCOMPARE(back.count(), 1);
    }

    void zoomIsBounded_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("below") << 5 << 16;
        QTest::newRow("above") << 500 << 200;
        // -1 is not bounded to 16 like other small values: it leaves the zoom alone, which is 50
        // in a new list.
        QTest::newRow("keep") << -1 << 50;
    }
    void zoomIsBounded()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        // A list without a sheet is enough here, as the zoom and the square icon size do not
        // depend on rows.
        SpriteSheetListView list;
        list.setZoomNoSignal(value);
        QCOMPARE(list.zoom, expected);
        QCOMPARE(list.iconSize(), QSize(expected, expected));
    }
};

QTEST_MAIN(TestSpriteSheetListView)
#include "tst_spritesheetlistview.moc"
