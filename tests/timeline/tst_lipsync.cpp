/*
 * Checks the import of lip-sync files, from text to keys on a mouth. PapagayoFileInfo turns lines
 * of a frame number and a phoneme into a time-ordered list in milliseconds, and applyToTimeline,
 * given a sound key and a mouth timeline, makes one undoable step of keys from it. The tests take
 * that path in order: parsing and its limits, then sprite and sub-entity mouths, then the dialog
 * that drives both. Results are mostly compared as joined strings of time and phoneme, image or
 * animation.
 */
#include <QtTest>

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "document/file.h"
#include "document/lipsyncfile.h"
#include "lipsyncmouth.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"
#include "support/scriptedprompts.h"
#include "timeline/applylipsyncdialog.h"
#include "timeline/papagayofileinfo.h"

namespace {

QString pairsOf(const PapagayoFileInfo& info)
{
    QStringList pairs;
    for (int i = 0; i < info.count(); ++i)
        pairs << QString::number(info.time(i)) + " " + info.phoneme(i);
    return pairs.join(", ");
}

// The reader's message is dropped here, so a refused text shows up as an empty list.
PapagayoFileInfo readLines(const QString& lines, int fps)
{
    QByteArray text = "MohoSwitch1\n" + lines.toUtf8();
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    PapagayoFileInfo info;
    info.read(&buffer, fps);
    return info;
}

QString writeText(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    // Opened without Text, so line ends reach the disk as given. The file is closed when the local
    // goes out of scope, before the caller can read it.
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return file.fileName();
}

const char* const example = "MohoSwitch1\n1 rest\n5 MBP\n10 MBP\n13 E\n";

// The mouth on the main canvas, shown at 0.
struct Mouth : DocumentCanvas, LipSyncMouth
{
    // DocumentCanvas is the first base and so is built first, which makes its fixture usable as an
    // argument for LipSyncMouth; show comes after both.
    explicit Mouth(int soundTime = 0, int mouthTime = 0) : LipSyncMouth(fixture, soundTime, mouthTime) { show(0); }
    File* image(const QString& name) { return fixture.document.file("mouth/" + name + ".png", false); }
    // "time image" for every mouth key.
    QString mouthKeys()
    {
        QStringList keys;
        Timeline* timeline = fixture.timelineOf(mouth);
        for (int i = 0; i < timeline->keyCount(); ++i) {
            TimelineKey* key = timeline->key(i);
            File* file = key->fileInfo().file(false);
            keys << QString::number(key->time(true)) + " " + (file ? file->fileName(false) : QString("-"));
        }
        return keys.join(", ");
    }
};

}

