/*
 * Drives the dialog that saves a scaled copy of a project, then checks both the copy on disk and
 * the project that stays open. Resize builds a small project in a temporary folder and in a
 * document shown on a canvas. A test adds its special case, queues chooser names and overwrite
 * answers in the scripted prompts, and calls save() with a ratio. The queue must be filled before
 * that call, because the dialog has come and gone when it returns. What was asked and warned is
 * then read back from the same prompts, and the files from the temporary folder.
 */
#include <QtTest>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "canvas/entityinstance.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/pictures/imagelimits.h"
#include "export/saveresizedproject.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"
#include "support/fifoguard.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// QtTest can hold a value in a data column only if its type is known to the meta-type system;
// existingFiles() keeps its list of answers in one. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Prompts::OverwriteChoice>)

namespace {

// A project in root/proj/: the box "frame" (200 by 10) keyed at 101, 33 and showing
// img/tiny.png (5 by 3), the sound snd/s.wav, and an object whose timeline has no key.
struct Resize
{
    Resize()
    {
        // The odd sides make rounding visible: at a ratio of 0.5 they become 2.5 by 1.5, which no
        // image can have.
        QImage tiny(5, 3, QImage::Format_ARGB32);
        tiny.fill(Qt::blue);
        // QImage::save() makes no folders, so img has to exist before the picture is written.
        QDir().mkpath(project(QStringLiteral("img")));
        tiny.save(project(QStringLiteral("img/tiny.png")));
        TestSupport::writeFileBytes(project(QStringLiteral("snd/s.wav")), "sound");
        // Folders a chooser would offer.
        QDir().mkpath(path(QStringLiteral("proj2")));
        // A parent folder of its own, so that a name starting with "../" in the copy would land in
        // copies/ and can be told from one that lands beside the project.
        QDir().mkpath(path(QStringLiteral("copies/proj2")));
        document().setFilePath(project(QString()));
        document().projectFileName = project(QStringLiteral("walker.kelx"));
        image = document().file(QStringLiteral("img/tiny.png"), true);
        document().file(QStringLiteral("snd/s.wav"), true);

        frame = canvas.fixture.addObject(QStringLiteral("frame"), BoxObjectType);
        frame->defaultState().displayInfo().setWidth(200);
        frame->defaultState().displayInfo().setHeight(10);
        sprite = canvas.fixture.addObject(QStringLiteral("sprite"), SpriteObjectType);
        MainlineKey* mainline = canvas.fixture.addMainlineKey(0);
        canvas.fixture.addRef(mainline, frame);
        canvas.fixture.addRef(mainline, sprite);
        // Odd values again: halved they are 50.5 and 16.5, so a position rounded to whole numbers,
        // as image sides are, would be noticed.
        key = canvas.fixture.addKey(frame, 0, transform(101, 33));
        spriteKey = canvas.fixture.addKey(sprite, 0);
        spriteKey->fileInfo().setFile(image);
        // This object gets neither a key nor a mainline reference, so each save in these tests
        // also has to get past a timeline with nothing in it to scale.
        canvas.fixture.timelineOf(canvas.fixture.addObject(QStringLiteral("empty"), PointObjectType));
        canvas.fixture.animation->setLength(1000);
        canvas.show(0);
        // A time other than the 0 just shown, so that a canvas put back to the start by a save
        // does not pass for one left alone.
        canvas.setTime(300);
    }
    KelxData& document() { return canvas.fixture.document; }
    // An empty name gives the project folder itself with a slash at its end, the same text the
    // document was given as its file path.
    QString project(const QString& relative) const { return root.filePath(QStringLiteral("proj/") + relative); }
    QString path(const QString& relative) const { return root.filePath(relative); }

