/*
 * Bakes a small project from a temporary folder into files there and checks the result, the
 * warnings and what is left on disk when a bake is refused, cancelled or fails. Project creates
 * the images, the sound and a document that uses them; start() begins a job and bake() also runs
 * the event loop until the job ends. The ending of the file name selects XML or JSON, read back
 * through xml() and json(). The job works from the event loop, so a test can act between start()
 * and the end: press Cancel, or put a folder in the way.
 */
#include <QtTest>
#include <QDirIterator>
#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

#include "document/file.h"
#include "document/json.h"
#include "document/bakejob.h"
#include "document/ui/jobprogresswindow.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

void writeImage(const QString& path, int width, int height)
{
    // Saving an image does not create its folder, so that has to be there first.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.save(path);
}

// A project folder with image a and sound s in folder A and image b in B; the
// sprite "body" shows a from 0 and b from 500, the sound object plays s at 0.
struct Project
{
    // The files are written before the document is pointed at the folder and asked for them. The
    // objects' keys then refer to the File entries obtained here.
    Project()
    {
        writeImage(dir.filePath(QStringLiteral("A/a.png")), 4, 2);
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        TestSupport::writeFileBytes(dir.filePath(QStringLiteral("A/s.wav")), QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
        writeImage(dir.filePath(QStringLiteral("B/b.png")), 6, 3);
        KelxData& document = canvas.fixture.document;
        document.setFilePath(dir.path());
        a = document.file(QStringLiteral("A/a.png"), true);
        s = document.file(QStringLiteral("A/s.wav"), true);
        b = document.file(QStringLiteral("B/b.png"), true);
        // Four frames over the animation: at 0 and 250 body shows image a, at 500 and 750 image b.
        canvas.fixture.animation->setSnappingInterval(250);
        Object* body = canvas.fixture.addObject(QStringLiteral("body"), SpriteObjectType);
        Object* step = canvas.fixture.addObject(QStringLiteral("step"), SoundObjectType);
        canvas.fixture.addRef(canvas.fixture.addMainlineKey(0), body);
        canvas.fixture.addKey(body, 0)->fileInfo().setFile(a);
        canvas.fixture.addKey(body, 500)->fileInfo().setFile(b);
        canvas.fixture.addKey(step, 0)->fileInfo().setFile(s);
        canvas.show(0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Starts the bake; null when none started.
    BakeJob* start(const QString& name) { return canvas.fixture.document.saveBakedFile(dir.path(), path(name)); }
    // The bake run to its end by the loop; whether it succeeded.
    bool bake(const QString& name)
    {
        // A null job means that the bake was refused at once; there is nothing to wait for.
        BakeJob* job = start(name);
        if (!job)
            return false;
        // Connected before the event loop runs again, so the end of the job cannot be missed.
        QSignalSpy ended(job, &LongJob::ended);
        // True for the outcome Succeeded alone; a cancelled or failed job and one still running
        // after a minute give false.
        return ended.wait(60000) && ended.first().first().value<LongJob::Outcome>() == LongJob::Succeeded;
    }
    QDomElement xml(const QString& name)
    {
        QDomDocument document;
        // Text that does not parse gives a null element, whose tag name and attributes read as
        // empty, so comparisons with it fail.
        if (!document.setContent(TestSupport::fileBytes(path(name))))
            return QDomElement();
        return document.documentElement();
    }
    QVariantMap json(const QString& name) { return Json::decodeBytes(TestSupport::fileBytes(path(name))); }

    QTemporaryDir dir;
    DocumentCanvas canvas;
    // Warnings are collected here, which lets the tests count them and look at their text.
    ScriptedPrompts prompts;
    File* a;
    File* s;
    File* b;
};

// Every file below folder, hidden ones too.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // Directory order is not fixed; sorted lists can be compared before and after a bake.
    found.sort();
    return found;
}

// The bytes of the files below folder that the program holds open: a file being
// written, unnamed until it takes its place.
qint64 openBytes(const QString& folder)
{
    // The descriptor links below lead to real paths, so links in the folder's own path are
    // resolved first. The final slash keeps out a neighbour whose name merely begins the same way.
    const QString inside = QDir(folder).canonicalPath() + QLatin1Char('/');
    qint64 bytes = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // An unnamed file makes its descriptor look like a broken link, and QDir lists those only with
    // the System filter.
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = descriptors.filePath(fd);
        struct stat status;
        // stat() on the descriptor's path reaches the open file itself, even when it has no name
        // in the folder.
        if (QFile::symLinkTarget(path).startsWith(inside) && ::stat(QFile::encodeName(path).constData(), &status) == 0)
            bytes += status.st_size;
    }
    return bytes;
}

// The job progress windows there are now.
QList<JobProgressWindow*> progressWindows()
{
    QList<JobProgressWindow*> found;
    // Taken before and after a bake starts, the difference of two such lists is that bake's
    // window.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<JobProgressWindow*>(widget))
            found << progress;
    return found;
}

QStringList names(const QDomElement& root)
{
    QStringList found;
    // Reads the direct "fi" children in the order written, which for XML is not the order of their
    // indexes.
    for (QDomElement entry = root.firstChildElement(QStringLiteral("fi")); !entry.isNull();
         entry = entry.nextSiblingElement(QStringLiteral("fi")))
        found << entry.attribute(QStringLiteral("nm"));
    return found;
}

}

