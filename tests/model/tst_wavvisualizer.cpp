/*
 * Checks how WavVisualizer turns a WAV file into a waveform of values from 0 to 1, a sample count
 * and a length in milliseconds. The helpers build files byte by byte, so that headers can be
 * wrong, chunks can be missing or out of order, and data can stop anywhere. Each test writes such
 * bytes to a temporary directory, passes the path to setFile and compares samples(), sampleCount()
 * and lengthMs(). Small limits given to the constructor let short files reach the code for long
 * sounds, while other tests use the class's own limits.
 */
#include <QtTest>

#include <QtEndian>

#include <climits>
#include <cmath>

#include "model/wavvisualizer.h"
#include "support/bytesread.h"
#include "support/wavbytes.h"

namespace {

// One RIFF chunk; claimed replaces the true size when given. Odd sizes are padded.
QByteArray chunk(const char* id, const QByteArray& body, qint64 claimed = -1)
{
    // The size field counts the body alone, without this header or the pad byte. RIFF stores it in
    // little-endian order whatever the host uses.
    uchar size[4];
    qToLittleEndian<quint32>(quint32(claimed < 0 ? body.size() : claimed), size);
    QByteArray bytes = QByteArray(id, 4) + QByteArray(reinterpret_cast<const char*>(size), 4) + body;
    // RIFF chunks start at even offsets. A body of 17 bytes takes 8 + 17 + 1 = 26 bytes in the
    // file while its header still says 17.
    if (body.size() % 2)
        bytes.append('\0');
    return bytes;
}

// A format chunk body; a sub-format code makes it the extensible form.
QByteArray formatBody(quint16 code, int channels, qint32 rate, int bits, quint16 subFormat = 0)
{
    // Starts out as zeros, so the extensible fields that are not set below are zero in the file.
    uchar data[40] = {};
    // 0xfffe marks the extensible form, where the real sample format is given by the sub-format
    // instead; the code argument is then ignored.
    qToLittleEndian<quint16>(subFormat ? 0xfffe : code, data);
    qToLittleEndian<qint16>(qint16(channels), data + 2);
    qToLittleEndian<qint32>(rate, data + 4);
    // Bytes per second, then bytes per frame. For mono 16-bit at 2 Hz these are 2 * 1 * 16 / 8 = 4
    // and 1 * 16 / 8 = 2.
    qToLittleEndian<qint32>(rate * channels * bits / 8, data + 8);
    qToLittleEndian<qint16>(qint16(channels * bits / 8), data + 12);
    qToLittleEndian<qint16>(qint16(bits), data + 14);
    if (subFormat) {
        // The extension is 22 bytes long, which with the 16 basic bytes and this 2-byte size field
        // makes 40. The format code is the start of the sub-format field at offset 24.
        qToLittleEndian<quint16>(22, data + 16);
        qToLittleEndian<quint16>(subFormat, data + 24);
    }
    return QByteArray(reinterpret_cast<const char*>(data), subFormat ? 40 : 16);
}

QByteArray riff(const QByteArray& chunks)
{
    // The outer size includes the four bytes of "WAVE" as well as the chunks.
    return chunk("RIFF", "WAVE" + chunks);
}

// Writes raw sample data in the byte order of WAV files, so the expected values are the same on
// any host.
template <typename T>
QByteArray littleEndian(std::initializer_list<T> values)
{
    QByteArray bytes;
    for (T value : values) {
        uchar raw[sizeof(T)];
        qToLittleEndian<T>(value, raw);
        bytes.append(reinterpret_cast<const char*>(raw), int(sizeof(T)));
    }
    return bytes;
}

// The name is fixed, and opening for writing empties an existing file, so a second call in the
// same directory replaces the first file. The file is closed on return, before the reader opens
// the path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// An 8-bit WAV at 10 Hz of the first channel's samples, with a second channel at full scale
// when there are two.
QString writeEightBit(const QTemporaryDir& dir, int channels, const QByteArray& firstChannel)
{
    QByteArray body;
    for (char sample : firstChannel) {
        body.append(sample);
        // Full scale is as far from silence as a sample can be, so if the second channel were read
        // or mixed in, the peaks would visibly change.
        if (channels == 2)
            body.append('\xff');
    }
    return writeFile(dir, wavBytes(channels, 10, 8, quint32(body.size()), body));
}

// 8-bit sample values as the waveform holds them.
QVector<double> eightBitValues(const QVector<int>& samples)
{
    // Unsigned 8-bit samples are divided by their largest value: 0 gives 0.0, 255 gives 1.0, and
    // 0x80 gives 128 / 255, slightly above the middle.
    QVector<double> values;
    for (int sample : samples)
        values.append(sample / 255.0);
    return values;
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
        // This and the next size turn negative when read as signed 32-bit numbers, the first one
        // into -16.
        QTest::newRow("huge") << quint32(0xfffffff0u);
        QTest::newRow("negative as signed") << quint32(0x80000000u);
        QTest::newRow("zero") << quint32(0);
    }
    void dataSizeIsNotTrusted()
    {
        QFETCH(quint32, claimed);
        QTemporaryDir dir;
        // Three 16-bit samples, the last left at 0. They map by (s + 32768) / 65535 to 0.0, 1.0
        // and 32768 / 65535, and at 3 Hz they last one second.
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
        const QByteArray ramp("\x80\x90\x20\x80\x80\xff\x7f\x01\x81\x80", 10);
        // Ten samples for at most four values need runs of 3, 3, 3 and 1. In the first run 0x20
        // lies farther from the middle than 0x90 and is kept, and the last run has only its one
        // sample to give.
        QTest::newRow("runs of three") << 1 << 4 << ramp << QVector<int>{0x20, 0xff, 0x01, 0x80};
        QTest::newRow("runs of two") << 1 << 5 << ramp << QVector<int>{0x90, 0x20, 0xff, 0x01, 0x81};
        QTest::newRow("one run") << 1 << 1 << ramp << QVector<int>{0xff};
        QTest::newRow("all kept") << 1 << 10 << ramp
                                  << QVector<int>{0x80, 0x90, 0x20, 0x80, 0x80, 0xff, 0x7f, 0x01, 0x81, 0x80};
        // Silence is the middle of the range, 127.5, not 0x80. So 0x70 and 0x8f are both 15.5
        // away, 0x80 and 0x7f both 0.5 away, and the earlier sample wins in each run.
        QTest::newRow("equals: the first") << 1 << 2 << QByteArray("\x70\x8f\x80\x7f", 4) << QVector<int>{0x70, 0x80};
        QTest::newRow("stereo, first channel") << 2 << 4 << ramp << QVector<int>{0x20, 0xff, 0x01, 0x80};
    }
    void longSoundsKeepPeaksPerRun()
    {
        QFETCH(int, channels);
        QFETCH(int, maxPeaks);
        QFETCH(QByteArray, firstChannel);
        QFETCH(QVector<int>, expected);
        QTemporaryDir dir;
        WavVisualizer wav(maxPeaks);
        wav.setFile(writeEightBit(dir, channels, firstChannel), false);
        QCOMPARE(wav.samples(), eightBitValues(expected));
        // The count and the length describe the whole sound, not the reduced waveform; at 10 Hz
        // each sample lasts 100 ms.
        QCOMPARE(wav.sampleCount(), qint64(firstChannel.size()));
        QCOMPARE(wav.lengthMs(), qint64(firstChannel.size() * 100));
    }