    // Opens the dialog, types the ratio and clicks Save; the dialog is gone afterwards.
    void save(const QString& ratio)
    {
        // Nothing here deletes the dialog. The QPointer turns null when the dialog is destroyed,
        // which is how the end of the save is noticed, whether it wrote a copy, was refused or was
        // cancelled.
        QPointer<SaveResizedProject> dialog = new SaveResizedProject(nullptr, &document());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Bones have to be off while the dialog is open. The first test turns them on beforehand
        // and checks that they are on again afterwards. A check that fails in here leaves only
        // save(); the test is marked as failed but its remaining lines still run.
        QVERIFY(!canvas.scene.showBones);
        // Selects the number already in the box, so that the typed ratio replaces it instead of
        // being added to it.
        QTest::keyClick(dialog->ui.ratioSpinBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->ui.ratioSpinBox, ratio);
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Save), Qt::LeftButton);
        // The copy runs from the loop; the dialog goes when it ends.
        QTRY_VERIFY(dialog.isNull());
    }

    // The saved copy's key of the frame and its image entry.
    QDomElement copyElement(const QString& copy, const QString& tag)
    {
        // Takes the first element with the tag in document order. If the file or the tag is
        // missing the result is a null element, whose attributes read as empty and so as 0; the
        // sheet test relies on this to show that a tag is absent.
        QDomDocument xml;
        xml.setContent(TestSupport::fileBytes(path(copy)));
        return xml.elementsByTagName(tag).item(0).toElement();
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed only after
    // the canvas with its document and the prompts are gone.
    QTemporaryDir root;
    DocumentCanvas canvas;
    ScriptedPrompts prompts;
    // Shortcuts into the canvas's document, set in the constructor and never deleted here; they
    // are of use only as long as canvas lives.
    File* image;
    Object* frame;
    Object* sprite;
    TimelineKey* key;
    TimelineKey* spriteKey;
};

}

// QtTest runs a slot once for each row that the slot of the same name ending in _data has set up.
// Each run builds a fresh Resize, so no files, answers or warnings carry over from one row to the
// next.
class TestSaveResizedProject : public QObject
{
    Q_OBJECT

private slots:
    void copyIsScaledAndTheProjectKeepsItsValues()
    {
        // Three names are queued because a refused one brings the chooser up again: the first two
        // each cost a warning, and the third is taken. The name proj2 begins with the letters of
        // proj, so comparing the paths as bare text, without regard to where a folder's name ends,
        // would wrongly refuse it.
        Resize resize;
        resize.canvas.scene.showBones = true;
        resize.prompts.saveFileNames << resize.project(QStringLiteral("copy.kelx"))
                                     << resize.project(QStringLiteral("deep/er/copy.kelx"))
                                     << resize.path(QStringLiteral("proj2/copy.kelx"));
        resize.save(QStringLiteral("0.5"));

        // The project folder and any folder below it are refused; its sibling proj2 is not.
        QCOMPARE(resize.prompts.saveDialogs.size(), 3);
        QCOMPARE(resize.prompts.warnings.size(), 2);
        QVERIFY(resize.prompts.warnings[0].startsWith(QStringLiteral("Cannot save a resized project here|")));
        QVERIFY(!QFileInfo::exists(resize.project(QStringLiteral("copy.kelx"))));

        const QDomElement key = resize.copyElement(QStringLiteral("proj2/copy.kelx"), QStringLiteral("object"));
        QCOMPARE(key.attribute(QStringLiteral("x")).toDouble(), 50.5);
        // The sign differs from the model's: y is 33 in the open project and is written as -16.5,
        // half of it with the axis turned over.
        QCOMPARE(key.attribute(QStringLiteral("y")).toDouble(), -16.5);
        const QDomElement info = resize.copyElement(QStringLiteral("proj2/copy.kelx"), QStringLiteral("obj_info"));
        QCOMPARE(info.attribute(QStringLiteral("w")).toDouble(), 100.0);
        QCOMPARE(info.attribute(QStringLiteral("h")).toDouble(), 5.0);
        const QDomElement file = resize.copyElement(QStringLiteral("proj2/copy.kelx"), QStringLiteral("file"));
        // The sides are rounded to whole pixels, halves upwards: 2.5 becomes 3 and 1.5 becomes 2.
        // The entry in the copy has to agree with the picture written, which is checked next.
        QCOMPARE(file.attribute(QStringLiteral("width")), QStringLiteral("3"));
        QCOMPARE(file.attribute(QStringLiteral("height")), QStringLiteral("2"));
        QCOMPARE(QImage(resize.path(QStringLiteral("proj2/img/tiny.png"))).size(), QSize(3, 2));
        QCOMPARE(TestSupport::fileBytes(resize.path(QStringLiteral("proj2/snd/s.wav"))), QByteArray("sound"));

        // The open project: its values, paths and canvas as before; nothing to redo.
        QCOMPARE(resize.key->displayInfo().x(), 101.0);
        QCOMPARE(resize.key->displayInfo().y(), 33.0);
        QCOMPARE(resize.frame->defaultState().displayInfo().width(), 200.0);
        QVERIFY(!resize.canvas.stack.canRedo());
        QCOMPARE(resize.document().filePath(), resize.project(QString()));
        QCOMPARE(resize.document().projectFileName, resize.project(QStringLiteral("walker.kelx")));
        QVERIFY(resize.canvas.scene.showBones);
        QCOMPARE(resize.canvas.instance->currentTime(false), 300);
    }

