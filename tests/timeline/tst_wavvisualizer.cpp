/*
 * Builds small WAV files in memory, writes each into a temporary directory and checks what
 * WavVisualizer reports after loading it. Bytes go from wavBytes through writeFile to setFile, and
 * the results are read back through samples, sampleCount and lengthMs. Where sample values are
 * compared, they are fractions from 0.0 for the lowest value to 1.0 for the highest. Each slot
 * ending in _data supplies rows, and the slot of the same name runs once per row with a fresh
 * directory and visualizer.
 */
#include <QtTest>

#include <QtEndian>

#include "timeline/wavvisualizer.h"

namespace {

// A plain 44-byte header claiming dataSize bytes of data, then the body.
QByteArray wavBytes(int channels, qint32 rate, int bits, quint32 dataSize, const QByteArray& body)
{
    // Numbers are stored little-endian at fixed offsets, so the bytes are the same on any host.
    // dataSize is not compared with the size of body, which lets a test make the two disagree.
    uchar header[44] = {};
    memcpy(header, "RIFF", 4);
    // The sum is unsigned and wraps for a large claim: 0xfffffff0 + 36 is stored as 20.
    qToLittleEndian<quint32>(36 + dataSize, header + 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    qToLittleEndian<qint32>(16, header + 16);
    qToLittleEndian<qint16>(1, header + 20);
    qToLittleEndian<qint16>(qint16(channels), header + 22);
    qToLittleEndian<qint32>(rate, header + 24);
    qToLittleEndian<qint32>(rate * channels * bits / 8, header + 28);
    qToLittleEndian<qint16>(qint16(channels * bits / 8), header + 32);
    qToLittleEndian<qint16>(qint16(bits), header + 34);
    memcpy(header + 36, "data", 4);
    qToLittleEndian<quint32>(dataSize, header + 40);
    return QByteArray(reinterpret_cast<const char*>(header), sizeof(header)) + body;
}

// The file goes away with dir, so dir must outlive the use of the path. A failed open still
// returns the path, and the failure then shows up in the caller's comparisons.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

}

class TestWavVisualizer : public QObject
{
    Q_OBJECT

private slots:
    // The samples run to the end of the file, whatever the header claims.
    void dataSizeIsNotTrusted_data()
    {
        QTest::addColumn<quint32>("claimed");
        QTest::newRow("true size") << quint32(6);
        QTest::newRow("huge") << quint32(0xfffffff0u);
        QTest::newRow("negative as signed") << quint32(0x80000000u);
        QTest::newRow("zero") << quint32(0);
    }
    void dataSizeIsNotTrusted()
    {
        QFETCH(quint32, claimed);
        QTemporaryDir dir;
        // Three 16-bit samples: the lowest, the highest and, from the last two untouched bytes, 0.
        // A sample maps to (sample + 32768) / 65535, so 0 gives 32768 / 65535. At 3 Hz the three
        // last 1000 ms.
        QByteArray body(6, '\0');
        qToLittleEndian<qint16>(-32768, body.data());
        qToLittleEndian<qint16>(32767, body.data() + 2);
        WavVisualizer wav;
        wav.setFile(writeFile(dir, wavBytes(1, 3, 16, claimed, body)), false);
        QCOMPARE(wav.samples(), (QVector<double>{0.0, 1.0, 32768 / 65535.0}));
        QCOMPARE(wav.sampleCount(), qint64(3));
        QCOMPARE(wav.lengthMs(), qint64(1000));
    }

