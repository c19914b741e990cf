/*
 * Tests how sound objects load, play, copy and scrub their audio, and how WavVisualizer turns a
 * WAV file into samples between 0 and 1. The tests write small WAV files into temporary folders,
 * hand their paths to an object or straight to a visualizer, then compare sample counts and values
 * with what was written. Playback is checked through fake players that record loads, seeks, plays
 * and stops, so what is tested is the calls made, not audible sound. Tests that use players
 * declare a FakeSoundPlayers before any object, which also makes it outlive them. The class has no
 * fields, so nothing passes from one test to the next through it.
 */
#include <QtTest>
#include <QDataStream>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/wavvisualizer.h"
#include "support/fakesoundplayer.h"
#include "support/fifoguard.h"
#include "support/modelfixture.h"

namespace {

// A WAV file with the plain 44-byte header; samples interleaved by channel.
void writeWav(const QString& path, int channels, int rate, int bits, const QVector<qint64>& samples,
              const QByteArray& format = "WAVE")
{
    // The file is a local, so it is flushed and closed on return and a test can read it at once. A
    // failed QVERIFY here leaves only this helper; the calling test runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // Counts every sample of every channel, not frames: three 16-bit samples give 3 * 16 / 8 = 6
    // bytes.
    const qint32 dataSize = qint32(samples.size() * bits / 8);
    // Tags go out through writeRawData because streaming a char pointer into QDataStream would put
    // a length in front of the text and shift the header.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out the tag and the size field itself, so it is the 44 header bytes
    // less 8, plus the data: 42 for 6 bytes of samples.
    out << qint32(36 + dataSize);
    // Exactly four bytes are taken, so format must hold at least four characters.
    out.writeRawData(format.constData(), 4);
    out.writeRawData("fmt ", 4);
    // The explicit casts fix the width of each field, since QDataStream writes as many bytes as
    // the type has. One 16-bit channel at 1000 Hz gives 2000 bytes a second and 2 bytes a frame.
    out << qint32(16) << qint16(1) << qint16(channels) << qint32(rate)
        << qint32(rate * channels * bits / 8) << qint16(channels * bits / 8) << qint16(bits);
    out.writeRawData("data", 4);
    out << dataSize;
    // 8-bit samples are written unsigned, 16-bit ones signed, and every other depth as 32 bits. A
    // depth such as 12 therefore matches its header only when there are no samples.
    for (qint64 sample : samples) {
        if (bits == 8)
            out << quint8(sample);
        else if (bits == 16)
            out << qint16(sample);
        else
            out << qint32(sample);
    }
}

// The cast is unchecked: it holds only while the object's player was made as a fake. An object
// that has loaded nothing has a null player, so call loadSound before using the result.
FakeSoundPlayer* fakePlayer(Object* object)
{
    return static_cast<FakeSoundPlayer*>(object->soundPlayer());
}

}

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the table for
// the slot of the same name. Such a test runs once per row, with fresh locals each time.
class TestObjectSounds : public QObject
{
    Q_OBJECT

private slots:
    // Neither the player nor the waveform opens what no reader may: a pipe
    // would block them for good. The name is kept; the refusal names the file.
    void soundsAreRegularFilesWithinASize_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << true << "not a regular file";
        QTest::newRow("larger than the most") << false << "the file is larger than 4096 MB, the most a sound may be";
    }
    void soundsAreRegularFilesWithinASize()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, reason);
        FakeSoundPlayers players;
        QTemporaryDir dir;
        const QString path = dir.filePath("beep.wav");
        Object sound("beep", SoundObjectType);
        writeWav(path, 1, 1000, 16, {0, 100, 200});
        sound.loadSound(path, false);
        // The good file must be loaded first; otherwise the empty waveform checked further down
        // would not show that a refused load clears the old samples.
        QCOMPARE(sound.waveform().samples().size(), 3);

        std::unique_ptr<FifoGuard> guard;
        if (pipe) {
            // The regular file has to go first, as a pipe cannot be made under a name that is
            // taken.
            QVERIFY(QFile::remove(path));
            guard.reset(new FifoGuard(path));
            QVERIFY(guard->isMade());
        } else {
            // One byte past the limit, to test right at its edge. Growing the file by resize
            // avoids writing gigabytes of samples.
            QVERIFY(QFile::resize(path, WavVisualizer::MaxFileBytes + 1));
        }
        // Must come before the load. Qt Test fails the test if the announced message never
        // arrives, so this also checks the wording.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Sound " + path + " not loaded: " + reason));
        // Force is needed because the path is unchanged; without it the object would keep what it
        // has loaded.
        sound.loadSound(path, true);
        // The guard is null in the size row, so this checks the pipe row only.
        QVERIFY(!guard || !guard->readerRead());
        // A refused load still reaches the player, as an empty URL that takes the place of the
        // sound loaded before.
        QCOMPARE(fakePlayer(&sound)->loads, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl()}));
        QVERIFY(sound.waveform().samples().isEmpty());
        QCOMPARE(sound.waveform().lengthMs(), qint64(0));
        QCOMPARE(sound.soundFile(), path);
    }

    // A project whose sound is a pipe opens, its sound left unloaded.
    void projectWithAPipeForItsSoundOpens()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        const QString fixture = QStringLiteral(KELVANE_FIXTURES_DIR "/project/");
        // The fixture is copied so that its sound can be replaced without touching the original.
        // Its path ends in a slash, so cutting off that many characters leaves a relative name
        // such as sounds/step.wav.
        QDirIterator files(fixture, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString to = dir.filePath(files.next().mid(fixture.size()));
            // QFile::copy does not create folders, so the target's folder is made first.
            QDir().mkpath(QFileInfo(to).path());
            QVERIFY(QFile::copy(files.filePath(), to));
        }
        const QString path = dir.filePath("sounds/step.wav");
        QVERIFY(QFile::remove(path));
        FifoGuard guard(path);
        QVERIFY(guard.isMade());
        QUndoStack undo;
        KelxData document(&undo, QStringLiteral("r10"), nullptr);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Sound " + path + " not loaded: not a regular file"));
        QVERIFY(document.openFile(dir.filePath("hero.kelx")));
        QVERIFY(!guard.readerRead());
        // The lookup by full path succeeds only if the object kept its sound's name although the
        // load was refused.
        Object* sound = document.entity(0)->objectFromLastSoundFile(path);
        QVERIFY(sound);
        // A single empty URL: the pipe's path was never handed to the player, not even for a first
        // try.
        QCOMPARE(fakePlayer(sound)->loads, QList<QUrl>{QUrl()});
        QVERIFY(sound->waveform().samples().isEmpty());
    }

    // Goes through three loads of one path. The second, without force, must leave samples, player
    // and playback alone even though the file has grown from 3 to 5 samples; the third, forced,
    // rereads the file into the same player, so created stays at 1.
    void loadingTheSamePathAgainNeedsForce()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        const QString path = dir.filePath("beep.wav");
        writeWav(path, 1, 1000, 16, {0, 100, 200});
        Object sound("beep", SoundObjectType);

        sound.loadSound(path, false);
        QCOMPARE(players.created, 1);
        QCOMPARE(sound.waveform().samples().size(), 3);
        fakePlayer(&sound)->play();

        writeWav(path, 1, 1000, 16, {0, 100, 200, 300, 400});
        sound.loadSound(path, false);
        QCOMPARE(fakePlayer(&sound)->loads.size(), 1);
        QCOMPARE(sound.waveform().samples().size(), 3);
        QCOMPARE(fakePlayer(&sound)->state(), int(SoundPlayer::PlayingState));

        sound.loadSound(path, true);
        QCOMPARE(players.created, 1);
        QCOMPARE(fakePlayer(&sound)->loads.size(), 2);
        QCOMPARE(sound.waveform().samples().size(), 5);
        QCOMPARE(sound.soundFile(), path);
    }

    // Characters that mean something in a URL stay part of the file name.
    void urlNamesTheFullPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "beep.wav";
        QTest::newRow("hash") << "take #2.wav";
        QTest::newRow("query and percent") << "50%?.wav";
    }

    // The file is never written; only the URL given to the player matters. Were the path parsed as
    // URL text, "take #2.wav" would lose "#2.wav" to the fragment, and "?" would start a query.
    void urlNamesTheFullPath()
    {
        QFETCH(QString, name);
        FakeSoundPlayers players;
        QTemporaryDir dir;
        Object sound("beep", SoundObjectType);
        const QString path = dir.filePath(name);
        sound.loadSound(path, false);
        // value(0) yields an empty URL when nothing was loaded, so the next check fails cleanly
        // instead of reading past the list.
        const QUrl url = fakePlayer(&sound)->loads.value(0);
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), path);
    }

    void relativeNameIsTakenFromTheProjectFolder()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("sfx");
        writeWav(dir.filePath("sfx/step.wav"), 1, 1000, 8, {128, 255});
        ModelFixture fixture;
        // Set before the load, because the relative name is resolved against this folder.
        fixture.document.setFilePath(dir.path());
        Object* sound = fixture.addObject("step", SoundObjectType);

        sound->loadSound("sfx/step.wav", false);
        QCOMPARE(fakePlayer(sound)->loads.value(0).toLocalFile(), dir.filePath("sfx/step.wav"));
        QCOMPARE(sound->waveform().samples().size(), 2);
        // The object keeps the name as given; only the player and the waveform get the full path.
        QCOMPARE(sound->soundFile(), QString("sfx/step.wav"));
    }

    // A sound named from the project folder is checked where it lies: a pipe there is refused.
    void relativeNameOfAPipeIsRefused()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("sfx");
        const QString path = dir.filePath("sfx/step.wav");
        FifoGuard guard(path);
        QVERIFY(guard.isMade());
        ModelFixture fixture;
        fixture.document.setFilePath(dir.path());
        Object* sound = fixture.addObject("step", SoundObjectType);

        QTest::ignoreMessage(QtWarningMsg, qPrintable("Sound " + path + " not loaded: not a regular file"));
        sound->loadSound("sfx/step.wav", false);
        QVERIFY(!guard.readerRead());
        // The relative name is resolved before the check, as the full path in the warning shows,
        // and the player gets just the empty URL.
        QCOMPARE(fakePlayer(sound)->loads, QList<QUrl>{QUrl()});
        QVERIFY(sound->waveform().samples().isEmpty());
        QCOMPARE(sound->soundFile(), QString("sfx/step.wav"));
    }

    // Reloading the project's files reloads every sound object that plays
    // one of them, named by its full path or by its project name.
    void reloadingTheProjectFilesReloadsTheirSounds()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("sfx");
        writeWav(dir.filePath("sfx/step.wav"), 1, 1000, 16, {0, 100, 200});
        writeWav(dir.filePath("outside.wav"), 1, 1000, 16, {0, 100});
        ModelFixture fixture;
        fixture.document.setFilePath(dir.path());
        // Makes sfx/step.wav one of the document's files. The file outside.wav is never asked for
        // this way, so it does not count as one, although it lies in the same folder.
        QVERIFY(fixture.document.file("sfx/step.wav", true));
        Object* byFullPath = fixture.addObject("full", SoundObjectType);
        Object* byProjectName = fixture.addObject("relative", SoundObjectType);
        Object* elsewhere = fixture.addObject("elsewhere", SoundObjectType);
        Object* silent = fixture.addObject("silent", SoundObjectType);
        // A second entity shows that the reload goes through all entities, not just the first.
        Entity* second = new Entity(true);
        fixture.document.appendEntity(second, -1);
        Object* inSecondEntity = new Object("step", SoundObjectType);
        second->appendObject(inSecondEntity, -1, true);
        byFullPath->loadSound(dir.filePath("sfx/step.wav"), false);
        byProjectName->loadSound("sfx/step.wav", false);
        elsewhere->loadSound(dir.filePath("outside.wav"), false);
        inSecondEntity->loadSound(dir.filePath("sfx/step.wav"), false);

        // Both files grow, step.wav from 3 to 5 samples and outside.wav from 2 to 4, so the sample
        // counts below tell which were read again.
        writeWav(dir.filePath("sfx/step.wav"), 1, 1000, 16, {0, 100, 200, 300, 400});
        writeWav(dir.filePath("outside.wav"), 1, 1000, 16, {0, 100, 200, 300});
        // Despite its name, this call must reload sounds as well as images.
        fixture.document.refreshAllPixmaps();

        for (Object* reloaded : {byFullPath, byProjectName, inSecondEntity}) {
            // Two loads: the one made by the test and one from the refresh. More would mean that
            // an object was reloaded twice.
            QCOMPARE(fakePlayer(reloaded)->loads.size(), 2);
            QCOMPARE(fakePlayer(reloaded)->loads.last().toLocalFile(), dir.filePath("sfx/step.wav"));
            QCOMPARE(reloaded->waveform().samples().size(), 5);
        }
        QCOMPARE(byProjectName->soundFile(), QString("sfx/step.wav"));
        QCOMPARE(fakePlayer(elsewhere)->loads.size(), 1);
        QCOMPARE(elsewhere->waveform().samples().size(), 2);
        // An object that never had a sound must not gain a player through the refresh.
        QVERIFY(!silent->soundPlayer());
    }

    // Without a sound file the object has no player, and each of these calls has to cope with
    // that: none may create one or use the null pointer.
    void nothingHappensWithoutAPlayer()
    {
        FakeSoundPlayers players;
        Object sound("beep", SoundObjectType);
        sound.checkSound(true);
        sound.playSound();
        sound.setVolume(0.5);
        QCOMPARE(players.created, 0);
        QVERIFY(!sound.soundPlayer());
        QVERIFY(sound.waveform().samples().isEmpty());
    }

    // A copy reads the file for itself: reloading the original leaves the copy's samples alone.
    void copyHasAWaveformOfItsOwn()
    {
        FakeSoundPlayers players;
        QTemporaryDir dir;
        const QString path = dir.filePath("beep.wav");
        writeWav(path, 1, 1000, 16, {0, 100, 200});
        Object sound("beep", SoundObjectType);
        sound.loadSound(path, false);
        Object copy(sound);
        // The copy has its samples as soon as it is constructed, without a loadSound call of its
        // own.
        QCOMPARE(copy.waveform().samples().size(), 3);

        writeWav(path, 1, 1000, 16, {0, 100, 200, 300, 400});
        sound.loadSound(path, true);
        QCOMPARE(sound.waveform().samples().size(), 5);
        QCOMPARE(copy.waveform().samples().size(), 3);
        QVERIFY(&copy.waveform() != &sound.waveform());
    }

    // One play comes from the test and one from playSound, hence two. As the final state is
    // playing, the stop must come before the play; the other way round would leave the sound
    // stopped.
    void playRestartsFromTheBeginning()
    {
        FakeSoundPlayers players;
        Object sound("beep", SoundObjectType);
        sound.loadSound("/tmp/beep.wav", false);
        FakeSoundPlayer* player = fakePlayer(&sound);
        player->play();
        player->setPosition(700);

        sound.playSound();
        QCOMPARE(player->stops, 1);
        QCOMPARE(player->plays, 2);
        QCOMPARE(player->position(), qint64(0));
        QCOMPARE(player->state(), int(SoundPlayer::PlayingState));
    }

    void volumeIsTruncatedToWholePercent_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<int>("expected");
        QTest::newRow("full") << 1.0 << 100;
        QTest::newRow("half") << 0.5 << 50;
        QTest::newRow("silent") << 0.0 << 0;
        // 0.555 is 55.5 percent, which rounding would turn into 56; cutting off the fraction gives
        // 55.
        QTest::newRow("not rounded") << 0.555 << 55;
        QTest::newRow("just below a step") << 0.999 << 99;
    }

    void volumeIsTruncatedToWholePercent()
    {
        QFETCH(double, volume);
        QFETCH(int, expected);
        FakeSoundPlayers players;
        Object sound("beep", SoundObjectType);
        sound.loadSound("/tmp/beep.wav", false);
        // The volume is set after loading, since before that there is no player to receive it.
        sound.setVolume(volume);
        QCOMPARE(fakePlayer(&sound)->volume, expected);
    }

    // A copy plays through a player of its own.
    void copyLoadsItsOwnPlayer()
    {
        FakeSoundPlayers players;
        Object sound("beep", SoundObjectType);
        sound.loadSound("/tmp/beep.wav", false);
        Object copy(sound);
        QCOMPARE(players.created, 2);
        QVERIFY(copy.soundPlayer() != sound.soundPlayer());
        QCOMPARE(fakePlayer(&copy)->loads.value(0).toLocalFile(), QString("/tmp/beep.wav"));

        // Copying an object without a sound must not create a player either.
        Object silent("quiet", SoundObjectType);
        Object silentCopy(silent);
        QVERIFY(!silentCopy.soundPlayer());
    }

    // Keys: triggered at 1000, untriggered at 1500, triggered at 3000; the sound lasts 1000 ms.
    void scrubbingFollowsTheLastTriggeredKey_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<qint64>("startPosition");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<QList<qint64>>("seeks");
        QTest::addColumn<int>("plays");
        QTest::addColumn<int>("stops");
        // No triggered key lies at or before 500, so the sound is stopped.
        QTest::newRow("before the first key") << 500 << qint64(0) << 0 << QList<qint64>() << 0 << 1;
        // The key at 1000 puts the sound at 1400 - 1000 = 400. The player stands at 0, which is
        // 400 off and beyond the tolerance of 100, so it seeks.
        QTest::newRow("off by more than the tolerance") << 1400 << qint64(0) << 100 << QList<qint64>{400} << 1 << 0;
        // The target is 400 again, but the player at 350 is only 50 off, so it plays on from there
        // without a seek.
        QTest::newRow("within the tolerance") << 1400 << qint64(350) << 100 << QList<qint64>() << 1 << 0;
        // The key at 1500 is ignored, so the position counts from 1000: 1800 - 1000 = 800.
        QTest::newRow("untriggered key is passed over") << 1800 << qint64(0) << 0 << QList<qint64>{800} << 1 << 0;
        // 2500 - 1000 = 1500 lies past the length of 1000. The scrub then does nothing at all, not
        // even a stop, unlike before the first key.
        QTest::newRow("sound has ended") << 2500 << qint64(0) << 0 << QList<qint64>() << 0 << 0;
        QTest::newRow("later triggered key") << 3200 << qint64(0) << 0 << QList<qint64>{200} << 1 << 0;
    }

    void scrubbingFollowsTheLastTriggeredKey()
    {
        QFETCH(int, time);
        QFETCH(qint64, startPosition);
        QFETCH(int, tolerance);
        QFETCH(QList<qint64>, seeks);
        QFETCH(int, plays);
        QFETCH(int, stops);
        FakeSoundPlayers players;
        ModelFixture fixture;
        Object* sound = fixture.addObject("beep", SoundObjectType);
        fixture.addKey(sound, 1000);
        fixture.addKey(sound, 1500)->soundInfo().trigger = false;
        fixture.addKey(sound, 3000);
        sound->loadSound("/tmp/beep.wav", false);
        FakeSoundPlayer* player = fakePlayer(sound);
        // Written straight to the fields, and only after loadSound has made the player, so the
        // records below hold just what the scrub did.
        player->length = 1000;
        player->currentPosition = startPosition;

        fixture.animation->scrubSound(time, tolerance);
        QCOMPARE(player->seeks, seeks);
        QCOMPARE(player->plays, plays);
        QCOMPARE(player->stops, stops);
    }

    // A length of 0 is not known yet (the sound still opens, or its player is made only
    // when it first plays): the scrub seeks and plays rather than take the sound for ended.
    void scrubbingASoundOfUnknownLength()
    {
        FakeSoundPlayers players;
        ModelFixture fixture;
        Object* sound = fixture.addObject("beep", SoundObjectType);
        fixture.addKey(sound, 1000);
        sound->loadSound("/tmp/beep.wav", false);
        FakeSoundPlayer* player = fakePlayer(sound);
        player->length = 0;

        // The target is 1400 - 1000 = 400. Compared with a length of 0 it would always seem past
        // the end, and the sound would never start.
        fixture.animation->scrubSound(1400, 100);
        QCOMPARE(player->seeks, QList<qint64>{400});
        QCOMPARE(player->plays, 1);
    }

    // The player already stands at 300, where the key at 0 puts it, so even a tolerance of 0 calls
    // for no seek. The one play counted is the test's own.
    void scrubbingAPlayingSoundDoesNotRestartIt()
    {
        FakeSoundPlayers players;
        ModelFixture fixture;
        Object* sound = fixture.addObject("beep", SoundObjectType);
        fixture.addKey(sound, 0);
        sound->loadSound("/tmp/beep.wav", false);
        FakeSoundPlayer* player = fakePlayer(sound);
        player->length = 1000;
        player->play();
        player->currentPosition = 300;

        fixture.animation->scrubSound(300, 0);
        QCOMPARE(player->plays, 1);
        QVERIFY(player->seeks.isEmpty());
    }

    // The sprite and the sound that was never loaded have keys too, so stopSounds meets them on
    // its way and must pass over them without needing or creating a player.
    void stopSoundsStopsEverySoundTimelineOnly()
    {
        FakeSoundPlayers players;
        ModelFixture fixture;
        Object* first = fixture.addObject("first", SoundObjectType);
        Object* second = fixture.addObject("second", SoundObjectType);
        Object* neverLoaded = fixture.addObject("third", SoundObjectType);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        for (Object* object : {first, second, neverLoaded, sprite})
            fixture.addKey(object, 0);
        first->loadSound("/tmp/a.wav", false);
        second->loadSound("/tmp/b.wav", false);
        fakePlayer(first)->play();
        fakePlayer(second)->play();

        fixture.animation->stopSounds();
        QCOMPARE(fakePlayer(first)->state(), int(SoundPlayer::StoppedState));
        QCOMPARE(fakePlayer(second)->state(), int(SoundPlayer::StoppedState));
        QVERIFY(!neverLoaded->soundPlayer());
    }

    // Samples are scaled from the full range of their depth to 0 to 1. A 16-bit 0 becomes (0 +
    // 32768) / 65535, just over a half. In the stereo row four samples make two frames; the zeros
    // belong to the second channel and must not appear.
    void waveformReadsTheFirstChannel_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QVector<qint64>>("samples");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("8-bit mono") << 1 << 8 << QVector<qint64>{0, 255, 128} << QVector<double>{0.0, 1.0, 128 / 255.0};
        QTest::newRow("16-bit mono") << 1 << 16 << QVector<qint64>{-32768, 32767, 0}
                                     << QVector<double>{0.0, 1.0, 32768 / 65535.0};
        QTest::newRow("16-bit stereo") << 2 << 16 << QVector<qint64>{-32768, 0, 32767, 0}
                                       << QVector<double>{0.0, 1.0};
        QTest::newRow("32-bit mono") << 1 << 32 << QVector<qint64>{-2147483648LL, 2147483647LL}
                                     << QVector<double>{0.0, 1.0};
    }

    void waveformReadsTheFirstChannel()
    {
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(QVector<qint64>, samples);
        QFETCH(QVector<double>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("wave.wav");
        writeWav(path, channels, 8000, bits, samples);
        WavVisualizer wav;
        wav.setFile(path, false);
        // Comes before the loop so that a short result ends the test here rather than indexing
        // past its end.
        QCOMPARE(wav.samples().size(), expected.size());
        // An absolute tolerance also works where 0.0 is expected, which a purely relative
        // comparison handles badly. The message gives the index that failed.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(qAbs(wav.samples().at(i) - expected.at(i)) < 1e-12, qPrintable(QString::number(i)));
    }

    // 44100 samples at 44100 Hz last 1000 ms. The calls after that cover the limits of
    // truncatedSamples: asking for none gives none, and asking for 50000 gives no more than the
    // 44100 there are.
    void waveformLengthFromTheSampleRate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("second.wav");
        writeWav(path, 1, 44100, 16, QVector<qint64>(44100, 0));
        WavVisualizer wav;
        wav.setFile(path, false);
        QCOMPARE(wav.samples().size(), 44100);
        QCOMPARE(wav.lengthMs(), 1000);
        QCOMPARE(wav.truncatedSamples(3).size(), 3);
        QCOMPARE(wav.truncatedSamples(0).size(), 0);
        QCOMPARE(wav.truncatedSamples(50000).size(), 44100);
    }

    // Each sample is ten times its index, so a picked value shows where it came from. Four out of
    // ten means a step of 2.5: positions 0, 2.5, 5 and 7.5, with the fraction cut off.
    void truncatedSamplesArePickedEvenly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("ramp.wav");
        writeWav(path, 1, 10, 8, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
        WavVisualizer wav;
        wav.setFile(path, false);
        const QVector<double> picked = wav.truncatedSamples(4);
        QCOMPARE(picked.size(), 4);
        // Indexes 0, 2, 5 and 7 of ten.
        QCOMPARE(picked.at(0), 0.0);
        QCOMPARE(picked.at(1), 20 / 255.0);
        QCOMPARE(picked.at(2), 50 / 255.0);
        QCOMPARE(picked.at(3), 70 / 255.0);
    }

    // Every file that is no plain WAV leaves an empty waveform, also over a loaded one.
    void unreadableFilesLeaveItEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray wrongTag;
        QByteArray threeChannels;
        QByteArray twelveBits;
        {
            // The folder lives only in this block; the rows keep the bytes, and the test writes
            // them to a new file.
            QTemporaryDir dir;
            const QString path = dir.filePath("x.wav");
            auto read = [&path]() {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                return file.readAll();
            };
            writeWav(path, 1, 8000, 16, {1, 2}, "AVI ");
            wrongTag = read();
            writeWav(path, 3, 8000, 16, {1, 2, 3});
            threeChannels = read();
            // No samples are passed, because the helper would write them as 32 bits. The header
            // alone has to be enough for a refusal.
            writeWav(path, 1, 8000, 12, {});
            twelveBits = read();
        }
        QTest::newRow("empty file") << QByteArray();
        // The length is given because the text contains zero bytes, at which QByteArray would
        // otherwise stop. These 16 bytes end before the format fields.
        QTest::newRow("short header") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16);
        QTest::newRow("not WAVE") << wrongTag;
        QTest::newRow("three channels") << threeChannels;
        QTest::newRow("twelve bits") << twelveBits;
    }

    void unreadableFilesLeaveItEmpty()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString good = dir.filePath("good.wav");
        writeWav(good, 1, 1000, 16, {1, 2, 3});
        const QString bad = dir.filePath("bad.wav");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before it is read, so that the visualizer does not miss bytes still in the
        // buffer.
        file.close();

        WavVisualizer wav;
        wav.setFile(good, false);
        QCOMPARE(wav.samples().size(), 3);
        // The same visualizer is used again on purpose: the three good samples must be gone
        // afterwards, while the name of the refused file is kept.
        wav.setFile(bad, false);
        QVERIFY(wav.samples().isEmpty());
        QCOMPARE(wav.lengthMs(), 0);
        QCOMPARE(wav.fileName(), bad);
        wav.setFile(dir.filePath("missing.wav"), false);
        QVERIFY(wav.samples().isEmpty());
    }

    void aTrailingPartialSampleIsDropped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.wav");
        writeWav(path, 1, 1000, 16, {1, 2});
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // One byte is half a 16-bit sample. The header still declares 4 bytes of data, but 5
        // follow it, and 5 / 2 leaves two whole samples.
        file.write("\x01", 1);
        file.close();
        WavVisualizer wav;
        wav.setFile(path, false);
        QCOMPARE(wav.samples().size(), 2);
    }
};

// Provides main, which runs the slots. The moc file has to be included below it, because a
// Q_OBJECT class defined in a .cpp file gets its meta-object code only that way.
QTEST_MAIN(TestObjectSounds)
#include "tst_objectsounds.moc"