class TestBakedProject : public QObject
{
    Q_OBJECT

private slots:
    void filesAreIndexedImagesFirst()
    {
        Project project;
        QVERIFY(project.bake(QStringLiteral("out.kelxb")));
        const QDomElement root = project.xml(QStringLiteral("out.kelxb"));
        QCOMPARE(root.tagName(), QStringLiteral("baked_kelvane_data"));
        // XML lists the files folder by folder, with the sound between the two images.
        QCOMPARE(names(root), (QStringList{"A/a.png", "A/s.wav", "B/b.png"}));
        QCOMPARE(root.firstChildElement(QStringLiteral("fi")).attribute(QStringLiteral("w")), QStringLiteral("4"));
        // The index counts images before sounds, so b is 1 although it stands third in the XML
        // list. The frame records refer to files by this index.
        QCOMPARE(project.a->flattenedSort(), 0);
        QCOMPARE(project.b->flattenedSort(), 1);
        QCOMPARE(project.s->flattenedSort(), 2);

        const QDomElement animation =
            root.firstChildElement(QStringLiteral("ent")).firstChildElement(QStringLiteral("anim"));
        QCOMPARE(animation.attribute(QStringLiteral("ivr")), QStringLiteral("250"));
        QStringList shown;
        for (QDomElement frame = animation.firstChildElement(QStringLiteral("frm")); !frame.isNull();
             frame = frame.nextSiblingElement(QStringLiteral("frm")))
            shown << frame.firstChildElement(QStringLiteral("spr")).attribute(QStringLiteral("fi"));
        QCOMPARE(shown.size(), 4);
        // The first frame shows a, index 0, and the last, at 750, shows b, index 1.
        QCOMPARE(shown.first(), QStringLiteral("0"));
        QCOMPARE(shown.last(), QStringLiteral("1"));
        const QDomElement sound = animation.firstChildElement(QStringLiteral("frm")).firstChildElement("snd");
        // "fi" is the sound file's index after both images; "i" is the place of the object step
        // after body.
        QCOMPARE(sound.attribute(QStringLiteral("fi")), QStringLiteral("2"));
        QCOMPARE(sound.attribute(QStringLiteral("i")), QStringLiteral("1"));

        QVERIFY(project.bake(QStringLiteral("out.keljb")));
        const QVariantMap json = project.json(QStringLiteral("out.keljb"));
        QStringList jsonNames;
        for (const QVariant& entry : json.value(QStringLiteral("fi")).toList()) {
            const QVariantMap map = entry.toMap();
            // An entry's name is taken from "name" or, where that is missing, from "nm".
            jsonNames << map.value(QStringLiteral("name"), map.value(QStringLiteral("nm"))).toString();
        }
        // Unlike the XML, the JSON list stands in index order, so an entry's position is its
        // index.
        QCOMPARE(jsonNames, (QStringList{"A/a.png", "B/b.png", "A/s.wav"}));
        const QVariantMap jsonAnimation = json.value(QStringLiteral("ent")).toList().value(0).toMap()
                                              .value(QStringLiteral("anim")).toList().value(0).toMap();
        // The interval is written in the XML form and left out of the JSON.
        QVERIFY(!jsonAnimation.contains(QStringLiteral("ivr")));
        QCOMPARE(jsonAnimation.value(QStringLiteral("frm")).toList().size(), 4);
    }