    // 2.2 million samples at 1 Hz: more samples than are kept, and a length
    // in milliseconds past the largest int.
    void longLengthsAndBoundedMemory()
    {
        // At one sample per second this gives 2,200,000,000 ms, above the int limit of
        // 2,147,483,647, which is why the expected length is widened before it is multiplied.
        const int count = 2200000;
        QTemporaryDir dir;
        QByteArray body(count, '\x80');
        // The single peak is the second sample of its run, since 1234567 = 3 * 411522 + 1, so
        // looking only at the first sample of each run would miss it.
        body[1234567] = '\xff';
        WavVisualizer wav;
        wav.setFile(writeFile(dir, wavBytes(1, 1, 8, quint32(count), body)), false);
        QCOMPARE(wav.sampleCount(), qint64(count));
        QCOMPARE(wav.lengthMs(), qint64(count) * 1000);
        QVERIFY(wav.samples().size() <= WavVisualizer::MaxPeaks);
        // The run length of three follows from MaxPeaks and this count. A change of that constant
        // can change the run length, and then this line and the next need new numbers.
        QCOMPARE(wav.samples().size(), (count + 2) / 3);
        QCOMPARE(wav.samples().at(1234567 / 3), 1.0);
        QCOMPARE(wav.truncatedSamples(100).size(), 100);
    }