    // Over the most kept, each value is the sample of its run farthest from
    // silence; the runs are equally long but for the last.
    void longSoundsKeepPeaksPerRun_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("maxPeaks");
        QTest::addColumn<QByteArray>("firstChannel");
        QTest::addColumn<QVector<int>>("expected");
        // With at most 4 peaks, ten samples need runs of three: 80 90 20, 80 80 ff, 7f 01 81 and a
        // last run of just 80. Their peaks are 20, ff, 01 and 80.
        const QByteArray ramp("\x80\x90\x20\x80\x80\xff\x7f\x01\x81\x80", 10);
        QTest::newRow("runs of three") << 1 << 4 << ramp << QVector<int>{0x20, 0xff, 0x01, 0x80};
        QTest::newRow("runs of two") << 1 << 5 << ramp << QVector<int>{0x90, 0x20, 0xff, 0x01, 0x81};
        QTest::newRow("one run") << 1 << 1 << ramp << QVector<int>{0xff};
        QTest::newRow("all kept") << 1 << 10 << ramp
                                  << QVector<int>{0x80, 0x90, 0x20, 0x80, 0x80, 0xff, 0x7f, 0x01, 0x81, 0x80};
        // Silence lies at 127.5, halfway between 0 and 255. 0x70 and 0x8f are both 15.5 away from
        // it, and 0x80 and 0x7f both 0.5, so the earlier sample of each pair must win.
        QTest::newRow("equals: the first") << 1 << 2 << QByteArray("\x70\x8f\x80\x7f", 4) << QVector<int>{0x70, 0x80};
        QTest::newRow("stereo, first channel") << 2 << 4 << ramp << QVector<int>{0x20, 0xff, 0x01, 0x80};
    }
    void longSoundsKeepPeaksPerRun()
    {
        QFETCH(int, channels);
        QFETCH(int, maxPeaks);
        QFETCH(QByteArray, firstChannel);
        QFETCH(QVector<int>, expected);
        QByteArray body;
        for (char sample : firstChannel) {
            body.append(sample);
            // The second channel is at full level throughout, so it would win the runs if it were
            // read by mistake.
            if (channels == 2)
                body.append('\xff');
        }
        QTemporaryDir dir;
        WavVisualizer wav(maxPeaks);
        wav.setFile(writeFile(dir, wavBytes(channels, 10, 8, quint32(body.size()), body)), false);
        QVector<double> values;
        for (int sample : expected)
            values.append(sample / 255.0);
        QCOMPARE(wav.samples(), values);
        QCOMPARE(wav.sampleCount(), qint64(firstChannel.size()));
        // The count is per channel, not per byte, and at 10 Hz each sample lasts 100 ms.
        QCOMPARE(wav.lengthMs(), qint64(firstChannel.size() * 100));
    }

    // 2.2 million samples at 1 Hz: more samples than are kept, and a length
    // in milliseconds past the largest int.
    void longLengthsAndBoundedMemory()
    {
        const int count = 2200000;
        QTemporaryDir dir;
        QByteArray body(count, '\x80');
        // A single loud sample, second in its run, shows whether peaks survive deep inside a long
        // file.
        body[1234567] = '\xff';
        WavVisualizer wav;
        wav.setFile(writeFile(dir, wavBytes(1, 1, 8, quint32(count), body)), false);
        QCOMPARE(wav.sampleCount(), qint64(count));
        // Widening before the multiplication matters: 2,200,000,000 does not fit in a 32-bit int.
        QCOMPARE(wav.lengthMs(), qint64(count) * 1000);
        QVERIFY(wav.samples().size() <= WavVisualizer::MaxPeaks);
        // Runs of three give 733334 values, the last run being short, and the loud sample lands at
        // index 411522. Both literals depend on MaxPeaks leading to runs of three.
        QCOMPARE(wav.samples().size(), (count + 2) / 3);
        QCOMPARE(wav.samples().at(1234567 / 3), 1.0);
        QCOMPARE(wav.truncatedSamples(100).size(), 100);
    }

    // A stereo file cut inside a frame keeps the last first-channel sample
    // when it is whole.
    void partialLastFrame_data()
    {
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<int>("samples");
        QTest::newRow("whole frames") << 0 << 2;
        QTest::newRow("half a first sample") << 1 << 2;
        QTest::newRow("first sample whole") << 2 << 3;
        QTest::newRow("second sample cut") << 3 << 3;
    }
    void partialLastFrame()
    {
        QFETCH(int, extraBytes);
        QFETCH(int, samples);
        QTemporaryDir dir;
        // A frame is four bytes, two per channel, so eight bytes make two frames. The header keeps
        // claiming 8, so the third sample in the last two rows lies beyond the claimed size.
        const QByteArray body(8 + extraBytes, '\0');
        WavVisualizer wav;
        wav.setFile(writeFile(dir, wavBytes(2, 1000, 16, 8, body)), false);
        QCOMPARE(wav.samples().size(), samples);
        QCOMPARE(wav.sampleCount(), qint64(samples));
    }
};

QTEST_MAIN(TestWavVisualizer)
#include "tst_wavvisualizer.moc"