    // The JSON form is written as it is made, laid out as the whole tree's encoding
    // (members in key order, indented with tabs when pretty): read back and encoded
    // again, the file gives the same bytes.
    void jsonIsLaidOutAsItsTree_data()
    {
        QTest::addColumn<bool>("pretty");
        QTest::newRow("compact") << false;
        QTest::newRow("pretty") << true;
    }
    void jsonIsLaidOutAsItsTree()
    {
        QFETCH(bool, pretty);
        // The setting is static, so its earlier value is kept and put back.
        const bool prettyBefore = KelvaneSettings::prettifyJson;
        KelvaneSettings::prettifyJson = pretty;
        Project project;
        ModelFixture& fixture = project.canvas.fixture;
        // Covers what JSON has to escape (quote, backslash, control characters) and text outside
        // ASCII; the last two code units form one surrogate pair, a character beyond 16 bits.
        const QString escapes = QStringLiteral("q\"b\\s/\b\f\n\r\t\x01 é 漢 ") + QChar(0xd83d) + QChar(0xde00);
        fixture.entity->setName(QStringLiteral("walker ") + escapes);
        fixture.animation->setName(QStringLiteral("walk ") + escapes);
        Object* box = fixture.addObject(QStringLiteral("box ") + escapes, BoxObjectType);
        fixture.addRef(fixture.animation->mainlineKey(0), box);
        // Very small, very large and fractional numbers, whose text must come out the same from
        // both ways of writing.
        DisplayInfo odd = transform(1e-7, -123456.789, 10.5, 1e21, -2.0);
        odd.setAlpha(0.1);
        fixture.addKey(box, 0, odd);
        // NaN has no form in JSON; the last check of this test makes sure that it is not written
        // as a word.
        fixture.addKey(box, 500, transform(-3.0, 4e-300, 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0));
        // A copy without name or length, so an animation that has no frames to write is laid out
        // as well.
        auto* empty = new Animation(*fixture.animation, false);
        empty->setName(QString());
        empty->setLength(0);
        fixture.entity->appendAnimation(empty);
        // Shown again because objects and keys were added after the constructor did it.
        project.canvas.show(0);
        QVERIFY(project.bake(QStringLiteral("tree.keljb")));
        KelvaneSettings::prettifyJson = prettyBefore;

        const QByteArray bytes = TestSupport::fileBytes(project.path(QStringLiteral("tree.keljb")));
        const QVariantMap tree = Json::decodeBytes(bytes);
        // Both animations have to be read back; two texts that lost the same part would otherwise
        // still compare equal.
        QCOMPARE(tree.value(QStringLiteral("ent")).toList().value(0).toMap().value(QStringLiteral("anim")).toList().size(), 2);
        // The encoder goes by the same setting, so it needs the value the bake ran with.
        KelvaneSettings::prettifyJson = pretty;
        const QByteArray again = Json::encodeUtf8(tree);
        KelvaneSettings::prettifyJson = prettyBefore;
        QCOMPARE(bytes, again);
        // A line break followed by a tab occurs in the indented form; those in the names are
        // escaped and do not count.
        QCOMPARE(bytes.contains("\n\t"), pretty);
        QVERIFY(!bytes.contains("nan") && !bytes.contains("inf"));
    }

