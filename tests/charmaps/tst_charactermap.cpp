/*
 * Checks character maps at the model level, with no window: the instruction list of one map,
 * reading a map from XML and JSON, the undoable commands on an entity, the order of the active
 * maps, and applying a stack file from disk. Each test builds its own document and entity, so no
 * state passes from one test to the next. Most results are compared as lists of names or
 * positions, which makes order part of what is tested. The slots ending in _data supply the rows
 * for the test of the same name.
 */
#include <QtTest>

#include <QXmlStreamReader>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "support/fifoguard.h"
#include "support/projectfolderfixture.h"

namespace {

// A document with folders 0 and 1 of two files each, and one entity.
struct MapFixture
{
    MapFixture() : document(&stack)
    {
        // File names follow positions, so file(1, 0) is "f1/0.png". The tests rely on this two by
        // two layout.
        for (int f = 0; f < 2; ++f) {
            Folder* folder = new Folder(QStringLiteral("f%1").arg(f));
            document.appendFolder(folder);
            for (int i = 0; i < 2; ++i)
                folder->appendFile(new File(QStringLiteral("f%1/%2.png").arg(f).arg(i)));
        }
        entity = new Entity(true);
        document.appendEntity(entity, -1);
    }

    File* file(int folder, int index) { return document.fileFromIndexes(folder, index); }

    // A null replacement becomes a default Address, which stands for "no file": the original is
    // then hidden rather than swapped.
    CharacterMap map(const QString& name, File* original, File* replacement)
    {
        CharacterMap made;
        made.name = name;
        made.addMap(original->address(), replacement ? replacement->address() : Address());
        return made;
    }

    QStringList mapNames() const
    {
        QStringList names;
        for (const QString& name : entity->charMapNames())
            names << name;
        return names;
    }

    // Walks up from index 0 until activeMap() gives null, so it relies on null just past the last
    // active map. The names come out in stack order, which can differ from mapNames().
    QStringList activeNames()
    {
        QStringList names;
        for (int i = 0; entity->activeMap(i); ++i)
            names << entity->activeMap(i)->name;
        return names;
    }

    // The stack must be declared before the document: members are built in this order, and the
    // document's constructor takes the stack's address. They are destroyed in reverse, so the
    // stack also outlives the document.
    QUndoStack stack;
    KelxData document;
    Entity* entity;
};

}

class TestCharacterMap : public QObject
{
    Q_OBJECT

private slots:
    void instructions()
    {
        MapFixture f;
        CharacterMap map;
        const Address a = f.file(0, 0)->address();
        const Address b = f.file(0, 1)->address();
        const Address c = f.file(1, 0)->address();
        map.addMap(a, b);
        map.addMap(b, c);
        // A second addMap() for the same original rewrites its instruction in place: a>b, b>c
        // becomes a>none, b>c, still two entries with a first. The returned pointer points into
        // the list, so it is not used again once the append below may have moved the entries.
        MapInstruction* changed = map.addMap(a, Address());
        QCOMPARE(map.instructions.size(), 2);
        QCOMPARE(changed, &map.instructions[0]);
        QVERIFY(changed->replacementPixmap().isNull());
        QCOMPARE(changed->replacement->file(false), nullptr);
        // c appears just as a replacement, so containsFile() has to look at both sides of an
        // instruction. mapFromOriginal() matches originals and gives null when there is none.
        QVERIFY(map.containsFile(c));
        QVERIFY(!map.containsFile(f.file(1, 1)->address()));
        QCOMPARE(map.mapFromOriginal(f.file(0, 1)->id()), &map.instructions[1]);
        QCOMPARE(map.mapFromOriginal(f.file(1, 1)->id()), nullptr);

        // Appending directly goes round addMap() and so gives a second entry for a: a>none, b>c,
        // a>c. removeMap(a) takes out one of the two, leaving two entries.
        map.instructions.append(MapInstruction(a, c));
        map.removeMap(a);
        QCOMPARE(map.instructions.size(), 2);
        QCOMPARE(*map.instructions.at(1).replacement, c);

        // A copy keeps the id of its source, while a newly made map gets a different one.
        const CharacterMap copy = map;
        QCOMPARE(copy.id, map.id);
        QVERIFY(CharacterMap().id != map.id);
    }

