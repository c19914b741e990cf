/*
 * Drives the character map dock with simulated mouse and key input and checks what it leaves in
 * the project. Each test builds its own CharMapProject, sets a stack of active maps, presses
 * buttons or drags rows, then compares the dock's two lists with the entity's map names, the undo
 * texts and often the image the arm ends up with. The lowest active map wins, so the order of the
 * stack decides that image. The merge, bake and stack file tests follow the same stack into a new
 * map, a copied entity and a JSON file on disk. File dialogs and warnings are answered from a
 * script, which must be filled before the button is pressed.
 */
#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

#include "charmapfixture.h"
#include "charmaps/ui/palettedialog.h"
#include "document/json.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/zorderref.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"

namespace {

// Each key of the entity as "object@time:image", the image "-" when none.
QStringList keyImages(Entity* entity)
{
    // Keys come out by animation, then timeline, then time line position, so two lists are equal
    // only when the order matches as well. An arm key at 500 showing alt/b.png reads
    // "arm@500:alt/b.png".
    QStringList keys;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        for (int t = 0; t < animation->timelineCount(); ++t) {
            Timeline* timeline = animation->timeline(t);
            for (int k = 0; k < timeline->keyCount(); ++k) {
                TimelineKey* key = timeline->key(k);
                File* image = key->fileInfo().file(false);
                keys << QStringLiteral("%1@%2:%3")
                            .arg(key->object() ? key->object()->name() : QStringLiteral("?"))
                            .arg(key->time(false))
                            .arg(image ? image->fileName(false) : QStringLiteral("-"));
            }
        }
    }
    return keys;
}

// The references of every mainline key, by object name.
QStringList refNames(Entity* entity)
{
    // Only animation 0 is read. Each mainline key gives one string with its references joined by
    // commas, so two keys that hold both limbs give "arm,leg" twice.
    QStringList names;
    Animation* animation = entity->animation(0);
    for (int m = 0; m < animation->mainlineKeyCount(); ++m) {
        MainlineKey* key = animation->mainlineKey(m);
        QStringList inKey;
        for (int r = 0; r < key->zRefCount(); ++r)
            inKey << key->zRef(r)->object()->name();
        names << inKey.join(QLatin1Char(','));
    }
    return names;
}