    void loopModes_data()
    {
        QTest::addColumn<int>("looping");
        QTest::addColumn<int>("loopTo");
        QTest::addColumn<QString>("lp");
        QTest::addColumn<QString>("lpto");

        // An empty text means that the member is not written: "lp" is absent for plain looping,
        // and "lpto" when the loop goes back to 0.
        QTest::newRow("once") << int(Animation::NotLooping) << 0 << "f" << "";
        QTest::newRow("ping-pong") << int(Animation::PingPong) << 0 << "pp" << "";
        QTest::newRow("looping to 200") << int(Animation::Looping) << 200 << "" << "200";
    }
    void loopModes()
    {
        QFETCH(int, looping);
        QFETCH(int, loopTo);
        QFETCH(QString, lp);
        QFETCH(QString, lpto);
        Project project;
        project.canvas.fixture.animation->setLoopingType(looping);
        project.canvas.fixture.animation->setLoopTo(loopTo);
        QVERIFY(project.bake(QStringLiteral("loop.kelxb")));
        QVERIFY(project.bake(QStringLiteral("loop.keljb")));

        const QDomElement animation = project.xml(QStringLiteral("loop.kelxb"))
                                          .firstChildElement(QStringLiteral("ent"))
                                          .firstChildElement(QStringLiteral("anim"));
        QCOMPARE(animation.attribute(QStringLiteral("lp")), lp);
        QCOMPARE(animation.attribute(QStringLiteral("lpto")), lpto);
        const QVariantMap json = project.json(QStringLiteral("loop.keljb")).value(QStringLiteral("ent")).toList()
                                     .value(0).toMap().value(QStringLiteral("anim")).toList().value(0).toMap();
        // A missing member reads as an empty string, which is what the looping row expects.
        QCOMPARE(json.value(QStringLiteral("lp")).toString(), lp);
        QCOMPARE(json.contains(QStringLiteral("lpto")), !lpto.isEmpty());
    }

    void theNameDecidesTheForm()
    {
        Project project;
        // Upper case must select the form just as lower case does.
        QVERIFY(project.bake(QStringLiteral("upper.KELXB")));
        QCOMPARE(project.xml(QStringLiteral("upper.KELXB")).tagName(), QStringLiteral("baked_kelvane_data"));
        QVERIFY(project.bake(QStringLiteral("upper.KELJB")));
        QCOMPARE(project.json(QStringLiteral("upper.KELJB")).value(QStringLiteral("generator")).toString(),
                 QStringLiteral("Ostrovane Kelvane"));

        // A project file is refused before anything is touched.
        TestSupport::writeFileBytes(project.path(QStringLiteral("walker.kelx")), "<kelvane_data/>");
        QVERIFY(!project.bake(QStringLiteral("walker.kelx")));
        QCOMPARE(TestSupport::fileBytes(project.path(QStringLiteral("walker.kelx"))), QByteArray("<kelvane_data/>"));
        // One warning in total: the refused name gave it, and the two bakes before gave none.
        QCOMPARE(project.prompts.warnings.size(), 1);
    }

