#include <QtTest>

#include <QBuffer>
#include <QRandomGenerator>

#include "document/pictures/jpegreader.h"
#include "document/pictures/pngreader.h"
#include "support/picturebytes.h"
#include "support/pngbytes.h"
#include "support/pngencoder.h"

// The streamed readers at the edges of the pieces they are handed: a segment or chunk that
// runs past the piece it starts in, a skip that ends at or past the end of the file, a file
// cut inside a row. Under the sanitizers, a write past a piece, a row or a frame fails here.
namespace {

// Noise, so that the coded data is about as large as the pixels and spans many pieces.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

QByteArray jpegSegment(int code, int bodyBytes)
{
    return QByteArray(1, '\xff') + char(code) + PictureBytes::be16(bodyBytes + 2) + QByteArray(bodyBytes, 'k');
}

QImage readJpeg(const QByteArray& bytes, const QSize& target, QString* why)
{
    return JpegReader::read(bytes, QSize(256, 256), target, nullptr, why);
}

QImage readPng(const QByteArray& bytes, const QSize& target)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PngReader::read(&buffer, QSize(256, 256), target);
}

// A 256 x 256 RGB picture of noise.
PngEncoder::Picture noisePng(bool interlaced)
{
    PngEncoder::Picture p;
    p.width = 256;
    p.height = 256;
    p.colourType = 2;
    p.interlaced = interlaced;
    p.sample = [](int x, int y, int c) { return quint16((x * 7919 + y * 104729 + c * 31) * 2654435761u >> 24); };
    return p;
}

}

class TestStreamedReaderEdges : public QObject
{
    Q_OBJECT

private slots:
    // Segments the decoder passes over, placed so that they end at a piece's last byte, run
    // one byte past it, or start in one piece and end two pieces later: the picture read is
    // the one read without them, whole and as a thumbnail.
    void jpegSegmentsAcrossPieces_data()
    {
        QTest::addColumn<QVector<int>>("bodies");
        const int piece = JpegReader::PieceBytes;
        // Each segment takes four bytes more than its body; the start of image takes two.
        QTest::newRow("ends at the piece's end") << QVector<int>{piece - 2 - 4};
        QTest::newRow("one byte past the piece") << QVector<int>{piece - 2 - 4 + 1};
        QTest::newRow("header split by the piece's end") << QVector<int>{piece - 2 - 4 - 2, 65000};
        QTest::newRow("longer than the rest of the piece") << QVector<int>{60000, 65531};
        QTest::newRow("segments through three pieces") << QVector<int>{65531, 65531, 65531};
    }

    void jpegSegmentsAcrossPieces()
    {
        QFETCH(QVector<int>, bodies);
        const QByteArray plain = PictureBytes::saved(noise(256, 256), "jpeg");
        QByteArray padded = plain.left(2);
        for (const int body : bodies)
            padded += jpegSegment(0xe5, body);
        padded += plain.mid(2);
        for (const QSize& target : {QSize(), QSize(32, 32), QSize(100, 60)}) {
            QString why;
            const QImage expected = readJpeg(plain, target, &why);
            QVERIFY2(!expected.isNull(), qPrintable(why));
            const QImage read = readJpeg(padded, target, &why);
            QVERIFY2(!read.isNull(), qPrintable(why));
            QCOMPARE(read, expected);
        }
    }

    // A file that ends inside its scan's rows, or inside a segment's length or body: read as far
    // as it goes (the rest grey) or refused with a reason, never read past.
    void jpegCutShort_data()
    {
        QTest::addColumn<int>("cutFromEnd");
        QTest::addColumn<bool>("segmentLast");
        QTest::newRow("inside the rows") << 40000 << false;
        QTest::newRow("a byte before the end of image") << 1 << false;
        // The segment's 1000 bytes of body come before the end of image's two.
        QTest::newRow("inside a segment's length") << 2 + 1000 + 1 << true;
        QTest::newRow("inside a segment's body") << 100 << true;
    }