// Puts scripted prompts in place for one scope. Tests declare it before the project, so it is
// destroyed after it and the project never outlives the script.
struct Prompted
{
    // Members are constructed before this body runs, so the address handed over is that of a
    // finished object. The destructor body likewise clears the instance before the member goes.
    Prompted() { Prompts::setInstance(&prompts); }
    ~Prompted() { Prompts::setInstance(nullptr); }
    ScriptedPrompts prompts;
};

}

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. No test depends on another having run.
class TestCharacterMapDock : public QObject
{
    Q_OBJECT

private slots:
    // Drags between and within the two lists. Lists are given as "active|available";
    // the arm shows the replacement of the lowest active map.
    void drops_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("fromActive");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<bool>("toActive");
        // The row the drop lands above, counted while the dragged row is still in place. Moving a
        // from 0 to 3 in a,b,c,d puts it above d and gives b,c,a,d. A value equal to the row count
        // means below the last row.
        QTest::addColumn<int>("toRow");
        QTest::addColumn<QString>("after");
        // The entity's own order of maps, which stays a,b,c,d when maps only move in or out of the
        // stack.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("available between two active")
            << "a,c|b,d" << false << 0 << true << 1 << "a,b,c|d" << "a,b,c,d" << QStringList();
        // d lands below c and becomes the lowest active map, so the arm must show alt/d.png.
        QTest::newRow("available below the stack wins")
            << "a,c|b,d" << false << 1 << true << 2 << "a,c,d|b" << "a,b,c,d" << QStringList();
        QTest::newRow("active to available") << "a,b,c|d" << true << 1 << false << 0 << "a,c|b,d" << "a,b,c,d"
                                             << QStringList();
        QTest::newRow("active moved up") << "a,b,c|d" << true << 2 << true << 0 << "c,a,b|d" << "a,b,c,d"
                                         << QStringList();
        // With nothing active the available list holds all four maps, so its new order becomes the
        // entity's order, and that is the one drop in this table that enters the undo history.
        QTest::newRow("within available, none active")
            << "|a,b,c,d" << false << 0 << false << 3 << "|b,c,a,d" << "b,c,a,d"
            << QStringList{"Character Maps rearranged"};
        // With a active the list shows only three of the four maps, and the same kind of drag
        // changes neither the rows nor the entity.
        QTest::newRow("within available, one active")
            << "a|b,c,d" << false << 0 << false << 2 << "a|b,c,d" << "a,b,c,d" << QStringList();
    }
    void drops()
    {
        QFETCH(QString, before);
        QFETCH(bool, fromActive);
        QFETCH(int, fromRow);
        QFETCH(bool, toActive);
        QFETCH(int, toRow);
        QFETCH(QString, after);
        QFETCH(QString, order);
        QFETCH(QStringList, commands);
        CharMapProject p;
        for (const char* name : {"a", "b", "c", "d"})
            p.addMap(QString::fromLatin1(name));
        // Without SkipEmptyParts an empty side would split into one empty name instead of no
        // names, and "|a,b,c,d" could not stand for an empty stack.
        p.activate(before.section('|', 0, 0).split(',', Qt::SkipEmptyParts));
        // Checks the starting rows before any drag. The "|" between the lists makes the boundary
        // count: without it a,c and b,d would equal a and c,b,d.
        QCOMPARE(CharMapProject::rows(p.dock->active()) + QStringList{"|"} + CharMapProject::rows(p.dock->available()),
                 before.section('|', 0, 0).split(',', Qt::SkipEmptyParts) + QStringList{"|"}
                     + before.section('|', 1).split(',', Qt::SkipEmptyParts));

        CharMapView* from = fromActive ? p.dock->ui.activeView : p.dock->ui.availableView;
        CharMapView* to = toActive ? p.dock->ui.activeView : p.dock->ui.availableView;
        p.drag(from, fromRow, to, p.above(to, toRow));

        const QStringList active = after.section('|', 0, 0).split(',', Qt::SkipEmptyParts);
        QCOMPARE(p.activeNames(), active);
        QCOMPARE(CharMapProject::rows(p.dock->active()), active);
        QCOMPARE(CharMapProject::rows(p.dock->available()), after.section('|', 1).split(',', Qt::SkipEmptyParts));
        QCOMPARE(p.mapNames(), order.split(','));
        QCOMPARE(p.undoTexts(), commands);
        // The last name in the stack decides: "a,b,c" expects alt/c.png, and an empty stack
        // expects the arm's own image.
        QCOMPARE(p.armShows(), active.isEmpty() ? QStringLiteral("body/arm.png") : "alt/" + active.last() + ".png");
    }

    // A hiding map below a replacing one hides the image; Clear Active shows every image
    // as itself again and leaves the undo history alone.
    void lowerMapWinsAndClearActive()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.addMap(QStringLiteral("ghost"), true);
        p.activate({});
        p.drag(p.dock->ui.availableView, 0, p.dock->ui.activeView, p.above(p.dock->ui.activeView, 0));
        // The first drag took a out of the available list, so ghost has moved up to row 0.
        // Dropping it at 1, past the only active row, makes it the lowest.
        p.drag(p.dock->ui.availableView, 0, p.dock->ui.activeView, p.above(p.dock->ui.activeView, 1));
        QCOMPARE(p.activeNames(), QStringList({"a", "ghost"}));
        QCOMPARE(p.armShows(), QStringLiteral("-"));

        QTest::mouseClick(p.dock->ui.clearActiveButton, Qt::LeftButton);
        QCOMPARE(p.activeNames(), QStringList());
        QCOMPARE(CharMapProject::rows(p.dock->active()), QStringList());
        QCOMPARE(p.armShows(), QStringLiteral("body/arm.png"));
        // Neither the two drags nor Clear Active may have pushed a command.
        QCOMPARE(p.undoTexts(), QStringList());
    }

    // Delete acts on the current item only; nothing selected deletes nothing.
    void deleteSelected()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.addMap(QStringLiteral("b"));
        p.dock->refreshCharMaps();
        // No row has been clicked yet, so this press must leave both maps in place.
        QTest::mouseClick(p.dock->ui.deleteMapButton, Qt::LeftButton);
        QCOMPARE(p.mapNames(), QStringList({"a", "b"}));
        // Item views take mouse events on their viewport, so the click goes there. It makes b, at
        // row 1, the current item.
        QTest::mouseClick(p.dock->ui.availableView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.centre(p.dock->ui.availableView, 1));
        QTest::mouseClick(p.dock->ui.deleteMapButton, Qt::LeftButton);
        QCOMPARE(p.mapNames(), QStringList({"a"}));
        QCOMPARE(CharMapProject::rows(p.dock->available()), QStringList({"a"}));
        // One entry for two presses of the button shows that the first press pushed nothing.
        QCOMPARE(p.undoTexts().size(), 1);
    }

    // Merging keeps, per image, the lower map's choice, and leaves the stack as it was.
    void merge()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.addMap(QStringLiteral("b"));
        CharacterMap legs;
        legs.name = QStringLiteral("legs");
        // An empty address as the replacement hides the image.
        legs.addMap(p.file("body/leg.png")->address(), Address());
        p.entity()->appendCharMap(legs, -1);
        // b and a both replace the arm while legs hides the leg. Since a is lowest, its arm image
        // must win in the merged map.
        p.activate({"b", "legs", "a"});

        QTest::mouseClick(p.dock->ui.mergeMapButton, Qt::LeftButton);
        QVERIFY(p.dock->ui.mergeFrame->isVisibleTo(p.dock.data()));
        // The first merge is confirmed with nothing typed and gets the name CharMap. The second
        // types that same name, now taken, and gets CharMap_000.
        QTest::mouseClick(p.dock->ui.mergeActiveOkButton, Qt::LeftButton);
        QTest::mouseClick(p.dock->ui.mergeMapButton, Qt::LeftButton);
        QTest::keyClicks(p.dock->ui.mergeActiveLineEdit, QStringLiteral("CharMap"));
        QTest::mouseClick(p.dock->ui.mergeActiveOkButton, Qt::LeftButton);

        QCOMPARE(p.mapNames(), QStringList({"a", "b", "legs", "CharMap", "CharMap_000"}));
        QCOMPARE(p.activeNames(), QStringList({"b", "legs", "a"}));
        // Merged maps are added to the entity but not activated, so both turn up in the available
        // list.
        QCOMPARE(CharMapProject::rows(p.dock->available()), QStringList({"CharMap", "CharMap_000"}));
        QVERIFY(!p.dock->ui.mergeFrame->isVisibleTo(p.dock.data()));
        QVERIFY(p.dock->ui.mergeActiveLineEdit->text().isEmpty());
        CharacterMap* merged = p.entity()->charMapFromName(QStringLiteral("CharMap"));
        // Three active maps fold into two instructions because b and a address the same image. The
        // arm comes first, with a's replacement, and the leg second, with none.
        QCOMPARE(merged->instructions.size(), 2);
        QCOMPARE(merged->instructions.at(0).original->file(false), p.file("body/arm.png"));
        QCOMPARE(merged->instructions.at(0).replacement->file(false), p.file("alt/a.png"));
        QCOMPARE(merged->instructions.at(1).replacement->file(false), nullptr);
    }

    // The bake copies the entity with the stack written into its keys: hidden images lose
    // their keys and references in the copy only; undo and redo give the same bake.
    void bake()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("b"));
        CharacterMap legs;
        legs.name = QStringLiteral("legs");
        legs.addMap(p.file("body/leg.png")->address(), Address());
        p.entity()->appendCharMap(legs, -1);
        p.addMap(QStringLiteral("c"));
        // c stays out of the stack, which lets the checks below tell baked maps from those merely
        // copied.
        p.activate({"b", "legs"});
        const QStringList sourceKeys = keyImages(p.entity());
        // The saved project from before the bake, against which both undos are compared.
        const QByteArray before = p.main->saved();

        QTest::mouseClick(p.dock->ui.bakeMapButton, Qt::LeftButton);
        // The name the dock offers is read rather than fixed here. It only has to be filled in and
        // differ from the source entity's name, and the copy and the undo text must then use it.
        const QString proposed = p.dock->ui.bakeActiveLineEdit->text();
        QVERIFY(!proposed.isEmpty() && proposed != p.entity()->name());
        QTest::mouseClick(p.dock->ui.bakeActiveOkButton, Qt::LeftButton);

        QCOMPARE(p.document().entityCount(), 2);
        Entity* baked = p.document().entity(1);
        // The arm keeps its keys at 0 and 500, now with b's image, while the leg's keys are gone
        // because legs hides it.
        const QStringList bakedKeys{"arm@0:alt/b.png", "arm@500:alt/b.png"};
        // Used after the bake and again after redo. It fetches the copy by index each time, so it
        // does not rely on redo bringing back the same object.
        auto checkBaked = [&]() {
            Entity* copy = p.document().entity(1);
            QVERIFY(copy);
            QCOMPARE(copy->name(), proposed);
            QCOMPARE(keyImages(copy), bakedKeys);
            QCOMPARE(refNames(copy), QStringList({"arm", "arm"}));
            // Copied into a QStringList so that both sides of the comparison have the same type.
            QStringList maps;
            for (const QString& name : copy->charMapNames())
                maps << name;
            // b and legs are already written into the copy's keys, so only the inactive c remains
            // as a map there.
            QCOMPARE(maps, QStringList{"c"});
            QCOMPARE(keyImages(p.entity()), sourceKeys);
            QCOMPARE(refNames(p.entity()), QStringList({"arm,leg", "arm,leg"}));
        };
        checkBaked();
        QVERIFY(baked->activeCharMaps().isEmpty());
        QCOMPARE(p.activeNames(), QStringList({"b", "legs"}));
        QCOMPARE(p.undoTexts(), QStringList{"bake active maps to new entity " + proposed});
        QVERIFY(!p.dock->ui.bakeFrame->isVisibleTo(p.dock.data()));

        p.main->stack.undo();
        QCOMPARE(p.document().entityCount(), 1);
        QCOMPARE(p.main->saved(), before);
        p.main->stack.redo();
        checkBaked();
        // Undoing a second time shows that redo left nothing behind that the first undo would have
        // removed.
        p.main->stack.undo();
        QCOMPARE(p.main->saved(), before);
    }

    // A stack saved with three maps comes back in its order after Clear Active.
    void stackFileRoundTrip()
    {
        Prompted prompted;
        CharMapProject p;
        for (const char* name : {"a", "b", "c", "d"})
            p.addMap(QString::fromLatin1(name));
        p.activate({"c", "a", "d"});
        // The second path climbs out of the project folder and must be missing from the saved
        // file.
        p.entity()->paletteSwaps = QStringList{"skin/tan.png", "../escape.png"};
        const QString path = p.folder.path + "stack.kelm";
        prompted.prompts.saveFileNames << path;
        QTest::mousePress(p.dock->ui.saveKelm, Qt::LeftButton);
        QTest::mouseRelease(p.dock->ui.saveKelm, Qt::LeftButton);
        // The file is read as plain JSON, apart from the dock's loader, so a mistake shared by
        // saving and loading cannot hide. "cm" holds the active map names from top to bottom, "ps"
        // the palettes.
        const QVariantMap kelm = Json::fromFile(path).value(QStringLiteral("kelm")).toMap();
        QCOMPARE(kelm.value("cm").toStringList(), QStringList({"c", "a", "d"}));
        QCOMPARE(kelm.value("ps").toStringList(), QStringList{"skin/tan.png"});

        QTest::mouseClick(p.dock->ui.clearActiveButton, Qt::LeftButton);
        // Loading adds to the palettes already there, so without this clear skin/tan.png would be
        // listed twice.
        p.entity()->paletteSwaps.clear();
        prompted.prompts.openFileLists << QStringList{path};
        QTest::mousePress(p.dock->ui.loadKelm, Qt::LeftButton);
        QTest::mouseRelease(p.dock->ui.loadKelm, Qt::LeftButton);
        QCOMPARE(p.activeNames(), QStringList({"c", "a", "d"}));
        QCOMPARE(CharMapProject::rows(p.dock->active()), QStringList({"c", "a", "d"}));
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"skin/tan.png"});
        QCOMPARE(p.armShows(), QStringLiteral("alt/d.png"));
        QCOMPARE(p.undoTexts(), QStringList());
        QVERIFY(prompted.prompts.warnings.isEmpty());
    }

    // Loading: the file's maps become the stack (unknown names skipped), its palettes are
    // added to the entity's; a file that cannot be read changes nothing and says so.
    void stackFileLoads_data()
    {
        QTest::addColumn<QByteArray>("content");
        // How many times the same file is loaded in a row.
        QTest::addColumn<int>("loads");
        QTest::addColumn<QStringList>("active");
        QTest::addColumn<QStringList>("palettes");
        QTest::addColumn<bool>("warned");
        // An empty "cm" still replaces the stack, so the a that was active goes, while old.png
        // stays because palettes are only added to.
        QTest::newRow("empty stack") << QByteArray(R"({"kelm": {"cm": [], "ps": []}})") << 1 << QStringList()
                                     << QStringList{"old.png"} << false;
        QTest::newRow("unknown map skipped") << QByteArray(R"({"kelm": {"cm": ["b", "ghost", "a"], "ps": []}})") << 1
                                             << QStringList({"b", "a"}) << QStringList{"old.png"} << false;
        // The stack is replaced on each load and holds b once. Palettes are appended on each load
        // without a check for duplicates, so p.png appears twice.
        QTest::newRow("twice") << QByteArray(R"({"kelm": {"cm": ["b"], "ps": ["p.png"]}})") << 2 << QStringList{"b"}
                               << QStringList({"old.png", "p.png", "p.png"}) << false;
        // The JSON is cut off, so the load must fail and leave the starting stack and palettes as
        // they were.
        QTest::newRow("not json") << QByteArray("{\"kelm\": [") << 1 << QStringList{"a"} << QStringList{"old.png"}
                                  << true;
        QTest::newRow("missing file") << QByteArray() << 1 << QStringList{"a"} << QStringList{"old.png"} << true;
    }
    void stackFileLoads()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, loads);
        QFETCH(QStringList, active);
        QFETCH(QStringList, palettes);
        QFETCH(bool, warned);
        Prompted prompted;
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.addMap(QStringLiteral("b"));
        p.activate({"a"});
        p.entity()->paletteSwaps = QStringList{"old.png"};
        const QString path = p.folder.path + "load.kelm";
        // Empty content means no file is written, which gives the "missing file" row a path that
        // does not exist.
        if (!content.isEmpty())
            p.folder.text(QStringLiteral("load.kelm"), content);
        for (int i = 0; i < loads; ++i) {
            prompted.prompts.openFileLists << QStringList{path};
            QTest::mousePress(p.dock->ui.loadKelm, Qt::LeftButton);
            QTest::mouseRelease(p.dock->ui.loadKelm, Qt::LeftButton);
        }
        QCOMPARE(p.activeNames(), active);
        QCOMPARE(CharMapProject::rows(p.dock->active()), active);
        QCOMPARE(p.entity()->paletteSwaps, palettes);
        // One warning is expected for each failed load, and none when the load works, even if an
        // unknown map was skipped.
        QCOMPARE(prompted.prompts.warnings.size(), warned ? loads : 0);
    }

    // A save that cannot be written leaves the old file and says so; a cancelled one writes nothing.
    void stackFileSaveFailures()
    {
        Prompted prompted;
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.activate({"a"});
        // No file name has been scripted, so the dialog opens and counts as cancelled: no warning,
        // and no .kelm file in the folder.
        QTest::mousePress(p.dock->ui.saveKelm, Qt::LeftButton);
        QCOMPARE(prompted.prompts.saveDialogs.size(), 1);
        QVERIFY(prompted.prompts.warnings.isEmpty());
        QCOMPARE(QDir(p.folder.path).entryList({"*.kelm"}), QStringList());

        // The folder in this path does not exist, so the file cannot be created, and the save must
        // not create the folder to make it work.
        prompted.prompts.saveFileNames << p.folder.path + "missing/folder/stack.kelm";
        QTest::mousePress(p.dock->ui.saveKelm, Qt::LeftButton);
        QCOMPARE(prompted.prompts.warnings.size(), 1);
        QVERIFY(!QFileInfo::exists(p.folder.path + "missing/folder/stack.kelm"));

        // A link at the chosen name is not written through.
        QTemporaryDir outside;
        const QString kept = outside.filePath("kept.kelm");
        QVERIFY(putBytes(kept, "kept"));
        // Makes linked.kelm in the project folder a link to the file outside it.
        QVERIFY(QFile::link(kept, p.folder.path + "linked.kelm"));
        prompted.prompts.saveFileNames << p.folder.path + "linked.kelm";
        QTest::mousePress(p.dock->ui.saveKelm, Qt::LeftButton);
        // Warnings add up over the test: one from the missing folder and one from the link.
        QCOMPARE(prompted.prompts.warnings.size(), 2);
        QCOMPARE(fileBytes(kept), QByteArray("kept"));
        // The link itself must survive too, rather than being replaced by an ordinary file.
        QVERIFY(QFileInfo(p.folder.path + "linked.kelm").isSymLink());
    }

    // One palette window at a time; once closed the button opens another.
    void paletteButton()
    {
        CharMapProject p;
        QTest::mousePress(p.dock->ui.managePaletteButton, Qt::LeftButton);
        // A QPointer turns null when its dialog is deleted, which is how the test sees that the
        // window is really gone.
        QPointer<PaletteDialog> first = p.dock->paletteDialog.data();
        QVERIFY(first);
        QTest::mousePress(p.dock->ui.managePaletteButton, Qt::LeftButton);
        // The second press must not add another dialog while the first is open.
        QCOMPARE(p.dock->findChildren<PaletteDialog*>().size(), 1);
        first->reject();
        // Deletion may wait for the event loop, so this keeps processing events until the pointer
        // is null or the time runs out.
        QTRY_VERIFY(!first);
        QTest::mousePress(p.dock->ui.managePaletteButton, Qt::LeftButton);
        QVERIFY(p.dock->paletteDialog);
        QVERIFY(p.dock->paletteDialog != first);
        p.dock->paletteDialog->close();
    }
};

// Supplies main with an application object and runs the test class. As that class is declared in a
// .cpp file with Q_OBJECT, its moc output has to be included below.
QTEST_MAIN(TestCharacterMapDock)
#include "tst_charactermapdock.moc"
