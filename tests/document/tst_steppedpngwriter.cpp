#include <QtTest>
#include <QBuffer>
#include <QRandomGenerator>

#include <atomic>
#include <thread>

#include "document/sidethread.h"
#include "document/steppedpngwriter.h"
#include "document/steppedworker.h"

namespace {

// Opaque noise, or noise of every alpha, the same in every run.
QImage noise(int width, int height, bool opaque, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | (opaque ? 0xff000000u : 0u);
    }
    return image.convertToFormat(format);
}

QByteArray encoded(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return SteppedPngWriter::write(image, &buffer) ? buffer.data() : QByteArray();
}

// Takes so many bytes, then refuses every write.
class ShortDevice : public QIODevice
{
public:
    explicit ShortDevice(qint64 room) : room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (size > room)
            return -1;
        room -= size;
        return size;
    }

private:
    qint64 room;
};

}

// The sheet's picture encoded as PNG a row at a time: the pixels come back as they
// were; from a stepped worker the encode runs beside it, the owner keeps its turns,
// and a stop ends it early.
class TestSteppedPngWriter : public QObject
{
    Q_OBJECT

private slots:
    void pixelsComeBack_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("opaque noise") << noise(37, 23, true);
        QTest::newRow("every alpha") << noise(64, 64, false);
        QTest::newRow("premultiplied in") << noise(40, 9, false, QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("no alpha channel in") << noise(12, 30, true, QImage::Format_RGB32);
        QImage transparent(1, 1, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        QTest::newRow("one pixel, transparent") << transparent;
        QTest::newRow("one row") << noise(300, 1, false);
        QTest::newRow("one column") << noise(1, 300, false);
    }
    void pixelsComeBack()
    {
        QFETCH(QImage, image);
        const QByteArray png = encoded(image);
        QVERIFY(!png.isEmpty());
        QImage back;
        QVERIFY(back.loadFromData(png, "PNG"));
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
        // As Qt's own writer keeps them.
        QCOMPARE(back.dotsPerMeterX(), image.dotsPerMeterX());
        QCOMPARE(back.dotsPerMeterY(), image.dotsPerMeterY());
    }

    // Nothing to encode, a device that takes nothing, one that runs out of room.
    void failures()
    {
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        QVERIFY(!SteppedPngWriter::write(noise(8, 8, true), &readOnly));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(!SteppedPngWriter::write(QImage(), &buffer));
        QVERIFY(!SteppedPngWriter::write(noise(8, 8, true), nullptr));
        const QImage image = noise(200, 200, true);
        const qint64 whole = encoded(image).size();
        ShortDevice tooSmall(whole - 1);
        QVERIFY(!SteppedPngWriter::write(image, &tooSmall));
        ShortDevice justRoom(whole);
        QVERIFY(SteppedPngWriter::write(image, &justRoom));
    }

    // From a stepped worker the owner keeps its turns all through the encode; the
    // bytes are those of an encode made elsewhere.
    void ownerKeepsItsTurns()
    {
        const QImage image = noise(1024, 1024, true);
        const QByteArray whole = encoded(image);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool written = false;
        SteppedWorker worker([&]() { written = SteppedPngWriter::write(image, &buffer); });
        int turns = 0;
        while (worker.step())
            ++turns;
        QVERIFY(written);
        QVERIFY2(turns > 1, qPrintable(QString::number(turns)));
        QCOMPARE(buffer.data(), whole);
    }

    // A stop asked between two turns ends the encode at its next row: false, and far
    // fewer bytes written than a whole encode takes.
    void stopEndsTheEncode()
    {
        const QImage image = noise(1024, 1024, true);
        const qint64 whole = encoded(image).size();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        bool written = true;
        SteppedWorker worker([&]() { written = SteppedPngWriter::write(image, &buffer); });
        QVERIFY(worker.step());
        worker.stop();
        while (worker.step()) {
        }
        QVERIFY(!written);
        QVERIFY2(buffer.size() < whole / 2, qPrintable(QString("%1 of %2").arg(buffer.size()).arg(whole)));
    }

    // A side call that waits for the owner's turns gets them; a stop asked meanwhile
    // reaches it by its flag, and it is joined before the function goes on.
    void sideCallLeavesTheOwnerItsTurns()
    {
        std::atomic<int> ownerTurns(0);
        std::atomic<bool> stop(false);
        int seenByCall = -1;
        bool stopSeen = false;
        bool afterCall = false;
        SteppedWorker worker([&]() {
            SideThread::run(
                [&]() {
                    // Until the owner has had three turns and then asked to stop.
                    while (!stop.load())
                        std::this_thread::yield();
                    seenByCall = ownerTurns.load();
                    stopSeen = true;
                },
                &stop);
            afterCall = stopSeen;
        });
        while (ownerTurns.load() < 3 && worker.step())
            ++ownerTurns;
        QCOMPARE(ownerTurns.load(), 3);
        worker.stop();
        while (worker.step()) {
        }
        QVERIFY(stopSeen);
        QCOMPARE(seenByCall, 3);
        QVERIFY(afterCall);
    }
};

QTEST_MAIN(TestSteppedPngWriter)
#include "tst_steppedpngwriter.moc"