    // Entries address files by folder and file position. Each instruction is
    // checked as "original>replacement" positions, "-" for no file. In XML a
    // "map" nested in a "map" is read as the next entry.
    void readers_data()
    {
        QTest::addColumn<bool>("xml");
        QTest::newRow("xml") << true;
        QTest::newRow("json") << false;
    }
    void readers()
    {
        QFETCH(bool, xml);
        MapFixture f;
        CharacterMap map;
        // The input carries its own id, 3. The map must keep the id it was built with, so that is
        // noted before reading.
        const int freshId = map.id;
        if (xml) {
            QXmlStreamReader reader(QStringLiteral(R"(<entity><character_map id="3" name="winter">
                <map folder="0" file="1"/>
                <map folder="-1" file="0" target_folder="0" target_file="0"><map folder="1" file="1"/></map>
                <unknown><map folder="0" file="0"/></unknown>
                <map folder="0" file="0" target_folder="0"/>
                <map folder="9" file="x"/>
                <map folder="1" file="1" target_folder="5" target_file="5"/>
                </character_map><after/></entity>)"));
            // loadFromStream() is called with the reader standing on the character_map start tag.
            // It returns with the reader already on the next start tag, <after>, so a caller that
            // advanced again first would skip that element.
            while (!(reader.isStartElement() && reader.name() == QLatin1String("character_map")))
                reader.readNext();
            map.loadFromStream(&reader, f.entity);
            QVERIFY(reader.isStartElement() && reader.name() == QLatin1String("after"));
        } else {
            // The same entries as the XML, with the nested one written flat, so one expected list
            // serves both formats. File "1" as a string counts as a number, and a null target_file
            // counts as missing.
            map.loadFromJson(
                QVariantMap{{"id", 3},
                            {"name", "winter"},
                            {"map", QVariantList{QVariantMap{{"folder", 0}, {"file", "1"}},
                                                 QVariantMap{{"folder", -1}, {"file", 0}, {"target_folder", 0},
                                                             {"target_file", 0}},
                                                 QVariantMap{{"folder", 1}, {"file", 1}},
                                                 QVariantMap{{"folder", 0}, {"file", 0}, {"target_folder", 0},
                                                             {"target_file", QVariant()}},
                                                 QVariantMap{{"folder", 9}, {"file", "x"}},
                                                 QVariantMap{{"folder", 1}, {"file", 1}, {"target_folder", 5},
                                                             {"target_file", 5}}}}},
                f.entity);
        }
        QCOMPARE(map.name, QStringLiteral("winter"));
        QCOMPARE(map.id, freshId);
        // Joins folder index and row, so the first file of folder 1 reads "10". One digit each is
        // enough for this fixture.
        auto position = [&f](const AddressWrapper& address) -> QString {
            File* file = address->file(false);
            if (!file)
                return QStringLiteral("-");
            return QStringLiteral("%1%2").arg(f.document.indexOfFolder(file->parentFolder())).arg(file->row());
        };
        QStringList read;
        for (const MapInstruction& instruction : map.instructions)
            read << position(instruction.original) + ">" + position(instruction.replacement);
        // Folder -1 resolves to folder 1 here, giving "10>00". Half a target, or a target of 5 and
        // 5 that does not exist, leaves no replacement but keeps the entry. Folder 9 with file "x"
        // also stays, as "->-", so bad entries do not shift the ones after them. The map inside
        // <unknown> adds nothing.
        QCOMPARE(read, QStringList({"01>-", "10>00", "11>-", "00>-", "->-", "11>-"}));
    }

    void commands()
    {
        MapFixture f;
        f.entity->appendCharMap(f.map(QStringLiteral("red"), f.file(0, 0), f.file(0, 1)), -1);
        f.entity->appendCharMap(f.map(QStringLiteral("blue"), f.file(1, 0), nullptr), -1);
        f.entity->makeCharMapActive(QStringLiteral("red"), true);
        // Attached after the setup, so the count below covers just the command steps.
        QSignalSpy refreshed(&f.document, &KelxData::refreshedCharMaps);

        // The name red is taken, so the new map becomes red_000. It lands last despite the 0
        // passed here.
        f.entity->appendCharMapCommand(f.map(QStringLiteral("red"), f.file(1, 1), nullptr), 0);
        QCOMPARE(f.mapNames(), QStringList({"red", "blue", "red_000"}));
        f.stack.undo();
        QCOMPARE(f.mapNames(), QStringList({"red", "blue"}));
        f.stack.redo();
        QCOMPARE(f.mapNames(), QStringList({"red", "blue", "red_000"}));

        // Editing an active map keeps it active and in place; renaming undoes by the new name.
        CharacterMap edited = *f.entity->charMapFromName(QStringLiteral("red"));
        // This is a copy, so the entity's red keeps its single instruction until the command runs.
        // The edit brings a new name and a second instruction, and undo has to take back both.
        edited.name = QStringLiteral("crimson");
        edited.addMap(f.file(1, 1)->address(), Address());
        f.entity->editCharMapCommand(QStringLiteral("red"), edited);
        QCOMPARE(f.mapNames(), QStringList({"crimson", "blue", "red_000"}));
        QCOMPARE(f.activeNames(), QStringList{"crimson"});
        f.stack.undo();
        QCOMPARE(f.mapNames(), QStringList({"red", "blue", "red_000"}));
        QCOMPARE(f.entity->charMapFromName(QStringLiteral("red"))->instructions.size(), 1);
        f.stack.redo();

        // A deleted active map comes back last and inactive.
        f.entity->deleteCharMapCommand(QStringLiteral("crimson"));
        QCOMPARE(f.activeNames(), QStringList());
        f.stack.undo();
        QCOMPARE(f.mapNames(), QStringList({"blue", "red_000", "crimson"}));
        QCOMPARE(f.activeNames(), QStringList());
        // Eight steps ran since the spy was attached: append, undo, redo, edit, undo, redo,
        // delete, undo. The check is a lower bound, so a step may signal more than once.
        QVERIFY(refreshed.count() >= 7);

        const int pushed = f.stack.count();
        f.entity->editCharMapCommand(QStringLiteral("none"), edited);
        f.entity->deleteCharMapCommand(QStringLiteral("none"));
        QCOMPARE(f.stack.count(), pushed);
    }

    void activeStack()
    {
        MapFixture f;
        for (const char* name : {"a", "b", "c"})
            f.entity->appendCharMap(f.map(QString::fromLatin1(name), f.file(0, 0), nullptr), -1);
        // Here the last argument is a position: the second a is renamed a_000 and goes in at index
        // 1, where -1 would append.
        f.entity->appendCharMap(f.map(QStringLiteral("a"), f.file(0, 0), nullptr), 1);
        QCOMPARE(f.mapNames(), QStringList({"a", "a_000", "b", "c"}));
        f.entity->makeCharMapActive(QStringLiteral("c"), true);
        f.entity->makeCharMapActive(QStringLiteral("a"), true);
        f.entity->makeCharMapActive(QStringLiteral("b"), true);
        // Activating a again does not move it, and switching off a_000, which was not active,
        // changes nothing. The stack is thus in order of first activation, c, a, b, not in map
        // order.
        f.entity->makeCharMapActive(QStringLiteral("a"), true);
        f.entity->makeCharMapActive(QStringLiteral("a_000"), false);
        QCOMPARE(f.activeNames(), QStringList({"c", "a", "b"}));
        f.entity->deleteCharMap(QStringLiteral("a"));
        f.entity->refreshActiveCharMaps();
        QCOMPARE(f.activeNames(), QStringList({"c", "b"}));
        QCOMPARE(f.entity->activeMap(2), nullptr);

        // The copy must carry both orders: maps a_000, b, c and active maps c, b.
        Entity copy(*f.entity, false);
        QCOMPARE(copy.charMapNames(), f.entity->charMapNames());
        QCOMPARE(copy.activeCharMaps(), f.entity->activeCharMaps());
    }

    // The entity has maps "a" and "b", with "b" in force before the file is read.
    void stackFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("activeAfter");
        // The file replaces the stack instead of adding to it: b was active first, yet the result
        // is a, b. The repeated a keeps its first place.
        QTest::newRow("maps in order, repeated once")
            << QByteArray(R"({"kelm":{"cm":["a","b","a"],"ps":[]}})") << true << QStringList{"a", "b"};
        // Valid JSON without the member is accepted and empties the stack, unlike the refused
        // files below, which leave b active.
        QTest::newRow("no kelm member") << QByteArray(R"({"other":1})") << true << QStringList();
        // One unknown name refuses the whole file, so the known a is not applied either.
        QTest::newRow("unknown map") << QByteArray(R"({"kelm":{"cm":["a","zz"]}})") << false << QStringList{"b"};
        QTest::newRow("unparsable") << QByteArray(R"({"kelm":{"cm":["a")") << false << QStringList{"b"};
        QTest::newRow("not an object") << QByteArray(R"(["a"])") << false << QStringList{"b"};
        QTest::newRow("unreadable") << QByteArray() << false << QStringList{"b"};
        // Refused unread, never waited on.
        QTest::newRow("a pipe") << QByteArray("<pipe>") << false << QStringList{"b"};
        QTest::newRow("a link to /dev/zero") << QByteArray("<zero>") << false << QStringList{"b"};
        // The ps paths do not cause a refusal: a is still applied, and the test expects no palette
        // change.
        QTest::newRow("palette outside its folder")
            << QByteArray(R"({"kelm":{"cm":["a"],"ps":["../a.png","/tmp/x.png"]}})") << true << QStringList{"a"};
    }
    void stackFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(QStringList, activeAfter);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::indexed({qRgb(0, 0, 0), qRgb(1, 2, 3)}));
        Folder* folder = new Folder(QStringLiteral("."));
        project.document.appendFolder(folder);
        folder->appendFile(new File(QStringLiteral("x.png")));
        Entity* entity = new Entity(true);
        project.document.appendEntity(entity, -1);
        for (const char* name : {"a", "b"}) {
            CharacterMap map;
            map.name = QString::fromLatin1(name);
            map.addMap(folder->file(0)->address(), Address());
            entity->appendCharMap(map, -1);
        }
        entity->makeCharMapActive(QStringLiteral("b"), true);
        // Empty content selects a path that is never created, which makes the "unreadable" row.
        const QString path = content.isEmpty() ? project.path("missing.kelm") : project.path("stack.kelm");
        QScopedPointer<FifoGuard> pipe;
        if (content == "<pipe>")
            pipe.reset(new FifoGuard(path));
        else if (content == "<zero>")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (!content.isEmpty())
            project.writeBytes(QStringLiteral("stack.kelm"), content);

        // checkKelm() has to give the same verdict as the load that follows it.
        QCOMPARE(entity->checkKelm(path), accepted);
        QCOMPARE(entity->loadAndApplyKelm(path), accepted);
        if (pipe)
            QVERIFY2(!pipe->readerRead(), "the pipe was read");
        QStringList active;
        for (int i = 0; entity->activeMap(i); ++i)
            active << entity->activeMap(i)->name;
        QCOMPARE(active, activeAfter);
        QCOMPARE(project.document.paletteChanges.count(), 0);
        // Holds for accepted and refused files alike: a load must not leave auto-save suppressed
        // on any way out.
        QCOMPARE(KelvaneSettings::suppressAutoSave(), false);
        QCOMPARE(entity->checkKelm(QString()), false);
        QCOMPARE(entity->loadAndApplyKelm(QString()), false);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included below, after
// the class. The test slots are found through that meta-object.
QTEST_MAIN(TestCharacterMap)
#include "tst_charactermap.moc"
