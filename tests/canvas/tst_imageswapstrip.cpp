#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QSemaphore>
#include <QThread>

#include <atomic>

#include "canvas/boneinheritanceselector.h"
#include "canvas/hoverlabel.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/imagestripsourceform.h"
#include "canvas/inputstate.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/persistentimageselector.h"
#include "document/pictures/imagelimits.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"
#include "support/fifoguard.h"

namespace {

// A project folder with the images mouth/a.png, mouth/b.png and mouth/c.png
// (only a.png listed by the project) and a sprite "lips" keyed at 0 showing a.png.
struct Strip : DocumentCanvas
{
    explicit Strip(const QStringList& onDisk = {"mouth/a.png", "mouth/b.png", "mouth/c.png"})
    {
        fixture.document.setFilePath(dir.path());
        QDir(dir.path()).mkpath("mouth");
        QDir(dir.path()).mkpath("other");
        for (const QString& name : onDisk)
            write(name);
        lips = fixture.addObject("lips", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), lips);
        key = fixture.addKey(lips, 0);
        key->fileInfo().setFile(listed("mouth/a.png"));
        show(0);
        form = ImageStripSourceForm::embed(&scene);
        selector = form->selector;
        item = instance->timelineProxy(lips);
    }
    ~Strip() { InputState::clear(); }
    void write(const QString& name)
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(dir.filePath(name));
    }
    File* listed(const QString& name) { return fixture.document.file(name, true); }
    QString path(const QString& name) const { return fixture.document.filePath() + name; }
    void open(Qt::MouseButtons held = Qt::RightButton)
    {
        InputState::setMouseButtons(held);
        selector->populate(item, 100, 100, false);
    }
    void release()
    {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(selector->viewport(), &up);
        InputState::setMouseButtons(Qt::NoButton);
    }
    QString shown() const
    {
        File* file = item->currentFileInfo.file(false);
        return file ? file->fileName(false) : QString();
    }
    QString keyed() const { return key->fileInfo().file(false)->fileName(false); }

    QTemporaryDir dir;
    Object* lips = nullptr;
    TimelineKey* key = nullptr;
    ImageStripSourceForm* form = nullptr;
    PersistentImageSelector* selector = nullptr;
    ObjectGraphicsProxy* item = nullptr;
};

}

class TestImageSwapStrip : public QObject
{
    Q_OBJECT

private slots:
    // Hovering shows each image; releasing keeps the last in one step, which undo takes back.
    void hoverAndRelease()
    {
        Strip s;
        s.open();
        QVERIFY(s.selector->proxyWidget->isVisible());
        QCOMPARE(s.selector->uniqueImages,
                 (QVector<QString>{s.path("mouth/a.png"), s.path("mouth/b.png"), s.path("mouth/c.png")}));
        QCOMPARE(s.selector->width(), 150);
        for (int column : {1, 0, 2}) {
            s.selector->setCell(0, column);
            QCOMPARE(s.shown(), QString("mouth/%1.png").arg(QChar('a' + column)));
        }
        QCOMPARE(s.keyed(), QString("mouth/a.png"));
        QCOMPARE(s.stack.count(), 0);
        s.release();
        QCOMPARE(s.undoTexts(), QStringList{"sprite 'lips' image changed"});
        QCOMPARE(s.keyed(), QString("mouth/c.png"));
        s.stack.undo();
        QCOMPARE(s.keyed(), QString("mouth/a.png"));
    }

