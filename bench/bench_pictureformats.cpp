// Every format the program reads besides PNG and SVG, through ImageLimits::readImage (as the
// picture loader asks it) against Qt's QImageReader decoding the same file, by turns in the same
// run. Each file is written here once, of noise, so that no coder takes a shortcut; the JPEGs by
// libjpeg itself, at the kinds Qt's writer never writes too (full colour sampling, CMYK); the
// BMPs Qt's writer never writes (4, 16 and 32 bits, top down) byte by byte.
// Counters: each side's time on the thread's CPU clock ("ours ms", "qt ms"), ours over Qt's
// ("cpu ours/qt"), and each side's peak over the picture it makes ("peak/picture",
// "qt peak/picture"; from the process's resident size, set back before each decode).
// BM_ThumbnailPeak: a thumbnail of 128 x 128 of the same files, its peak over the picture whole.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

#include "document/pictures/imagelimits.h"
#include "support/jpegencoder.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "threadcpuclock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QImage noise(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 bits = random();
            row[x] = qRgba(int(bits & 0xff), int(bits >> 8 & 0xff), int(bits >> 16 & 0xff), 128 + int(bits >> 25));
        }
    }
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, 255 - i, (i * 7) & 0xff);
        return image.convertToFormat(format, table, Qt::ThresholdDither);
    }
    return image.convertToFormat(format, Qt::ThresholdDither);
}

QByteArray written(const QImage& image, const char* format)
{
    return PictureBytes::saved(image, format);
}

// Values of a plain PNM, each followed by a space, a line of seventy characters at most.
QByteArray plain(const char* magic, int width, int height, int largest, int samples)
{
    QByteArray text = QByteArray(magic) + '\n' + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
    if (largest > 0)
        text += QByteArray::number(largest) + '\n';
    std::mt19937 random(7);
    int line = 0;
    const qint64 count = qint64(width) * height * samples;
    text.reserve(int(count * 4));
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray value = QByteArray::number(int(random() % quint32(largest > 0 ? largest + 1 : 2)));
        text += value;
        line += value.size() + 1;
        text += line >= 70 ? '\n' : ' ';
        if (line >= 70)
            line = 0;
    }
    return text;
}

// A GIF of 256 colours of noise, coded by an LZW coder that clears its table when full.
QByteArray gif(int side)
{
    std::mt19937 random(7);
    QVector<int> indices(side * side);
    for (int& index : indices)
        index = int(random() & 0xff);
    const QByteArray data = PictureBytes::gifCodes(8, PictureBytes::gifLzw(8, indices));
    return PictureBytes::gif(side, side, PictureBytes::gifFrame(0, 0, side, side, -1, data), "GIF89a", 8);
}

struct Kind
{
    const char* name;
    const char* file;
    const char* format;
    QByteArray (*make)();
};

const Kind KINDS[] = {
    {"BMP 24-bit 8192", "b24.bmp", "bmp", []() { return written(noise(8192, 8192, QImage::Format_RGB888), "bmp"); }},
    {"BMP 32-bit 4096", "b32.bmp", "bmp", []() { return written(noise(4096, 4096, QImage::Format_ARGB32), "bmp"); }},
    {"BMP 8-bit 8192", "b8.bmp", "bmp", []() { return written(noise(8192, 8192, QImage::Format_Indexed8), "bmp"); }},
    {"BMP 1-bit 8192", "b1.bmp", "bmp", []() { return written(noise(8192, 8192, QImage::Format_Mono), "bmp"); }},
    {"BMP 4-bit 8192", "b4.bmp", "bmp", []() { return PictureBytes::StoredBmp{4, 0, 40, {}, 0}.bytes(8192, 8192, false, 7); }},
    {"BMP 8-bit top down 8192", "b8t.bmp", "bmp",
     []() { return PictureBytes::StoredBmp{8, 0, 40, {}, 0}.bytes(8192, 8192, true, 7); }},
    {"BMP 16-bit 565 8192", "b16.bmp", "bmp",
     []() { return PictureBytes::StoredBmp{16, 3, 40, {0xf800, 0x7e0, 0x1f}, 0}.bytes(8192, 8192, false, 7); }},
    {"BMP 32-bit 8192", "b32p.bmp", "bmp",
     []() { return PictureBytes::StoredBmp{32, 0, 40, {}, 0}.bytes(8192, 8192, false, 7); }},
    {"BMP 32-bit alpha masks 8192", "b32a.bmp", "bmp",
     []() {
         return PictureBytes::StoredBmp{32, 3, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}.bytes(8192, 8192, true, 7);
     }},
    {"BMP 8-bit runs 8192", "r8.bmp", "bmp", []() { return PictureBytes::RunCodedBmp{8, 40, 0}.bytes(8192, 8192, false, 7u); }},
    {"BMP 4-bit runs 8192", "r4.bmp", "bmp", []() { return PictureBytes::RunCodedBmp{4, 40, 0}.bytes(8192, 8192, false, 7u); }},
    {"GIF 4096", "g.gif", "gif", []() { return gif(4096); }},
    {"ICO of a PNG 4096", "p.ico", "ico",
     []() { return PictureBytes::icon(written(noise(4096, 4096, QImage::Format_ARGB32), "png"), 1, 0); }},
    {"ICO 256", "i.ico", "ico", []() { return written(noise(256, 256, QImage::Format_ARGB32), "ico"); }},
    {"PPM raw 4096", "r.ppm", "ppm", []() { return written(noise(4096, 4096, QImage::Format_RGB32), "ppm"); }},
    {"PGM raw 8192", "r.pgm", "pgm", []() { return written(noise(8192, 8192, QImage::Format_Grayscale8), "pgm"); }},
    {"PBM raw 8192", "r.pbm", "pbm", []() { return written(noise(8192, 8192, QImage::Format_Mono), "pbm"); }},
    {"PPM plain 2048", "p.ppm", "ppm", []() { return plain("P3", 2048, 2048, 255, 3); }},
    {"PGM plain 2048", "p.pgm", "pgm", []() { return plain("P2", 2048, 2048, 255, 1); }},
    {"PBM plain 4096", "p.pbm", "pbm", []() { return plain("P1", 4096, 4096, 0, 1); }},
    {"XBM 4096", "x.xbm", "xbm", []() { return written(noise(4096, 4096, QImage::Format_Mono), "xbm"); }},
    {"XPM 2048", "x.xpm", "xpm", []() { return written(noise(2048, 2048, QImage::Format_Indexed8), "xpm"); }},
    {"JPEG 4:2:0 q90 8192", "c.jpg", "jpeg", []() { return JpegEncoder::written(8192, 3, 90, false); }},
    {"JPEG 4:4:4 q100 8192", "f.jpg", "jpeg", []() { return JpegEncoder::written(8192, 3, 100, true); }},
    {"JPEG CMYK q100 8192", "k.jpg", "jpeg", []() { return JpegEncoder::written(8192, 4, 100, true); }},
    {"JPEG grey q100 8192", "g.jpg", "jpeg", []() { return JpegEncoder::written(8192, 1, 100, true); }},
    {"JPEG progressive 4:2:0 q90 4096", "p.jpg", "jpeg", []() { return JpegEncoder::written(4096, 3, 90, false, true); }},
};
const int KIND_COUNT = int(sizeof KINDS / sizeof KINDS[0]);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString pathOf(const Kind& kind)
{
    const QString path = folder().filePath(QString::fromLatin1(kind.file));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(kind.make());
    return path;
}

