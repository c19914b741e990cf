// PngReader against the floor of a PNG decode, for every kind of PNG: each
// iteration decodes the same file, written here by libpng (gradients and
// noise, libpng's own filters), four ways, each timed on the thread's CPU
// clock:
//  - floor: bare libpng, png_read_row, no transformation: for a thumbnail every
//    row into one row's buffer, for a whole picture every row into its place in
//    one new buffer of the whole picture (the memory a decode must fill);
//  - qt: Qt's own reader (QImageReader) decoding the whole picture;
//  - whole: PngReader decoding the whole picture;
//  - thumbnail: PngReader shrinking it to 256 pixels a side as rows come.
// Counters: our whole decode and thumbnail over the floor ("whole/floor",
// "thumb/floor") and over Qt's whole decode ("whole/qt", "thumb/qt"). A
// summary of every kind is printed at the end.
//
// BM_FreshPicture weighs where a large picture is laid: a 4096 x 4096 translucent
// RGBA picture decoded from the same bytes in memory by Qt's reader (the baseline)
// and by PngReader as the picture loader asks it (premultiplied), by turns, in plain,
// prefaulted or large pages, premultiplied in the row pass or in a second pass over
// the picture as it once was. Each picture is laid in memory the system maps afresh and is held
// to the end of its round, as an open's are; between rounds the memory given back
// is left to go cold (a virtual machine hands it back to its host). Counters: ours
// over Qt's on the thread's CPU clock ("cpu/qt") and on the wall clock ("wall/qt");
// a summary is printed at the end.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "document/pictures/pngreader.h"
#include "threadcpuclock.h"

namespace {

struct Kind
{
    const char* name;
    int colourType;
    int depth;
    bool interlaced;
    // A transparent colour (grey, RGB) or transparent entries (palette).
    bool transparency;
    int side;
};

const Kind KINDS[] = {
    {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8, false, false, 2048},
    {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false, 2048},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false, 2048},
    {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, false, true, 2048},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, 2048},
    {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, false, true, 2048},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 2048},
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, 2048},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false, 2048},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false, 2048},
    {"palette 4 tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true, 2048},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false, 2048},
    {"palette 8 interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true, 2048},
    {"palette 8 8192", PNG_COLOR_TYPE_PALETTE, 8, false, false, 8192},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, false, 2048},
    {"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, false, true, 2048},
    {"RGBA 16", PNG_COLOR_TYPE_RGBA, 16, false, false, 2048},
    {"RGBA 16 interlaced", PNG_COLOR_TYPE_RGBA, 16, true, false, 2048},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, 2048},
    {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 2048},
};
const int KIND_COUNT = int(sizeof KINDS / sizeof KINDS[0]);
const int THUMBNAIL_SIDE = 256;

QTemporaryDir* folder = nullptr;

