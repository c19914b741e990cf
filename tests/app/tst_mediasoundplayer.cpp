#include <QtTest>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <memory>

#include "app/kelvanewindow.h"
#include "app/mediasoundplayer.h"
#include "canvas/entityinstance.h"
#include "model/kelvanesettings.h"
#include "model/soundplayer.h"
#include "support/editorstart.h"
#include "support/fakeclock.h"
#include "support/fifoguard.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

// A mono 16-bit WAV file of a tone lasting ms milliseconds.
bool writeTone(const QString& path, int ms)
{
    const int rate = 8000;
    QByteArray pcm;
    QDataStream samples(&pcm, QIODevice::WriteOnly);
    samples.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < rate * ms / 1000; ++i)
        samples << qint16(8000 * std::sin(i * 2 * M_PI * 440 / rate));
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + pcm) == header.size() + pcm.size();
}

}

// The real sound player, with the multimedia back-end the program ships with.
class TestMediaSoundPlayer : public QObject
{
    Q_OBJECT

private slots:
    // A short sound plays from start to end and the player stops by itself.
    void shortSoundPlaysToItsEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeTone(path, 300));
        std::unique_ptr<SoundPlayer> player(SoundPlayer::create());
        player->load(QUrl::fromLocalFile(path));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(player->duration(), qint64(300), 5000);
        qint64 furthest = 0;
        QTRY_VERIFY_WITH_TIMEOUT((furthest = qMax(furthest, player->position()), player->state() == SoundPlayer::StoppedState),
                                 5000);
        QVERIFY2(furthest >= 250, qPrintable(QString::number(furthest)));
    }

    // Whoever names it (a sound object, the file browser), a pipe is never
    // handed to the back-end, which would wait on it for good.
    void aPipeIsNotHandedOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe.wav"));
        FifoGuard pipe(path);
        QVERIFY(pipe.isMade());
        std::unique_ptr<SoundPlayer> player(SoundPlayer::create());
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Sound " + path + " not loaded: not a regular file"));
        player->load(QUrl::fromLocalFile(path));
        player->play();
        QTest::qWait(500);
        QVERIFY(!pipe.readerRead());
        QCOMPARE(player->state(), int(SoundPlayer::StoppedState));
    }

    // Opening a project with a sound starts no sound back-end, which may wait seconds on its
    // first start; the sound's first playing starts one. The example's walk keys its step sound
    // at 0 and 500: played from 0 the key plays it; in the scrub mode, played from 700, the
    // scrub plays it from the middle, its length not known yet.
    void theBackEndStartsWhenASoundFirstPlays_data()
    {
        QTest::addColumn<int>("soundMode");
        QTest::addColumn<int>("from");
        QTest::newRow("a key plays") << 1 << 0;
        QTest::newRow("scrubbed in the middle") << 2 << 700;
    }
    void theBackEndStartsWhenASoundFirstPlays()
    {
        QFETCH(int, soundMode);
        QFETCH(int, from);
        const int savedMode = KelvaneSettings::playSound;
        const auto restoreMode = qScopeGuard([savedMode] { KelvaneSettings::playSound = savedMode; });
        const int before = MediaSoundPlayer::backEndPlayersMade();
        {
            ExampleStart editor;
            editor.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(editor.window));
            QVERIFY(KelvaneWindow::kelx->entityCount() > 0);
            QCOMPARE(MediaSoundPlayer::backEndPlayersMade(), before);

            FakeClock clock;
            TimelineDockWidget* dock = editor.window->timelineDock();
            for (int i = 0; i < 3 && KelvaneSettings::playSound != soundMode; ++i)
                QTest::mouseClick(dock->playSoundPushButton, Qt::LeftButton);
            QCOMPARE(KelvaneSettings::playSound, soundMode);
            QTest::mouseClick(dock->currentTimeButton, Qt::LeftButton);
            QTest::keyClicks(dock->currentTimeSpinBox, QString::number(from));
            QTest::keyClick(dock->currentTimeSpinBox, Qt::Key_Return);
            QCOMPARE(dock->entityInstance()->currentTime(false), from);
            QCOMPARE(MediaSoundPlayer::backEndPlayersMade(), before);

            QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
            QVERIFY(dock->isPlaying());
            clock.advance(20);
            dock->everyTick();
            QCOMPARE(MediaSoundPlayer::backEndPlayersMade(), before + 1);
            QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
            QVERIFY(!dock->isPlaying());
        }
    }
};

QTEST_MAIN(TestMediaSoundPlayer)
#include "tst_mediasoundplayer.moc"