    // The cells hold thumbnails of the folder's pictures, not the pictures; a pipe named like
    // a picture is left out unopened, and text or a folder named like one is left out at once.
    void cellsHoldThumbnails()
    {
        Strip s;
        QImage wide(400, 200, QImage::Format_ARGB32);
        wide.fill(Qt::blue);
        QVERIFY(wide.save(s.dir.filePath("mouth/b.png")));
        FifoGuard pipe(s.dir.filePath("mouth/d.png"));
        QVERIFY(pipe.isMade());
        QFile text(s.dir.filePath("mouth/e.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no picture here\n");
        text.close();
        QVERIFY(QDir(s.dir.path()).mkpath("mouth/f.png"));
        s.open();
        QCOMPARE(s.selector->uniqueImages,
                 (QVector<QString>{s.path("mouth/a.png"), s.path("mouth/b.png"), s.path("mouth/c.png")}));
        QTRY_COMPARE(s.selector->QTableWidget::item(0, 0)->icon().availableSizes(), QList<QSize>{QSize(8, 8)});
        QTRY_COMPARE(s.selector->QTableWidget::item(0, 1)->icon().availableSizes(), QList<QSize>{QSize(50, 25)});
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }

    // While the thumbnails are being made the strip is shown with its cells, which can be
    // hovered; the window's thread never decodes, and the icons come when the decodes end.
    void cellsFilledFromWorkers()
    {
        Strip s;
        QSemaphore held;
        std::atomic<int> started{0};
        std::atomic<bool> onWindowThread{false};
        QThread* window = QThread::currentThread();
        s.selector->setThumbnailMaker([&](const QString& path, const std::atomic<bool>* cancelled) {
            if (QThread::currentThread() == window)
                onWindowThread = true;
            ++started;
            while (!held.tryAcquire(1, 10))
                if (cancelled->load())
                    return QImage();
            return ImageLimits::readThumbnail(path, 50, cancelled);
        });
        s.open();
        QVERIFY(s.selector->proxyWidget->isVisible());
        QCOMPARE(s.selector->uniqueImages,
                 (QVector<QString>{s.path("mouth/a.png"), s.path("mouth/b.png"), s.path("mouth/c.png")}));
        QCOMPARE(s.selector->width(), 150);
        QTRY_VERIFY(started.load() > 0);
        for (int column = 0; column < 3; ++column) {
            QVERIFY(s.selector->QTableWidget::item(0, column));
            QVERIFY(s.selector->QTableWidget::item(0, column)->icon().isNull());
        }
        s.selector->setCell(0, 1);
        QCOMPARE(s.shown(), QString("mouth/b.png"));
        held.release(3);
        for (int column = 0; column < 3; ++column)
            QTRY_COMPARE(s.selector->QTableWidget::item(0, column)->icon().availableSizes(), QList<QSize>{QSize(8, 8)});
        QCOMPARE(started.load(), 3);
        QVERIFY(!onWindowThread);
    }

    // A file that passes for a picture on its header but gives no thumbnail drops out when that
    // is known, the columns and the images kept in step; with one image left the strip hides.
    void noThumbnailDropsCell_data()
    {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("middle") << QStringList{"b.png"} << QStringList{"a.png", "c.png"};
        QTest::newRow("first") << QStringList{"a.png"} << QStringList{"b.png", "c.png"};
        QTest::newRow("one left") << QStringList{"a.png", "c.png"} << QStringList{"b.png"};
    }
    void noThumbnailDropsCell()
    {
        QFETCH(QStringList, failing);
        QFETCH(QStringList, left);
        Strip s;
        s.selector->setThumbnailMaker([failing](const QString& path, const std::atomic<bool>* cancelled) {
            if (failing.contains(QFileInfo(path).fileName()))
                return QImage();
            return ImageLimits::readThumbnail(path, 50, cancelled);
        });
        s.open();
        QVector<QString> paths;
        for (const QString& name : left)
            paths << s.path("mouth/" + name);
        QTRY_COMPARE(s.selector->uniqueImages, paths);
        QCOMPARE(s.selector->columnCount(), paths.size());
        if (paths.size() < 2) {
            QTRY_VERIFY(!s.selector->proxyWidget->isVisible());
            QCOMPARE(s.shown(), QString("mouth/a.png"));
            return;
        }
        QCOMPARE(s.selector->width(), 50 * paths.size());
        for (int column = 0; column < paths.size(); ++column) {
            QTRY_COMPARE(s.selector->QTableWidget::item(0, column)->icon().availableSizes(), QList<QSize>{QSize(8, 8)});
            s.selector->setCell(0, column);
            QCOMPARE(s.shown(), "mouth/" + left.at(column));
        }
    }

    // Nothing is kept when the starting image is shown again, when the strip
    // is hidden from outside (which also takes the preview back), or when the
    // hovered image no longer loads.
    void nothingKept_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("back to the start") << "back" << "mouth/a.png";
        QTest::newRow("hidden from outside") << "hidden" << "mouth/a.png";
        QTest::newRow("image gone") << "gone" << "mouth/a.png";
    }
    void nothingKept()
    {
        QFETCH(QString, how);
        QFETCH(QString, shownAfter);
        Strip s;
        s.open();
        if (how == "gone")
            QVERIFY(QFile::remove(s.dir.filePath("mouth/c.png")));
        s.selector->setCell(0, how == "gone" ? 2 : 1);
        if (how == "back")
            s.selector->setCell(0, 0);
        if (how == "hidden")
            s.selector->fakeDestroy();
        else
            s.release();
        QCOMPARE(s.stack.count(), 0);
        QCOMPARE(s.shown(), shownAfter);
        QCOMPARE(s.keyed(), QString("mouth/a.png"));
    }