int channels(int colourType)
{
    return colourType == PNG_COLOR_TYPE_RGBA ? 4 : colourType == PNG_COLOR_TYPE_RGB ? 3
        : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Smooth gradients, a few large shapes and some noise, as a drawing or a photo would be.
bool write(const Kind& kind, const QString& path)
{
    File file(std::fopen(QFile::encodeName(path).constData(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    const int side = kind.side;
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int levels = 1 << kind.depth;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < levels; ++i) {
            palette.push_back({png_byte(i * 255 / (levels - 1)), png_byte(255 - i * 200 / levels), png_byte(i * 7)});
            alphas.push_back(png_byte(255 - i * 3));
        }
        png_set_PLTE(png, info, palette.data(), levels);
        if (kind.transparency)
            png_set_tRNS(png, info, alphas.data(), levels / 2, nullptr);
    } else if (kind.transparency) {
        png_color_16 key = {};
        key.gray = png_uint_16(levels / 3);
        key.red = png_uint_16(levels / 3);
        key.green = png_uint_16(levels / 2);
        key.blue = png_uint_16(levels / 5);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int samples = channels(kind.colourType);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> rows(rowBytes * size_t(side));
    std::mt19937 noise(7);
    const double most = levels - 1;
    for (int y = 0; y < side; ++y) {
        png_bytep row = rows.data() + size_t(y) * rowBytes;
        int bits = 0;
        int used = 0;
        int at = 0;
        for (int x = 0; x < side; ++x) {
            const bool inside = (x - side / 3) * (x - side / 3) + (y - side / 2) * (y - side / 2) < side * side / 9;
            for (int c = 0; c < samples; ++c) {
                const double smooth = c == 3 || (c == 1 && samples == 2) ? 1.0 - 0.5 * y / side
                                                                         : double((x + c * y) % side) / side;
                const double wobble = (int(noise() % 64) - 32) / 1024.0;
                double v = qBound(0.0, (inside ? 1.0 - smooth : smooth) + wobble, 1.0);
                const int value = int(v * most + 0.5);
                if (kind.depth == 16) {
                    row[at++] = png_byte(value >> 8);
                    row[at++] = png_byte(value);
                } else if (kind.depth == 8) {
                    row[at++] = png_byte(value);
                } else {
                    bits = bits << kind.depth | value;
                    used += kind.depth;
                    if (used == 8) {
                        row[at++] = png_byte(bits);
                        bits = 0;
                        used = 0;
                    }
                }
            }
        }
        if (used)
            row[at] = png_byte(bits << (8 - used));
    }
    std::vector<png_bytep> pointers;
    for (int y = 0; y < side; ++y)
        pointers.push_back(rows.data() + size_t(y) * rowBytes);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

QString picture(int kind)
{
    const QString path = folder->filePath(QStringLiteral("kind%1.png").arg(kind));
    if (!QFile::exists(path) && !write(KINDS[kind], path))
        return QString();
    return path;
}

// The floor: every row of every pass as libpng gives them, into one row's buffer or, with
// intoPicture, into its place in a new buffer of the whole picture.
bool floorDecode(const QString& path, bool intoPicture)
{
    File file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    std::unique_ptr<png_byte[]> picture(intoPicture ? new png_byte[rowBytes * height] : nullptr);
    row.resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, intoPicture ? picture.get() + rowBytes * y : row.data(), nullptr);
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::DoNotOptimize(picture.get());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

QSize thumbnailSize(int side)
{
    return QSize(THUMBNAIL_SIDE, THUMBNAIL_SIDE).boundedTo(QSize(side, side));
}

struct Figures
{
    double wholeFloor = 0;
    double wholeQt = 0;
    double thumbFloor = 0;
    double thumbQt = 0;
};
Figures figures[KIND_COUNT];

void BM_Ratio(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString path = picture(kind);
    if (path.isEmpty()) {
        state.SkipWithError("not written");
        return;
    }
    const QSize small = thumbnailSize(KINDS[kind].side);
    double floor = 0;
    double pictureFloor = 0;
    double qt = 0;
    double whole = 0;
    double thumbnail = 0;
    for (auto _ : state) {
        const double before = ThreadCpuClock::now();
        const bool pictured = floorDecode(path, true);
        const double start = ThreadCpuClock::now();
        const bool floored = pictured && floorDecode(path, false);
        const double afterFloor = ThreadCpuClock::now();
        QImageReader reader(path, "png");
        const QImage theirs = reader.read();
        const double afterQt = ThreadCpuClock::now();
        const QImage ours = PngReader::read(path, QSize());
        const double afterWhole = ThreadCpuClock::now();
        const QImage shrunk = PngReader::read(path, small);
        const double end = ThreadCpuClock::now();
        if (!floored || theirs.isNull() || ours.size() != theirs.size() || shrunk.size() != small) {
            state.SkipWithError("a decode failed");
            return;
        }
        pictureFloor += start - before;
        floor += afterFloor - start;
        qt += afterQt - afterFloor;
        whole += afterWhole - afterQt;
        thumbnail += end - afterWhole;
    }
    Figures& f = figures[kind];
    f.wholeFloor = pictureFloor > 0 ? whole / pictureFloor : 0;
    f.wholeQt = qt > 0 ? whole / qt : 0;
    f.thumbFloor = floor > 0 ? thumbnail / floor : 0;
    f.thumbQt = qt > 0 ? thumbnail / qt : 0;
    state.counters["whole/floor"] = f.wholeFloor;
    state.counters["whole/qt"] = f.wholeQt;
    state.counters["thumb/floor"] = f.thumbFloor;
    state.counters["thumb/qt"] = f.thumbQt;
    state.counters["floor_ms"] = 1000 * floor / double(state.iterations());
    state.SetLabel(KINDS[kind].name);
}

const Kind LARGE = {"RGBA 8 4096", PNG_COLOR_TYPE_RGBA, 8, false, false, 4096};
// Pictures of a round, each decoded by both; the pause after a round, longer than the system
// takes to hand free memory back to its host.
const int FRESH_PICTURES = 5;
const unsigned long COLD_MS = 4000;

// The premultiply the loader once made in a pass of its own after the decode.
void premultipliedAfter(QImage* image)
{
    for (int y = 0; y < image->height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x)
            row[x] = qPremultiply(row[x]);
    }
    image->reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

struct FreshFigures
{
    double cpu = 0;
    double wall = 0;
};
// By pages (PngReader::Pages), then by second pass.
const char* const PAGE_NAMES[] = {"plain pages", "prefaulted pages", "large pages"};
FreshFigures freshFigures[3][2];

void BM_FreshPicture(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const bool secondPass = state.range(1) != 0;
    const QString path = folder->filePath(QStringLiteral("large.png"));
    if (!QFile::exists(path) && !write(LARGE, path)) {
        state.SkipWithError("not written");
        return;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    const PngReader::Pages chosen = PngReader::pages();
    PngReader::setPages(PngReader::Pages(pages));
    PngReader::setPremultiplied(!secondPass);
    double qtCpu = 0;
    double qtWall = 0;
    double oursCpu = 0;
    double oursWall = 0;
    int decodes = 0;
    QElapsedTimer wall;
    for (auto _ : state) {
        // Every picture held until the round ends, as an open holds them, so that none is laid
        // in memory another gave back.
        std::vector<QImage> held;
        for (int i = 0; i < FRESH_PICTURES; ++i) {
            QBuffer theirBytes(&bytes);
            theirBytes.open(QIODevice::ReadOnly);
            QBuffer ourBytes(&bytes);
            ourBytes.open(QIODevice::ReadOnly);
            wall.start();
            const double before = ThreadCpuClock::now();
            QImage theirs = QImageReader(&theirBytes, "png").read();
            const double between = ThreadCpuClock::now();
            qtWall += 1e-9 * double(wall.nsecsElapsed());
            wall.start();
            QImage ours = PngReader::read(&ourBytes, QSize(), QSize());
            if (secondPass)
                premultipliedAfter(&ours);
            oursCpu += ThreadCpuClock::now() - between;
            oursWall += 1e-9 * double(wall.nsecsElapsed());
            qtCpu += between - before;
            if (theirs.isNull() || ours.format() != QImage::Format_ARGB32_Premultiplied) {
                state.SkipWithError("a decode failed");
                break;
            }
            held.push_back(std::move(theirs));
            held.push_back(std::move(ours));
            ++decodes;
        }
        // The memory given back goes cold before the next round, as it is at an open.
        state.PauseTiming();
        held.clear();
        QThread::msleep(COLD_MS);
        state.ResumeTiming();
    }
    PngReader::setPages(chosen);
    PngReader::setPremultiplied(false);
    FreshFigures& f = freshFigures[pages][secondPass];
    f.cpu = qtCpu > 0 ? oursCpu / qtCpu : 0;
    f.wall = qtWall > 0 ? oursWall / qtWall : 0;
    state.counters["cpu/qt"] = f.cpu;
    state.counters["wall/qt"] = f.wall;
    state.counters["qt_cpu_ms"] = decodes ? 1000 * qtCpu / decodes : 0;
    state.counters["ours_cpu_ms"] = decodes ? 1000 * oursCpu / decodes : 0;
    state.SetLabel(std::string(PAGE_NAMES[pages]) + (secondPass ? ", second pass" : ", row pass"));
}

}

BENCHMARK(BM_FreshPicture)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"pages", "second"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->DenseRange(0, KIND_COUNT - 1)->MinTime(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    folder = &scratch;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-22s %12s %9s %12s %9s\n", "kind", "whole/floor", "whole/qt", "thumb/floor", "thumb/qt");
    for (int i = 0; i < KIND_COUNT; ++i) {
        if (figures[i].wholeFloor > 0)
            std::printf("%-22s %12.2f %9.2f %12.2f %9.2f\n", KINDS[i].name, figures[i].wholeFloor,
                        figures[i].wholeQt, figures[i].thumbFloor, figures[i].thumbQt);
    }
    std::printf("\n%-34s %9s %9s\n", "4096 x 4096 RGBA, fresh memory", "cpu/qt", "wall/qt");
    for (int pages = 0; pages < 3; ++pages) {
        for (int second = 0; second < 2; ++second) {
            const FreshFigures& f = freshFigures[pages][second];
            if (f.cpu > 0)
                std::printf("%-34s %9.2f %9.2f\n",
                            (std::string(PAGE_NAMES[pages]) + (second ? ", second pass" : ", row pass")).c_str(),
                            f.cpu, f.wall);
        }
    }
    folder = nullptr;
    return 0;
}