    void jpegCutShort()
    {
        QFETCH(int, cutFromEnd);
        QFETCH(bool, segmentLast);
        QByteArray bytes = PictureBytes::saved(noise(256, 256), "jpeg");
        if (segmentLast)
            bytes = bytes.left(bytes.size() - 2) + jpegSegment(0xfe, 1000) + bytes.right(2);
        bytes.chop(cutFromEnd);
        for (const QSize& target : {QSize(), QSize(32, 32)}) {
            QString why;
            const QImage read = readJpeg(bytes, target, &why);
            QVERIFY2(read.isNull() != why.isEmpty(), qPrintable(why));
            if (!read.isNull())
                QCOMPARE(read.size(), target.isValid() ? target : QSize(256, 256));
        }
    }

    // Chunks passed over that end at a piece's end, split the next chunk's header across two
    // pieces, or are longer than a piece; image data cut into chunks of one byte. The picture
    // is the one read without them.
    void pngChunksAcrossPieces_data()
    {
        QTest::addColumn<int>("skippedBytes");
        QTest::addColumn<bool>("idatOfOneByte");
        // The signature and header chunk take 33 bytes, a chunk 12 more than its data.
        const int piece = 64 * 1024;
        QTest::newRow("ends at the piece's end") << piece - 33 - 12 << false;
        QTest::newRow("next header split by the piece's end") << piece - 33 - 12 - 3 << false;
        QTest::newRow("longer than a piece") << 3 * piece + 17 << false;
        QTest::newRow("image data a byte a chunk") << 0 << true;
        QTest::newRow("an empty chunk") << 0 << false;
    }

    void pngChunksAcrossPieces()
    {
        QFETCH(int, skippedBytes);
        QFETCH(bool, idatOfOneByte);
        PngEncoder::Picture picture = noisePng(false);
        const QByteArray plain = PngEncoder::encode(picture);
        picture.beforeData = PngBytes::chunk("zzZz", QByteArray(skippedBytes, 'z'));
        QByteArray changed = PngEncoder::encode(picture);
        if (idatOfOneByte) {
            picture.beforeData.clear();
            QByteArray chunks;
            for (const char byte : qCompress(PngEncoder::rawData(picture), 6).mid(4))
                chunks += PngBytes::chunk("IDAT", QByteArray(1, byte));
            changed = PngEncoder::header(picture) + chunks + PngBytes::chunk("IEND", QByteArray());
        }
        for (const QSize& target : {QSize(), QSize(32, 32), QSize(100, 60)}) {
            const QImage expected = readPng(plain, target);
            QVERIFY(!expected.isNull());
            QCOMPARE(readPng(changed, target), expected);
        }
    }

    // A PNG cut inside a row is refused; one that lacks only its end chunk, or part of it, is
    // read: plain and interlaced pictures, whole and as thumbnails.
    void pngCutInsideARow_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("cutFromEnd");
        for (const bool interlaced : {false, true}) {
            const char* kind = interlaced ? "interlaced" : "plain";
            // The end chunk takes 12 bytes and the image data's checksum 4.
            QTest::addRow("%s, inside the rows", kind) << interlaced << 30000;
            QTest::addRow("%s, after the image data", kind) << interlaced << 12;
            QTest::addRow("%s, inside the end chunk's header", kind) << interlaced << 7;
        }
    }

    void pngCutInsideARow()
    {
        QFETCH(bool, interlaced);
        QFETCH(int, cutFromEnd);
        QByteArray bytes = PngEncoder::encode(noisePng(interlaced));
        const bool wholeRows = cutFromEnd <= 12;
        bytes.chop(cutFromEnd);
        for (const QSize& target : {QSize(), QSize(32, 32)}) {
            const QImage read = readPng(bytes, target);
            // Only the end chunk is missing: every row was read.
            QCOMPARE(read.isNull(), !wholeRows);
        }
    }
};

QTEST_GUILESS_MAIN(TestStreamedReaderEdges)
#include "tst_streamedreaderedges.moc"
