// Feeds bytes to the waveform reader as a sound file: the chunk walk, the
// format, and the samples read whole or sampled within a small budget, then
// drawn. What it keeps must stay within its limits.

#include <QImage>
#include <QPainter>

#include "fuzz/fuzzrun.h"
#include "fuzz/sidefilechecks.h"
#include "model/wavvisualizer.h"

namespace {

QString soundPath;

QString problem(const WavVisualizer& wav, int peaks)
{
    const QVector<double>& samples = wav.samples();
    if (samples.size() > qMax(1, peaks))
        return QStringLiteral("%1 values kept, the most is %2").arg(samples.size()).arg(peaks);
    for (double value : samples) {
        if (!(value >= 0.0 && value <= 1.0))
            return QStringLiteral("a value out of 0 ... 1: %1").arg(value);
    }
    if (wav.sampleCount() < 0 || wav.lengthMs() < 0)
        return QStringLiteral("a negative count or length");
    if (wav.sampleCount() < samples.size())
        return QStringLiteral("fewer samples than values");
    if (wav.truncatedSamples(7).size() > 7)
        return QStringLiteral("more values picked than asked for");
    return QString();
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    soundPath = FuzzRun::start(argc, argv) + QStringLiteral("sound.wav");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!SideFileChecks::writeBytes(soundPath, bytes))
        return 0;
    // Read whole, then sampled with budgets under and around one frame.
    const struct
    {
        int peaks;
        qint64 budget;
    } readers[] = {{WavVisualizer::MaxPeaks, WavVisualizer::MaxReadBytes}, {4, 1}, {3, 7}, {1, 64}};
    QImage canvas(16, 8, QImage::Format_ARGB32);
    for (const auto& reader : readers) {
        WavVisualizer wav(reader.peaks, reader.budget);
        wav.setFile(soundPath, true);
        FuzzRun::check(problem(wav, reader.peaks));
        QPainter painter(&canvas);
        wav.paintWav(painter, QRectF(canvas.rect()), QRectF(canvas.rect()));
    }
    return 0;
}
