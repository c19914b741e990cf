#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include <QStatusBar>

#include "model/soundplayer.h"
#include "app/kelvanewindow.h"
#include "support/editorstart.h"

namespace {

QStringList messages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages << message;
}

int backendMessages()
{
    return messages.filter(QStringLiteral("Sound is off")).size();
}

}

// The program with no multimedia back-end to load: sounds stay silent, the rest works,
// and the user is told once.
class TestSoundBackendMissing : public QObject
{
    Q_OBJECT

    QTemporaryDir noPlugins;

private slots:
    void initTestCase()
    {
        QVERIFY(noPlugins.isValid());
        // The platform plugin is loaded already; the back-end is looked up here.
        QCoreApplication::setLibraryPaths({noPlugins.path()});
        qInstallMessageHandler(recordMessage);
    }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void soundsStaySilentAndTheFailureIsToldOnce()
    {
        // The example's walk has a step sound.
        ExampleStart editor;
        editor.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        QVERIFY(KelvaneWindow::kelx->entityCount() > 0);
        // Another sound, another player: still one message.
        std::unique_ptr<SoundPlayer> player(SoundPlayer::create());
        player->load(QUrl::fromLocalFile(editor.dir.filePath(QStringLiteral("sounds/step.wav"))));
        player->play();
        QTest::qWait(200);
        QCOMPARE(player->state(), int(SoundPlayer::StoppedState));
        QCOMPARE(backendMessages(), 1);
        QVERIFY2(editor.window->statusBar()->currentMessage().contains(QStringLiteral("Sound is off")),
                 qPrintable(editor.window->statusBar()->currentMessage()));
    }
};

QTEST_MAIN(TestSoundBackendMissing)
#include "tst_soundbackendmissing.moc"