struct Figures
{
    double cpu = 0;
    double peak = 0;
};

template <typename Decode>
void measure(Decode decode, Figures* figures, qint64 pictureBytes = 0)
{
#if defined(__GLIBC__)
    // Memory freed by the last decode given back first: reused, it would hide this one's peak.
    malloc_trim(0);
#endif
    const PeakMemory peak;
    const double start = ThreadCpuClock::now();
    const QImage image = decode();
    figures->cpu += ThreadCpuClock::now() - start;
    const qint64 picture = pictureBytes > 0 ? pictureBytes : image.sizeInBytes();
    if (image.isNull())
        std::fprintf(stderr, "no picture decoded\n");
    else if (picture > 0)
        figures->peak = std::max(figures->peak, double(peak.growthKb()) * 1024 / double(picture));
}

void BM_FormatAgainstQt(benchmark::State& state)
{
    const Kind& kind = KINDS[state.range(0)];
    state.SetLabel(kind.name);
    const QString path = pathOf(kind);
    Figures ours;
    Figures qt;
    int rounds = 0;
    // Each side once first, not counted: a first call pays for loading code and plugins, which
    // a small file's decode would otherwise be judged by.
    ImageLimits::readImage(path);
    QImageReader(path, kind.format).read();
    for (auto _ : state) {
        const auto ourDecode = [&]() { measure([&]() { return ImageLimits::readImage(path); }, &ours); };
        const auto qtDecode = [&]() {
            measure(
                [&]() {
                    QImageReader reader(path, kind.format);
                    return reader.read();
                },
                &qt);
        };
        // By turns, so that neither side always meets the other's cold caches.
        if (rounds++ % 2 == 0) {
            ourDecode();
            qtDecode();
        } else {
            qtDecode();
            ourDecode();
        }
    }
    state.counters["ours ms"] = 1000 * ours.cpu / rounds;
    state.counters["qt ms"] = 1000 * qt.cpu / rounds;
    state.counters["cpu ours/qt"] = ours.cpu / qt.cpu;
    state.counters["peak/picture"] = ours.peak;
    state.counters["qt peak/picture"] = qt.peak;
}

void BM_ThumbnailPeak(benchmark::State& state)
{
    const Kind& kind = KINDS[state.range(0)];
    state.SetLabel(kind.name);
    const QString path = pathOf(kind);
    const QSize size = ImageLimits::judgedSize(path);
    const qint64 picture = qint64(size.width()) * size.height() * 4;
    Figures ours;
    int rounds = 0;
    for (auto _ : state) {
        measure([&]() { return ImageLimits::readThumbnail(path, 128); }, &ours, picture);
        ++rounds;
    }
    state.counters["ours ms"] = 1000 * ours.cpu / rounds;
    state.counters["peak/picture"] = ours.peak;
}

}

BENCHMARK(BM_FormatAgainstQt)->DenseRange(0, KIND_COUNT - 1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailPeak)->DenseRange(0, KIND_COUNT - 1)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
#if defined(__GLIBC__)
    // Large blocks mapped on their own and unmapped when freed: one kept for reuse would hide
    // the next picture's peak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    PictureBytes::loadImagePlugins();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