class TestLipSync : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("pairs");
        // A time is frame * 1000 / fps cut to whole milliseconds: 1 * 1000 / 24 gives 41 and 13 *
        // 1000 / 24 gives 541. The MBP at frame 10 repeats the phoneme before it and makes no
        // pair.
        QTest::newRow("example at 24 fps") << "1 rest\n5 MBP\n10 MBP\n13 E\n" << 24 << "41 rest, 208 MBP, 541 E";
        QTest::newRow("same frame replaces") << "4 A\n4 B\n8 C" << 10 << "400 B, 800 C";
        // Frame 5 comes before the pairs kept so far, so both are dropped and the list starts
        // again at 500.
        QTest::newRow("going back keeps time order") << "10 A\n20 B\n5 C\n6 D" << 10 << "500 C, 600 D";
        // The repeat is looked at first: 5 B has the phoneme of the last pair and is skipped, so
        // it doesn't drop the pairs at 1000 and 2000.
        QTest::newRow("going back to the same phoneme") << "10 A\n20 B\n5 B" << 10 << "1000 A, 2000 B";
        // Lines without a space or a phoneme are skipped, while a frame that isn't a number counts
        // as 0, which is why x A gives 0 A.
        QTest::newRow("no space, empty phoneme, no number") << "3\n4 \nx A\n2 B" << 10 << "0 A, 200 B";
        // The part before the last space is 1 2, not a number, so the frame is 0.
        QTest::newRow("last space splits") << "1 2 A" << 10 << "0 A";
        QTest::newRow("negative frame") << "-5 A\n1 B" << 10 << "0 A, 100 B";
        // 2000000000 * 1000 doesn't fit an int, so the time is held at the largest int.
        QTest::newRow("huge frame") << "2000000000 A" << 1 << "2147483647 A";
        QTest::newRow("phonemes that leave a folder")
            << "1 ../up\n2 a/b\n3 a\\b\n4 ..\n5 ok" << 10 << "500 ok";
        QTest::newRow("header only") << "" << 24 << "";
        // A rate of 0 gives no time for a frame, so no pair is kept.
        QTest::newRow("rate 0") << "1 A" << 0 << "";
    }
    void reading()
    {
        QFETCH(QString, lines);
        QFETCH(int, fps);
        QFETCH(QString, pairs);
        QCOMPARE(pairsOf(readLines(lines, fps)), pairs);
    }

    // A line, the count of lines and the whole text each have a limit: text
    // at a limit is read, text past it is refused whole with the reason.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("refusal");
        const QByteArray header = "MohoSwitch1\n";
        const QByteArray longest = "1 " + QByteArray(LipSyncFile::MaxLineBytes - 2, 'A');
        QTest::newRow("longest line") << header + longest << QString("100 " + longest.mid(2)) << "";
        QTest::newRow("line one byte longer")
            << header + "1 A\n" + longest + "A" << "" << "line 3 is longer than 1024 bytes";
        // One letter makes way for the carriage return, so the line with it is at the limit. The
        // phoneme excludes it, which leaves the letters of longest.mid(3).
        QTest::newRow("long line kept by a carriage return")
            << header + longest.left(longest.size() - 1) + "\r\n2 B" << QString("100 " + longest.mid(3) + ", 200 B")
            << "";
        QTest::newRow("a header over the limit") << QByteArray(LipSyncFile::MaxLineBytes + 1, 'H') + "\n1 A" << ""
                                                 << "line 1 is longer than 1024 bytes";
        // Header, 1 A and 2 B are three lines, and the MaxLines - 3 blank ones between them bring
        // the text to the limit.
        const QByteArray lines = header + "1 A\n" + QByteArray(LipSyncFile::MaxLines - 3, '\n') + "2 B";
        QTest::newRow("most lines") << lines << "100 A, 200 B" << "";
        QTest::newRow("one line more") << lines + "\n3 C" << "" << "the file has more than 200000 lines";
        // Filled with lines of no space, which are skipped.
        QByteArray largest = header + "1 A\n";
        // Adds lines of up to 1001 bytes, below the line limit, and cuts the last so that its
        // newline is byte MaxBytes: with 5 bytes left it adds 4 letters and a newline. The lines
        // number a few thousand, so neither other limit is met.
        while (largest.size() < LipSyncFile::MaxBytes)
            largest += QByteArray(qMin<qint64>(1000, LipSyncFile::MaxBytes - largest.size() - 1), 'x') + "\n";
        QTest::newRow("largest text") << largest << "100 A" << "";
        QTest::newRow("one byte more") << largest + "\n" << ""
                                       << "the file is larger than 4 MB, the most a lip-sync file may be";
    }
    void limits()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, pairs);
        QFETCH(QString, refusal);
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        PapagayoFileInfo info;
        // An empty message means that the text was read.
        QCOMPARE(info.read(&buffer, 10), refusal);
        QCOMPARE(pairsOf(info), pairs);
    }

    void readingAFile()
    {
        QTemporaryDir dir;
        PapagayoFileInfo info;
        info.setFile(writeText(dir, "a.dat", QByteArray(example).replace("\n", "\r\n")), 24);
        QCOMPARE(pairsOf(info), QString("41 rest, 208 MBP, 541 E"));
        // The same object still holds three pairs; a file that can't be opened has to clear them.
        info.setFile(dir.filePath("missing.dat"), 24);
        QVERIFY(info.isEmpty());
        QCOMPARE(info.time(0), -1);
        QCOMPARE(info.phoneme(-1), QString());
    }

    // The example makes three keys with their images in one step, which undo takes back.
    void applyMakesKeysInOneStep_data()
    {
        QTest::addColumn<int>("soundTime");
        QTest::addColumn<QString>("keys");
        // The first key is the mouth's own at 0; the import adds the other three.
        QTest::newRow("sound at 0") << 0 << "0 mouth/rest.png, 41 mouth/rest.png, 208 mouth/MBP.png, 541 mouth/E.png";
        QTest::newRow("sound at 100") << 100
                                      << "0 mouth/rest.png, 141 mouth/rest.png, 308 mouth/MBP.png, 641 mouth/E.png";
    }
    void applyMakesKeysInOneStep()
    {
        QFETCH(int, soundTime);
        QFETCH(QString, keys);
        Mouth m(soundTime);
        const QString keysBefore = m.mouthKeys();
        PapagayoFileInfo info = readLines("1 rest\n5 MBP\n10 MBP\n13 E\n", 24);
        info.applyToTimeline(m.soundKey, m.fixture.timelineOf(m.mouth));
        QCOMPARE(m.mouthKeys(), keys);
        QCOMPARE(m.undoTexts(), QStringList{"Added lipsync frames for mouth"});
        m.stack.undo();
        QCOMPARE(m.mouthKeys(), keysBefore);
        m.stack.redo();
        QCOMPARE(m.mouthKeys(), keys);
        m.stack.undo();
        // Saving drops unused images, so it comes last.
        Mouth untouched(soundTime);
        QCOMPARE(m.saved(), untouched.saved());
    }

    // A later triggered sound key ends the import; a key at exactly its time is still made.
    void aTriggeredKeyEndsTheSound_data()
    {
        QTest::addColumn<bool>("trigger");
        QTest::addColumn<QString>("keys");
        QTest::newRow("triggered") << true << "0 mouth/rest.png, 500 mouth/MBP.png, 1000 mouth/E.png";
        QTest::newRow("not triggered") << false
                                       << "0 mouth/rest.png, 500 mouth/MBP.png, 1000 mouth/E.png, 1500 mouth/rest.png";
    }
    void aTriggeredKeyEndsTheSound()
    {
        QFETCH(bool, trigger);
        QFETCH(QString, keys);
        Mouth m;
        m.fixture.animation->setLength(3000);
        m.fixture.addMainlineKey(1000);
        m.fixture.addKey(m.voice, 1000)->soundInfo().trigger = trigger;
        // The phonemes fall at 500, 1000 and 1500, the middle one exactly on the second sound key.
        PapagayoFileInfo info = readLines("5 MBP\n10 E\n15 rest", 10);
        info.applyToTimeline(m.soundKey, m.fixture.timelineOf(m.mouth));
        QCOMPARE(m.mouthKeys(), keys);
    }

    // Keys already inside a phoneme take its image; a phoneme without an image
    // keeps the one shown at its time (here the key at 300 before it changed).
    void existingKeysAndMissingImages()
    {
        Mouth m;
        m.fixture.addMainlineKey(300);
        m.fixture.addKey(m.mouth, 300)->fileInfo().setFile(m.image("other"));
        // MBP lasts from 200 to 500 and covers the key at 300, so the image for 500 has to be
        // taken before that key is rewritten.
        PapagayoFileInfo info = readLines("2 MBP\n5 missing\n7 E", 10);
        info.applyToTimeline(m.soundKey, m.fixture.timelineOf(m.mouth));
        QCOMPARE(m.mouthKeys(), QString("0 mouth/rest.png, 200 mouth/MBP.png, 300 mouth/MBP.png, "
                                        "500 mouth/other.png, 700 mouth/E.png"));
    }

    // On a sub-entity mouth each phoneme switches to the animation of that
    // name; a phoneme without one keeps the animation shown at its time.
    void subEntityMouth()
    {
        Mouth m;
        for (const char* name : {"rest", "MBP", "E"}) {
            auto* animation = new Animation(name);
            animation->setLength(1000);
            m.fixture.entity->appendAnimation(animation);
        }
        Object* face = m.fixture.addObject("face", SubEntityObjectType);
        m.fixture.addRef(m.fixture.animation->mainlineKey(0), face);
        m.fixture.addKey(face, 0)->entityInfo().animationAddress() =
            m.fixture.entity->animation(QStringLiteral("rest"))->address();
        PapagayoFileInfo info = readLines("2 MBP\n4 missing\n6 E", 10);
        info.applyToTimeline(m.soundKey, m.fixture.timelineOf(face));
        Timeline* timeline = m.fixture.timelineOf(face);
        QStringList played;
        for (int i = 0; i < timeline->keyCount(); ++i) {
            Animation* animation = timeline->key(i)->entityInfo().animation();
            played << QString::number(timeline->key(i)->time(true)) + " " + (animation ? animation->name() : "-");
        }
        // At 400 the shown animation is the MBP that the import has just put at 200, not the rest
        // that played there before.
        QCOMPARE(played.join(", "), QString("0 rest, 200 MBP, 400 MBP, 600 E"));
        QCOMPARE(m.undoTexts(), QStringList{"Added lipsync frames for face"});
    }

    // Nothing happens for a sound key before the mouth's first key, for a
    // mouth that is no sprite or sub-entity, for a key that is no sound key
    // or for an empty list.
    void refusals()
    {
        const PapagayoFileInfo info = readLines("2 MBP", 10);
        Mouth early(100, 200);
        // Each call works on a copy, so a refusal can't come from a list that an earlier call has
        // changed.
        PapagayoFileInfo(info).applyToTimeline(early.soundKey, early.fixture.timelineOf(early.mouth));
        QCOMPARE(early.stack.count(), 0);
        QCOMPARE(early.mouthKeys(), QString("200 mouth/rest.png"));

        Mouth m;
        Timeline* mouth = m.fixture.timelineOf(m.mouth);
        Object* bone = m.fixture.addObject("bone", BoneObjectType);
        // The bone gets a key, so that its type and not an empty timeline is the reason for the
        // refusal.
        m.fixture.addKey(bone, 0);
        PapagayoFileInfo(info).applyToTimeline(m.soundKey, m.fixture.timelineOf(bone));
        PapagayoFileInfo(info).applyToTimeline(mouth->key(0), mouth);
        PapagayoFileInfo(info).applyToTimeline(nullptr, mouth);
        PapagayoFileInfo().applyToTimeline(m.soundKey, mouth);
        QCOMPARE(m.stack.count(), 0);
    }

    // The dialog offers sprite then sub-entity timelines, enables Apply for
    // existing .dat files only, and applies the chosen file.
    void dialog()
    {
        Mouth m;
        Object* head = m.fixture.addObject("head", SubEntityObjectType);
        m.fixture.addKey(head, 0);
        Object* bone = m.fixture.addObject("bone", BoneObjectType);
        m.fixture.addKey(bone, 0);
        QTemporaryDir dir;
        // The suffix in capitals has to be accepted like .dat.
        const QString upper = writeText(dir, "LIPS.DAT", example);
        ScriptedPrompts prompts;
        // Answers the file prompt that the choose button opens later.
        prompts.openFileLists << QStringList{upper};

        QWidget parent;
        auto* dialog = new ApplyLipSyncDialog(&parent, m.soundKey);
        QCOMPARE(dialog->windowTitle(), QString("Apply Lip Sync"));
        QStringList offered;
        for (int i = 0; i < dialog->mouthTimelineComboBox->count(); ++i)
            offered << dialog->mouthTimelineComboBox->itemText(i);
        QCOMPARE(offered, (QStringList{"mouth", "head"}));
        QPushButton* apply = dialog->buttonBox->button(QDialogButtonBox::Ok);
        QCOMPARE(apply->text(), QString("Apply"));

        dialog->fileLineEdit->setText(dir.filePath("missing.dat"));
        QVERIFY(!apply->isEnabled());
        // This file exists, so it is the suffix that keeps Apply disabled.
        dialog->fileLineEdit->setText(writeText(dir, "lips.txt", example));
        QVERIFY(!apply->isEnabled());
        QTest::mouseClick(dialog->chooseFileButton, Qt::LeftButton);
        QCOMPARE(dialog->fileLineEdit->text(), upper);
        QVERIFY(apply->isEnabled());

        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // No timeline or rate was chosen: the first entry, mouth, is used and the times are those
        // of 24 fps.
        QCOMPARE(m.mouthKeys(), QString("0 mouth/rest.png, 41 mouth/rest.png, 208 mouth/MBP.png, 541 mouth/E.png"));
        QCOMPARE(m.stack.count(), 1);
    }

    // Opened for a key that is no sound key, the dialog offers nothing and deletes itself.
    void dialogForANonSoundKey()
    {
        Mouth m;
        QWidget parent;
        // QPointer turns null when the dialog is destroyed, which the last check relies on.
        QPointer<ApplyLipSyncDialog> dialog = new ApplyLipSyncDialog(&parent, m.fixture.timelineOf(m.mouth)->key(0));
        QCOMPARE(dialog->mouthTimelineComboBox->count(), 0);
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(m.stack.count(), 0);
        // A deferred delete waits for the event loop, which isn't running inside this function, so
        // the event is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestLipSync)
#include "tst_lipsync.moc"