    // Opened after the button was let go, the strip keeps nothing and fades out in seven ticks.
    void releasedBeforeOpening()
    {
        Strip s;
        s.open(Qt::NoButton);
        for (int tick = 0; tick < 6; ++tick) {
            s.selector->checkForMouseOut();
            QVERIFY(s.selector->proxyWidget->isVisible());
        }
        s.selector->checkForMouseOut();
        QVERIFY(!s.selector->proxyWidget->isVisible());
        QCOMPARE(s.stack.count(), 0);
    }

    // A folder with one image but an object that uses three opens on the object's images.
    void sourceChoice()
    {
        Strip s({"mouth/a.png", "other/x.png", "other/y.png"});
        for (const char* name : {"other/x.png", "other/y.png"}) {
            const int time = s.fixture.animation->mainlineKeyCount() * 100;
            s.fixture.addRef(s.fixture.addMainlineKey(time), s.lips);
            s.fixture.addKey(s.lips, time)->fileInfo().setFile(s.listed(name));
        }
        s.open();
        QCOMPARE(s.selector->source, 1);
        QVERIFY(!s.form->folderLabel->isEnabled());
        QVERIFY(s.form->objectLabel->isEnabled());
        QCOMPARE(s.selector->uniqueImages.size(), 3);
    }

    // Neither source with two images: nothing is shown and the item is unchanged.
    void nothingToChoose()
    {
        Strip s({"mouth/a.png"});
        s.open();
        QVERIFY(!s.selector->proxyWidget->isVisible());
        QCOMPARE(s.shown(), QString("mouth/a.png"));
    }

    // The strip and the bone inheritance pop-up never show together: a hover over a thumbnail,
    // or the pointer resting on the strip, hides the pop-up.
    void stripHidesInheritancePopup_data()
    {
        QTest::addColumn<bool>("hoverThumbnail");
        QTest::newRow("thumbnail hovered") << true;
        QTest::newRow("pointer on the strip") << false;
    }

    void stripHidesInheritancePopup()
    {
        QFETCH(bool, hoverThumbnail);
        Strip s;
        QGraphicsView view(&s.scene);
        view.resize(800, 600);
        view.show();
        view.centerOn(100, 100);
        BoneInheritanceSelector* popup = s.scene.inheritanceSelector();
        PersistentImageSelector* strip = s.scene.imageStripForm()->selector;
        InputState::setMouseButtons(Qt::RightButton);
        strip->populate(s.item, 100, 100, false);
        popup->populate(s.item, 100, 0);
        QVERIFY(strip->proxyWidget->isVisible());
        QVERIFY(popup->proxyWidget->isVisible());

        if (hoverThumbnail) {
            QTableWidget* table = strip;
            const QPoint over = table->visualItemRect(table->item(0, 1)).center();
            QMouseEvent move(QEvent::MouseMove, over, strip->viewport()->mapToGlobal(over), Qt::NoButton,
                             Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(strip->viewport(), &move);
            QCOMPARE(s.shown(), QStringLiteral("mouth/b.png"));
        } else {
            const QPointF middle = strip->proxyWidget->sceneBoundingRect().center();
            InputState::setCursorPos(view.viewport()->mapToGlobal(view.mapFromScene(middle)));
            strip->checkForMouseOut();
        }
        QVERIFY(!popup->proxyWidget->isVisible());
        QVERIFY(strip->proxyWidget->isVisible());
    }
};

QTEST_MAIN(TestImageSwapStrip)
#include "tst_imageswapstrip.moc"