    void existingFiles_data()
    {
        QTest::addColumn<QList<Prompts::OverwriteChoice>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("imageReplaced");
        QTest::addColumn<bool>("soundReplaced");

        using Answers = QList<Prompts::OverwriteChoice>;
        // The picture is asked about before the sound, so the first answer goes to img/tiny.png.
        // An answer for all settles both files with one question.
        QTest::newRow("yes to all") << Answers{Prompts::OverwriteAll} << 1 << true << true;
        QTest::newRow("no to all") << Answers{Prompts::KeepAll} << 1 << false << false;
        QTest::newRow("yes, then no") << Answers{Prompts::Overwrite, Prompts::Keep} << 2 << true << false;
        QTest::newRow("no, then yes") << Answers{Prompts::Keep, Prompts::Overwrite} << 2 << false << true;
        // With no answer queued, a question counts as closed: that file is kept, and the next one
        // is still asked about, hence two questions and nothing replaced.
        QTest::newRow("closed") << Answers{} << 2 << false << false;
    }
    void existingFiles()
    {
        QFETCH(QList<Prompts::OverwriteChoice>, answers);
        QFETCH(bool, imageReplaced);
        QFETCH(bool, soundReplaced);
        Resize resize;
        // Both targets exist before the save. The bytes "old" are no picture, so a kept file is
        // recognised by its bytes and a replaced one by its size.
        TestSupport::writeFileBytes(resize.path(QStringLiteral("proj2/img/tiny.png")), "old");
        TestSupport::writeFileBytes(resize.path(QStringLiteral("proj2/snd/s.wav")), "old");
        resize.prompts.saveFileNames << resize.path(QStringLiteral("proj2/copy.kelx"));
        resize.prompts.overwriteChoices = answers;
        resize.save(QStringLiteral("2"));

        // Compares with the value of the row's "questions" column, so that column needs no fetch
        // of its own.
        QTEST(resize.prompts.overwriteQuestions.size(), "questions");
        QCOMPARE(resize.prompts.overwriteQuestions[0], resize.path(QStringLiteral("proj2/img/tiny.png")));
        const QString image = resize.path(QStringLiteral("proj2/img/tiny.png"));
        if (imageReplaced)
            QCOMPARE(QImage(image).size(), QSize(10, 6));
        else
            QCOMPARE(TestSupport::fileBytes(image), QByteArray("old"));
        QCOMPARE(TestSupport::fileBytes(resize.path(QStringLiteral("proj2/snd/s.wav"))),
                 soundReplaced ? QByteArray("sound") : QByteArray("old"));
    }

