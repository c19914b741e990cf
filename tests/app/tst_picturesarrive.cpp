#include <QtTest>

#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/imagelimits.h"
#include "document/kelxdata.h"
#include "document/pictureloader.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Decodes held until the gate opens (or their cancel is seen), counted by path.
struct GatedDecodes
{
    GatedDecodes()
    {
        PictureLoader::setDecoder([this](const QString& path, QString* refusal, const std::atomic<bool>* cancelled) {
            {
                QMutexLocker lock(&mutex);
                ++decoded[path];
            }
            ++entered;
            // Bounded, so that a wait that never ends fails rather than hangs.
            for (int wait = 0; wait < 2000; ++wait) {
                if (gate.tryAcquire(1, 10)) {
                    gate.release();
                    return ImageLimits::readImage(path, false, refusal);
                }
                if (cancelled->load()) {
                    ++cancelSeen;
                    return QImage();
                }
            }
            return QImage();
        });
    }
    ~GatedDecodes() { PictureLoader::setDecoder(PictureLoader::Decoder()); }
    void open() { gate.release(); }
    QMap<QString, int> counts()
    {
        QMutexLocker lock(&mutex);
        return decoded;
    }

    QMutex mutex;
    QMap<QString, int> decoded;
    QSemaphore gate;
    std::atomic<int> entered{0};
    std::atomic<int> cancelSeen{0};
};

QStringList imagePaths(KelxData* document)
{
    QStringList paths;
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            if (File* file = folder->file(i); file && file->isImage())
                paths << file->fullPath();
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int colourCount(const QImage& shot)
{
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    }
    return colours.size();
}

QImage canvasShot(KelvaneWindow* window)
{
    return window->canvas->viewport()->grab().toImage();
}

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

}

// The window opens a project without waiting for its pictures: they are decoded
// on workers, each once, and the canvas draws them as they arrive.
class TestPicturesArrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void drawnAsTheyArrive()
    {
        const FolderCopy files(EXAMPLE);
        const QString project = files.dir.filePath(QStringLiteral("walker.kelx"));
        QImage atRest;
        {
            EditorStart plain({project});
            plain.window->resize(1000, 800);
            QVERIFY(QTest::qWaitForWindowExposed(plain.window));
            QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
            QTRY_VERIFY(colourCount(atRest = canvasShot(plain.window)) > 20);
        }

        GatedDecodes decodes;
        EditorStart start({project});
        KelvaneWindow* window = start.window;
        window->resize(1000, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The window is up while every picture is still on its way.
        QVERIFY(KelvaneWindow::kelx->pictureLoader()->busy());
        // The character's bones and boxes are there, its pictures not yet.
        QVERIFY(canvasShot(window) != atRest);

        decodes.open();
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(canvasShot(window), atRest);
        const QStringList paths = imagePaths(KelvaneWindow::kelx);
        QVERIFY(paths.size() >= 5);
        QCOMPARE(decodes.counts().keys(), paths);
        for (const QString& path : paths)
            QCOMPARE(decodes.counts().value(path), 1);
    }

    // Closing while pictures are decoded cancels them: the window goes without
    // waiting for the decodes to end.
    void closingCancelsDecodes()
    {
        const FolderCopy files(EXAMPLE);
        GatedDecodes decodes;
        auto start = std::make_unique<EditorStart>(QStringList{files.dir.filePath(QStringLiteral("walker.kelx"))});
        QVERIFY(QTest::qWaitForWindowExposed(start->window));
        QTRY_VERIFY(decodes.entered.load() > 0);
        start->window->close();
        start.reset();
        QCOMPARE(decodes.cancelSeen.load(), decodes.entered.load());
    }

    // A picture its header reader refuses is named with why in one message once
    // the pictures are in; a picture that is gone is told among the missing ones.
    void refusedNamedApartFromMissing()
    {
        const FolderCopy files(EXAMPLE);
        const QString big = files.dir.filePath(QStringLiteral("images/big.png"));
        QImage(16385, 1, QImage::Format_ARGB32).save(big);
        const QString torso = files.dir.filePath(QStringLiteral("images/torso.png"));
        QVERIFY(QFile::rename(torso, big.left(big.size() - 7) + QStringLiteral("torso-gone.png")));
        const QString head = files.dir.filePath(QStringLiteral("images/head.png"));
        QFile kelx(files.dir.filePath(QStringLiteral("walker.kelx")));
        QVERIFY(kelx.open(QIODevice::ReadOnly));
        QByteArray text = kelx.readAll();
        kelx.close();
        QVERIFY(text.contains("name=\"images/head.png\""));
        text.replace("name=\"images/head.png\"", "name=\"images/big.png\"");
        QVERIFY(kelx.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kelx.write(text);
        kelx.close();
        QString reason;
        QVERIFY(ImageLimits::readImage(big, false, &reason).isNull());

        ScriptedPrompts prompts;
        EditorStart start({kelx.fileName()}, {{QStringLiteral("showMessageAboutMissingImages"), true}});
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        QTRY_COMPARE(prompts.warnings.size(), 1);
        QVERIFY2(prompts.warnings.first().contains(big + ": " + reason), qPrintable(prompts.warnings.first()));
        QVERIFY(!prompts.warnings.first().contains(torso));
        QVERIFY(!prompts.warnings.first().contains(head));
        QCOMPARE(prompts.missingImageReports, QStringList{torso});
    }
};

QTEST_MAIN(TestPicturesArrive)
#include "tst_picturesarrive.moc"