    // Cancel on the bake's progress window, pressed while it poses, writes nothing: the old
    // file stays, no other file is left beside it, and the canvas goes back to the
    // animation and time it showed.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        // Cancelled once the text has begun to go down beside the old file.
        QTest::addColumn<bool>("textDown");
        QTest::newRow("XML") << "old.kelxb" << false;
        QTest::newRow("JSON") << "old.keljb" << false;
        QTest::newRow("XML, text on its way") << "old.kelxb" << true;
        QTest::newRow("JSON, text on its way") << "old.keljb" << true;
    }
    void cancelWritesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, textDown);
        Project project;
        Animation* shown = project.canvas.fixture.animation;
        // Baked after the shown one, with more frames than are posed before the press.
        auto* longer = new Animation(*shown, false);
        // At a step of 1 ms this makes a hundred million frames, so the job is still busy when
        // Cancel is pressed.
        longer->setLength(100000000);
        longer->setSnappingInterval(1);
        project.canvas.fixture.entity->appendAnimation(longer);
        // Neither the start nor a time the bake restores by chance; the canvas has to be back at
        // it after the cancel.
        project.canvas.setTime(600);
        TestSupport::writeFileBytes(project.path(name), "old");
        // Taken with the old file in place, so that any file left behind shows up as a difference.
        const QStringList before = filesBelow(project.dir.path());

        const QList<JobProgressWindow*> earlier = progressWindows();
        BakeJob* job = project.start(name);
        QVERIFY(job);
        QSignalSpy ended(job, &LongJob::ended);
        QList<JobProgressWindow*> opened = progressWindows();
        // Windows of earlier bakes may still exist; what remains is the one that belongs to this
        // job.
        for (JobProgressWindow* old : earlier)
            opened.removeAll(old);
        QCOMPARE(opened.size(), 1);
        // The window may be deleted when the job ends, and the pointer then turns null.
        QPointer<JobProgressWindow> progress = opened.first();
        // The click needs a window on screen, so it is shown without waiting for the job to do it.
        progress->showNow();
        QVERIFY(QTest::qWaitForWindowExposed(progress.data()));
        // More frames than the shown animation has means that the bake has gone on to the longer
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(job->value() > BakeJob::frameCount(shown), 60000);
        // Waits until an open file in the project folder has bytes in it, so the cancel also has
        // to discard text already written.
        if (textDown)
            QTRY_VERIFY_WITH_TIMEOUT(openBytes(project.dir.path()) > 0, 120000);
        // The canvas shows the other animation at this moment, so finding the first one there at
        // the end proves that it was put back.
        QCOMPARE(project.canvas.instance->animation(), longer);
        QVERIFY(job->isRunning());
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);

        // No event loop runs between the click and this check: the job ends within the click
        // itself.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QVERIFY(!progress || !progress->isVisible());
        QCOMPARE(TestSupport::fileBytes(project.path(name)), QByteArray("old"));
        QCOMPARE(filesBelow(project.dir.path()), before);
        // Cancelling is not an error, so it is told in the status bar and not by a warning.
        QVERIFY(project.prompts.warnings.isEmpty());
        QCOMPARE(project.canvas.window.statusBar()->currentMessage(),
                 QStringLiteral("Baking cancelled; %1 was left as it was.").arg(project.path(name)));
        QCOMPARE(project.canvas.instance->animation(), shown);
        QCOMPARE(project.canvas.instance->currentTime(false), 600);
    }

    void writeErrorKeepsTheOldFileAndSaysSo()
    {
        Project project;
        // A folder already has the name, so no file can be put there.
        QDir().mkpath(project.path(QStringLiteral("folder.keljb")));
        QVERIFY(!project.bake(QStringLiteral("folder.keljb")));
        QVERIFY(QFileInfo(project.path(QStringLiteral("folder.keljb"))).isDir());
        QCOMPARE(project.prompts.warnings.size(), 1);
    }

    // A bake that cannot put its file in place at its end (a folder took the name
    // meanwhile) ends failed and says so; nothing is left beside the folder.
    void failureAtTheEndIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("XML") << "taken.kelxb";
        QTest::newRow("JSON") << "taken.keljb";
    }
    void failureAtTheEndIsTold()
    {
        QFETCH(QString, name);
        Project project;
        // Holds files and not folders, so the folder made below does not disturb the later
        // comparison.
        const QStringList before = filesBelow(project.dir.path());
        BakeJob* job = project.start(name);
        QVERIFY(job);
        QSignalSpy ended(job, &LongJob::ended);
        // Made after the job has started but before the event loop runs it, so the start succeeds
        // and the trouble appears when the file is to take its place.
        QVERIFY(QDir().mkpath(project.path(name)));
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Failed);
        QVERIFY(QFileInfo(project.path(name)).isDir());
        QCOMPARE(filesBelow(project.dir.path()), before);
        QCOMPARE(project.prompts.warnings.size(), 1);
        // The warning has to name the file concerned.
        QVERIFY2(project.prompts.warnings.first().contains(project.path(name)), qPrintable(project.prompts.warnings.first()));
        // A failure must not be reported as a cancel.
        QVERIFY(!project.canvas.window.statusBar()->currentMessage().contains(QStringLiteral("cancelled")));
    }

    // The bake writes only in the folder chosen: a link at the chosen name is
    // not written through, and the file it leads to stays as it was.
    void linkAtTheNameIsNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("XML") << "linked.kelxb";
        QTest::newRow("JSON") << "linked.keljb";
    }
    void linkAtTheNameIsNotWrittenThrough()
    {
        QFETCH(QString, name);
        Project project;
        // A second folder outside the project; following the link would change a file there.
        QTemporaryDir outside;
        const QString kept = outside.filePath(QStringLiteral("kept"));
        TestSupport::writeFileBytes(kept, "kept");
        QVERIFY(QFile::link(kept, project.path(name)));
        // The bake is refused: the link stays a link, its target keeps its bytes, and the one
        // warning gives the reason.
        QVERIFY(!project.bake(name));
        QCOMPARE(TestSupport::fileBytes(kept), QByteArray("kept"));
        QVERIFY(QFileInfo(project.path(name)).isSymLink());
        QCOMPARE(project.prompts.warnings.size(), 1);
        QVERIFY2(project.prompts.warnings.first().contains(QStringLiteral("is a link")),
                 qPrintable(project.prompts.warnings.first()));
    }
};

QTEST_MAIN(TestBakedProject)
#include "tst_bakedproject.moc"