    void namesLeavingTheProjectMakeNothingOutside()
    {
        Resize resize;
        // Seen from the copy's folder this name means copies/out, and from the project's it means
        // out beside proj. Neither may appear, while the rest of the project is still copied and
        // one warning gives the name.
        resize.document().appendFolder(new Folder(QStringLiteral("../out")));
        resize.prompts.saveFileNames << resize.path(QStringLiteral("copies/proj2/copy.kelx"));
        resize.save(QStringLiteral("1"));

        QVERIFY(QFileInfo::exists(resize.path(QStringLiteral("copies/proj2/copy.kelx"))));
        QVERIFY(!QFileInfo::exists(resize.path(QStringLiteral("copies/out"))));
        QVERIFY(QFileInfo::exists(resize.path(QStringLiteral("copies/proj2/img/tiny.png"))));
        QVERIFY(!QFileInfo::exists(resize.path(QStringLiteral("out"))));
        QCOMPARE(resize.prompts.warnings.size(), 1);
        QVERIFY(resize.prompts.warnings[0].contains(QStringLiteral("../out")));
    }

    // The copy goes only into the chosen folder: a folder that is the
    // project's through a link is refused, a linked images folder there that
    // leads out gets no image, and a link at a file's name is not written
    // through; each refusal is reported.
    void linksLeadingOutGetNothing()
    {
        Resize resize;
        // As text, plink lies outside the project, so the refusal can only come from finding out
        // where the link leads.
        QVERIFY(QFile::link(resize.project(QString()), resize.path(QStringLiteral("plink"))));
        QDir().mkpath(resize.path(QStringLiteral("elsewhere")));
        QDir().mkpath(resize.path(QStringLiteral("proj2/snd")));
        QVERIFY(QFile::link(resize.path(QStringLiteral("elsewhere")), resize.path(QStringLiteral("proj2/img"))));
        TestSupport::writeFileBytes(resize.path(QStringLiteral("kept.wav")), "kept");
        QVERIFY(QFile::link(resize.path(QStringLiteral("kept.wav")), resize.path(QStringLiteral("proj2/snd/s.wav"))));
        resize.prompts.saveFileNames << resize.path(QStringLiteral("plink/copy.kelx"))
                                     << resize.path(QStringLiteral("proj2/copy.kelx"));
        // Consent to overwrite is there if asked for, so a file left alone below is not explained
        // by a question answered with no.
        resize.prompts.overwriteChoices << Prompts::OverwriteAll << Prompts::OverwriteAll;
        resize.save(QStringLiteral("2"));

        QCOMPARE(resize.prompts.saveDialogs.size(), 2);
        QVERIFY(!QFileInfo::exists(resize.project(QStringLiteral("copy.kelx"))));
        QVERIFY(QFileInfo::exists(resize.path(QStringLiteral("proj2/copy.kelx"))));
        // Hidden entries are counted too, so that a leftover file whose name starts with a dot
        // would also fail the check.
        QCOMPARE(QDir(resize.path(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                                          | QDir::Hidden),
                 QStringList());
        QCOMPARE(TestSupport::fileBytes(resize.path(QStringLiteral("kept.wav"))), QByteArray("kept"));
        // Had the copy been written into the project through plink, this picture would have been
        // doubled to 10 by 6.
        QCOMPARE(QImage(resize.project(QStringLiteral("img/tiny.png"))).size(), QSize(5, 3));
        QCOMPARE(resize.prompts.warnings.size(), 2);
        QVERIFY(resize.prompts.warnings[0].startsWith(QStringLiteral("Cannot save a resized project here|")));
        // Both refused files are listed in one warning, the second; the first was about the chosen
        // folder.
        QVERIFY(resize.prompts.warnings[1].contains(QStringLiteral("img")));
        QVERIFY(resize.prompts.warnings[1].contains(QStringLiteral("snd/s.wav")));
    }

    // A sound that is no regular file, or a picture over the image limits, is
    // read for no copy: it is reported and left out, and the rest is copied.
    void unreadableFilesAreLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("sound is a pipe") << "pipe" << "snd/s.wav: not a regular file";
        QTest::newRow("sound links to /dev/zero") << "zero" << "snd/s.wav: not a regular file";
        QTest::newRow("picture too wide") << "wide" << "img/tiny.png: the image could not be read";
    }
    void unreadableFilesAreLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        Resize resize;
        const QString sound = resize.project(QStringLiteral("snd/s.wav"));
        // Declared outside the branches so that the guard lives through the save, and after resize
        // so that it is gone before the temporary folder is removed.
        std::unique_ptr<FifoGuard> pipe;
        if (kind != "wide") {
            // Played by a key, so the copy keeps it in its list whatever its file is.
            ModelFixture& f = resize.canvas.fixture;
            Object* voice = f.addObject(QStringLiteral("voice"), SoundObjectType);
            f.addRef(f.animation->mainlineKey(0), voice);
            TimelineKey* played = f.addKey(voice, 0);
            played->soundInfo().trigger = true;
            played->fileInfo().setFile(resize.document().file(QStringLiteral("snd/s.wav"), false));
        }
        if (kind == "pipe") {
            // The real sound has to go first, as neither a pipe nor a link can be made at a name
            // already taken. Opening a pipe that has no writer blocks, and /dev/zero never ends,
            // so a save that simply read the file would hang.
            QVERIFY(QFile::remove(sound));
            pipe = std::make_unique<FifoGuard>(sound);
            QVERIFY(pipe->isMade());
        } else if (kind == "zero") {
            QVERIFY(QFile::remove(sound));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), sound));
        } else {
            // One pixel over the limit on a side and only one pixel high, so it is the width that
            // is refused and not the amount of pixels.
            QImage wide(ImageLimits::MaxSide + 1, 1, QImage::Format_ARGB32);
            wide.fill(Qt::red);
            QVERIFY(wide.save(resize.project(QStringLiteral("img/tiny.png"))));
        }
        resize.prompts.saveFileNames << resize.path(QStringLiteral("proj2/copy.kelx"));
        resize.save(QStringLiteral("1"));

        QVERIFY(QFileInfo::exists(resize.path(QStringLiteral("proj2/copy.kelx"))));
        QCOMPARE(resize.prompts.warnings.size(), 1);
        // The failure follows straight after the heading's line break and ends the text, so it is
        // the only one listed.
        QVERIFY2(resize.prompts.warnings[0].endsWith(":\n" + failure), qPrintable(resize.prompts.warnings[0]));
        // The part before the first colon is the file's relative name, for example "snd/s.wav"
        // from "snd/s.wav: not a regular file".
        const QString left = failure.section(QLatin1Char(':'), 0, 0);
        QVERIFY(!QFileInfo::exists(resize.path(QStringLiteral("proj2/") + left)));
        const QString other = kind == "wide" ? QStringLiteral("snd/s.wav") : QStringLiteral("img/tiny.png");
        QVERIFY(QFileInfo::exists(resize.path(QStringLiteral("proj2/") + other)));
    }

    // A link at the copy's own name is not written through; nothing is copied.
    void copyNamedByALinkIsRefused()
    {
        Resize resize;
        TestSupport::writeFileBytes(resize.path(QStringLiteral("kept.kelx")), "kept");
        QVERIFY(QFile::link(resize.path(QStringLiteral("kept.kelx")), resize.path(QStringLiteral("proj2/copy.kelx"))));
        resize.prompts.saveFileNames << resize.path(QStringLiteral("proj2/copy.kelx"));
        resize.save(QStringLiteral("2"));

        QCOMPARE(TestSupport::fileBytes(resize.path(QStringLiteral("kept.kelx"))), QByteArray("kept"));
        QCOMPARE(resize.prompts.warnings.size(), 1);
        QVERIFY(resize.prompts.warnings[0].startsWith(QStringLiteral("Resized project not saved|")));
        QVERIFY(resize.prompts.warnings[0].contains(QStringLiteral("is a link")));
        // The refusal has to come before any picture is copied, or the chosen folder would be left
        // with files but no project.
        QVERIFY(!QFileInfo::exists(resize.path(QStringLiteral("proj2/img"))));
        QCOMPARE(resize.key->displayInfo().x(), 101.0);
        QCOMPARE(resize.canvas.stack.count(), 0);
    }

    void sheetFramesBecomePlainImagesOfTheCopy()
    {
        Resize resize;
        QImage sheet(8, 8, QImage::Format_ARGB32);
        sheet.fill(Qt::red);
        QDir().mkpath(resize.project(QStringLiteral("sheets")));
        QVERIFY(sheet.save(resize.project(QStringLiteral("sheets/hero.png"))));
        TestSupport::writeFileBytes(resize.project(QStringLiteral("sheets/hero.json")),
                                    R"({"frames": {"run/a.png": {"frame": {"x": 0, "y": 0, "w": 4, "h": 2},
                                        "rotated": false, "trimmed": false,
                                        "spriteSourceSize": {"x": 0, "y": 0, "w": 4, "h": 2},
                                        "sourceSize": {"w": 4, "h": 2}}},
                                        "meta": {"image": "hero.png"}})");
        // The part in angle brackets names the sheet's description, and the rest is the frame's
        // name within it.
        File* frame = resize.document().file(QStringLiteral("<sheets/hero.json>/run/a.png"), true);
        QVERIFY(frame);
        frame->refreshPixmapToFile(QString());
        // The frame's own 4 by 2, not the sheet's 8 by 8, so doubling it has to give 8 by 4.
        QCOMPARE(frame->pixmap().size(), QSize(4, 2));
        // Only frames in use are kept by a save.
        resize.spriteKey->fileInfo().setFile(frame);
        resize.prompts.saveFileNames << resize.path(QStringLiteral("proj2/copy.kelx"));
        resize.save(QStringLiteral("2"));

        // The frame is written beside where the sheet was, and the copy names it there.
        const QString written = resize.path(QStringLiteral("proj2/sheets/hero/run/a.png"));
        QCOMPARE(QImage(written).size(), QSize(8, 4));
        QVERIFY(resize.copyElement(QStringLiteral("proj2/copy.kelx"), QStringLiteral("atlas")).isNull());
        // Opened afresh from disk, the copy has to find the picture by its new name, in a folder
        // that no longer belongs to a sheet.
        KelxData copy;
        QVERIFY(copy.openFile(resize.path(QStringLiteral("proj2/copy.kelx"))));
        File* plain = copy.file(QStringLiteral("sheets/hero/run/a.png"), false);
        QVERIFY(plain);
        QVERIFY(plain->parentFolder()->spriteSheetName().isEmpty());
        QCOMPARE(plain->pixmap().size(), QSize(8, 4));
        QVERIFY(resize.prompts.warnings.isEmpty());
    }

    void noCopyChangesNothing_data()
    {
        QTest::addColumn<bool>("withFolder");
        QTest::newRow("chooser cancelled") << true;
        QTest::newRow("project without a folder") << false;
    }
    void noCopyChangesNothing()
    {
        QFETCH(bool, withFolder);
        Resize resize;
        if (!withFolder)
            resize.document().setFilePath(QString());
        // Taken after the folder was cleared, so the comparison covers only what the save itself
        // does.
        const QByteArray before = resize.canvas.saved();
        resize.save(QStringLiteral("0.5"));

        // With no name queued the chooser is shown once and cancelled, which needs no warning.
        // Without a project folder the order is the other way round: one warning, and the chooser
        // never opens.
        QCOMPARE(resize.prompts.saveDialogs.size(), withFolder ? 1 : 0);
        QCOMPARE(resize.prompts.warnings.size(), withFolder ? 0 : 1);
        QCOMPARE(resize.canvas.saved(), before);
        QCOMPARE(resize.canvas.stack.count(), 0);
        QVERIFY(QDir(resize.path(QStringLiteral("proj2"))).isEmpty());
    }
};

QTEST_MAIN(TestSaveResizedProject)
#include "tst_saveresizedproject.moc"