    // A stereo file cut inside a frame keeps the last first-channel sample
    // when it is whole. Data shorter than one sample holds none, whether it
    // is read whole or sampled (a read budget under one sample).
    void partialLastFrame_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("samples");
        const qint64 all = WavVisualizer::MaxReadBytes;
        // A 16-bit stereo frame takes 4 bytes, so 8 bytes hold two frames. Byte 9 is half a sample
        // and adds nothing, byte 10 completes a first-channel sample, and byte 11 belongs to the
        // second channel.
        QTest::newRow("whole frames") << 16 << 8 << all << 2;
        QTest::newRow("half a first sample") << 16 << 9 << all << 2;
        QTest::newRow("first sample whole") << 16 << 10 << all << 3;
        QTest::newRow("second sample cut") << 16 << 11 << all << 3;
        QTest::newRow("less than a sample") << 32 << 3 << all << 0;
        // The budget of 2 bytes is below the 3 bytes of data, which sends the file down the
        // sampling path with less than one sample to work on.
        QTest::newRow("less than a sample, sampled") << 32 << 3 << qint64(2) << 0;
    }
    void partialLastFrame()
    {
        QFETCH(int, bits);
        QFETCH(int, dataBytes);
        QFETCH(qint64, budget);
        QFETCH(int, samples);
        QTemporaryDir dir;
        const QByteArray body(dataBytes, '\0');
        WavVisualizer wav(WavVisualizer::MaxPeaks, budget);
        wav.setFile(writeFile(dir, wavBytes(2, 1000, bits, quint32(body.size()), body)), false);
        QCOMPARE(wav.samples().size(), samples);
        QCOMPARE(wav.sampleCount(), qint64(samples));
    }

    // The chunks are walked: only the data chunk is read, whatever lies
    // around it, in any of the sample formats.
    void chunksAndFormats_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QVector<double>>("expected");
        QTest::addColumn<qint64>("lengthMs");
        const QByteArray pcm16 = formatBody(1, 1, 2, 16);
        const QByteArray samples16 = littleEndian<qint16>({-32768, 0, 32767});
        const QVector<double> values16{0.0, 32768 / 65535.0, 1.0};
        // The odd length adds a pad byte after the chunk. A walk that forgot it would look for the
        // next header one byte too early. The length is passed because the literal contains zero
        // bytes.
        const QByteArray list = chunk("LIST", QByteArray("INFOISFT\x05\0\0\0kelv\0", 17));

        QTest::newRow("8 bits") << riff(chunk("fmt ", formatBody(1, 1, 2, 8)) + chunk("data", QByteArray("\x00\x80\xff", 3)))
                                << QVector<double>{0.0, 128 / 255.0, 1.0} << qint64(1500);
        QTest::newRow("16 bits") << riff(chunk("fmt ", pcm16) + chunk("data", samples16)) << values16 << qint64(1500);
        QTest::newRow("32 bits") << riff(chunk("fmt ", formatBody(1, 1, 2, 32))
                                         + chunk("data", littleEndian<qint32>({INT_MIN, 0, INT_MAX})))
                                 << QVector<double>{0.0, 2147483648.0 / 4294967295.0, 1.0} << qint64(1500);
        QTest::newRow("odd LIST chunk before data")
            << riff(chunk("fmt ", pcm16) + list + chunk("data", samples16)) << values16 << qint64(1500);
        QTest::newRow("LIST chunk before the format")
            << riff(list + chunk("fmt ", pcm16) + chunk("data", samples16)) << values16 << qint64(1500);
        QTest::newRow("chunk after data is no sample")
            << riff(chunk("fmt ", pcm16) + chunk("data", samples16) + list) << values16 << qint64(1500);
        QTest::newRow("long format chunk")
            << riff(chunk("fmt ", pcm16 + QByteArray(2, '\0')) + chunk("data", samples16)) << values16 << qint64(1500);
        // Floats map by (v + 1) / 2, so 0.5 gives 0.75. Values outside the range are limited, 4.0
        // to 1.0, and NaN counts as silence, 0.5.
        QTest::newRow("float") << riff(chunk("fmt ", formatBody(3, 1, 4, 32))
                                       + chunk("data", littleEndian<float>({-1.0f, 0.0f, 0.5f, 4.0f, NAN})))
                               << QVector<double>{0.0, 0.5, 0.75, 1.0, 0.5} << qint64(1250);
        QTest::newRow("double") << riff(chunk("fmt ", formatBody(3, 1, 2, 64))
                                        + chunk("data", littleEndian<double>({-0.5, 1.0})))
                                << QVector<double>{0.25, 1.0} << qint64(1000);
        QTest::newRow("extensible integer")
            << riff(chunk("fmt ", formatBody(0, 1, 2, 16, 1)) + chunk("data", samples16)) << values16 << qint64(1500);
        // One frame of two channels: only the first channel's 1.0 is kept, and the count is one
        // sample, not two.
        QTest::newRow("extensible float, stereo")
            << riff(chunk("fmt ", formatBody(0, 2, 1, 32, 3)) + chunk("data", littleEndian<float>({1.0f, -1.0f})))
            << QVector<double>{1.0} << qint64(1000);
        // The data chunk claims 1000 bytes where 6 are present, and the samples up to the end of
        // the file are still read.
        QTest::newRow("truncated data") << riff(chunk("fmt ", pcm16) + chunk("data", samples16, 1000)) << values16
                                        << qint64(1500);
        // A rate of zero or below gives no usable duration, so the length is 0 while the waveform
        // is still made.
        QTest::newRow("rate 0") << riff(chunk("fmt ", formatBody(1, 1, 0, 16)) + chunk("data", samples16))
                                << values16 << qint64(0);
        QTest::newRow("negative rate") << riff(chunk("fmt ", formatBody(1, 1, -8000, 16)) + chunk("data", samples16))
                                       << values16 << qint64(0);

        // The rows from here on give an empty waveform and length 0, with no partial result.
        const QVector<double> none;
        QTest::newRow("data before the format") << riff(chunk("data", samples16) + chunk("fmt ", pcm16)) << none
                                                << qint64(0);
        QTest::newRow("no data chunk") << riff(chunk("fmt ", pcm16) + list) << none << qint64(0);
        // Unlike an oversized data chunk, another chunk that claims to reach past the end stops
        // the walk, so the valid data chunk after it is not found.
        QTest::newRow("chunk size past the end")
            << riff(chunk("fmt ", pcm16) + chunk("LIST", "ab", 0xfffffff0u) + chunk("data", samples16)) << none
            << qint64(0);
        // The chunk size is honest here, but 12 bytes are too few for the 16 of a basic format
        // body.
        QTest::newRow("format chunk cut short") << riff(chunk("fmt ", pcm16.left(12))) << none << qint64(0);
        QTest::newRow("24 bits") << riff(chunk("fmt ", formatBody(1, 1, 2, 24)) + chunk("data", QByteArray(6, 0)))
                                 << none << qint64(0);
        QTest::newRow("compressed format") << riff(chunk("fmt ", formatBody(2, 1, 2, 16)) + chunk("data", samples16))
                                           << none << qint64(0);
        // Only the first four bytes change, from RIFF to RIFX; the rest of the file would be
        // readable.
        QTest::newRow("not RIFF") << "RIFX" + riff(chunk("fmt ", pcm16) + chunk("data", samples16)).mid(4) << none
                                  << qint64(0);
    }
    void chunksAndFormats()
    {
        QFETCH(QByteArray, file);
        QFETCH(QVector<double>, expected);
        QFETCH(qint64, lengthMs);
        QTemporaryDir dir;
        WavVisualizer wav;
        wav.setFile(writeFile(dir, file), false);
        QCOMPARE(wav.samples(), expected);
        QCOMPARE(wav.sampleCount(), qint64(expected.size()));
        QCOMPARE(wav.lengthMs(), lengthMs);
    }

    // Each chunk header is a step, the format's too; the data found at the
    // last step allowed is read, one step later it is not.
    void chunkWalkIsBounded_data()
    {
        QTest::addColumn<int>("emptyChunks");
        QTest::addColumn<int>("samples");
        // The format chunk, MaxChunks - 2 empty chunks and the data chunk make exactly MaxChunks
        // steps.
        QTest::newRow("data at the last step") << WavVisualizer::MaxChunks - 2 << 3;
        QTest::newRow("data one step later") << WavVisualizer::MaxChunks - 1 << 0;
    }
    void chunkWalkIsBounded()
    {
        QFETCH(int, emptyChunks);
        QFETCH(int, samples);
        QTemporaryDir dir;
        // Eight zero bytes read as a header with a zero id and size 0, so each group moves the
        // walk on by one header.
        const QByteArray file = riff(chunk("fmt ", formatBody(1, 1, 2, 8)) + QByteArray(8 * emptyChunks, '\0')
                                     + chunk("data", QByteArray("\x00\x80\xff", 3)));
        WavVisualizer wav;
        wav.setFile(writeFile(dir, file), false);
        QCOMPARE(wav.sampleCount(), qint64(samples));
        QCOMPARE(wav.samples().size(), samples);
    }

    // Over the read budget each run is judged by a window at its start, the
    // windows together within the budget: runs of three, windows of two.
    void longDataIsSampled_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QVector<int>>("expected");
        // The runs are 80 90 ff, 20 80 80, 80 81 01 and 7f 10 00. Eight bytes over four runs allow
        // two samples each, so the third sample is never seen and the first run gives 0x90 instead
        // of 0xff.
        QTest::newRow("mono") << 1 << qint64(8) << QVector<int>{0x90, 0x20, 0x81, 0x10};
        // A stereo frame is two bytes, so twice the budget is needed for the same windows and the
        // same result.
        QTest::newRow("stereo") << 2 << qint64(16) << QVector<int>{0x90, 0x20, 0x81, 0x10};
        // 7 / 4 rounds down to one sample per run; rounding up would read 8 bytes and exceed the
        // budget.
        QTest::newRow("window of one") << 1 << qint64(7) << QVector<int>{0x80, 0x20, 0x80, 0x7f};
        // A budget equal to the data size still means reading everything, so the true peak of each
        // run appears.
        QTest::newRow("within the budget") << 1 << qint64(12) << QVector<int>{0xff, 0x20, 0x01, 0x00};
    }
    void longDataIsSampled()
    {
        QFETCH(int, channels);
        QFETCH(qint64, budget);
        QFETCH(QVector<int>, expected);
        const QByteArray firstChannel("\x80\x90\xff\x20\x80\x80\x80\x81\x01\x7f\x10\x00", 12);
        QTemporaryDir dir;
        WavVisualizer wav(4, budget);
        wav.setFile(writeEightBit(dir, channels, firstChannel), false);
        QCOMPARE(wav.samples(), eightBitValues(expected));
        QCOMPARE(wav.sampleCount(), qint64(12));
        QCOMPARE(wav.lengthMs(), qint64(1200));
    }

    // A sparse file of 512 MB whose data runs "to the end": its length is
    // known, its waveform made from no more than the budget.
    void hugeSparseDataReadsWithinTheBudget()
    {
        QTemporaryDir dir;
        // Writes the header alone with a claimed data size of 0. The resize below then supplies
        // the data, which reads as zeros.
        const QString path = writeFile(dir, wavBytes(2, 44100, 16, 0, QByteArray()));
        const qint64 size = qint64(512) << 20;
        QVERIFY(QFile::resize(path, size));
        // The counter is taken right before and after the reader's work, so writing the file is
        // not included in the difference.
        const qint64 before = bytesReadSoFar();
        WavVisualizer wav;
        wav.setFile(path, false);
        const qint64 read = bytesReadSoFar() - before;
        QVERIFY2(read <= WavVisualizer::MaxReadBytes + 4096, qPrintable(QString::number(read)));
        // The header takes 44 bytes and a 16-bit stereo frame 4, which makes 134,217,717 frames
        // and, rounded down, 3,043,485 ms.
        const qint64 frames = (size - 44) / 4;
        QCOMPARE(wav.sampleCount(), frames);
        QCOMPARE(wav.lengthMs(), frames * 1000 / 44100);
        // Sampled data has its own limit on the number of values, MaxSampledPeaks, and a file this
        // long reaches it exactly.
        QCOMPARE(wav.samples().size(), WavVisualizer::MaxSampledPeaks);
        QCOMPARE(wav.samples().first(), 32768 / 65535.0);
    }

    // Each file ends at every byte of a good one: no read goes past the
    // end, and the samples read are the whole ones of the data present.
    void everyCutIsSafe()
    {
        const QByteArray full = riff(chunk("fmt ", formatBody(1, 2, 2, 16)) + chunk("data", QByteArray(40, '\x11')));
        const int dataStart = full.size() - 40;
        QTemporaryDir dir;
        // Runs from an empty file to the complete one, both included, with a new reader each time
        // so that no earlier result can carry over.
        for (int cut = 0; cut <= full.size(); ++cut) {
            WavVisualizer wav;
            wav.setFile(writeFile(dir, full.left(cut)), true);
            const int dataBytes = qMax(0, cut - dataStart);
            // A remainder of 2 or 3 bytes still holds a whole first-channel sample. With 5 data
            // bytes the result is 1 + 0 = 1, with 6 it is 1 + 1 = 2.
            const int expected = cut < dataStart ? 0 : dataBytes / 4 + (dataBytes % 4 >= 2 ? 1 : 0);
            QVERIFY2(wav.sampleCount() == expected, qPrintable(QString::number(cut)));
        }
    }
};

QTEST_MAIN(TestWavVisualizer)
#include "tst_wavvisualizer.moc"
