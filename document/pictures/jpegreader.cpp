#include "document/pictures/jpegreader.h"

#include <QBuffer>
#include <QIODevice>
#include <QVector>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "document/pictures/cpudeadline.h"
#include "document/pictures/filewindow.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/jpegmarkers.h"
#include "document/pictures/rowshrinker.h"

// Named apart: the data library is built a batch of files at a time.
namespace {
namespace jpegdecode {

const char* const DAMAGED = "its picture data is damaged or cut short";
const char* const OTHER_SIZE = "its decoder reads another size than its header gives";
const char* const TOO_COSTLY = "it has more scans than its header walk counted";
// An end of image, handed to the decoder where the bytes end.
const JOCTET END_OF_IMAGE[2] = {0xff, JPEG_EOI};

enum class Stop { None, Cancelled, Damaged, OtherSize, Costly, TimedOut };

// A piece of the file as the decoder is handed it.
using Piece = std::vector<JOCTET>;

// What the decoder's rows become: the whole picture, or a thumbnail's shrinker. Made and
// filled by calls out of the frame the decoder may jump out of.
struct Output
{
    QSize target;
    // Rows shrunk as they come, where the decode is four times the target or more each way; else the
    // decode is held whole, and scaled smoothly as Qt's reader scales it.
    bool shrinkRows = false;
    QImage whole;
    std::unique_ptr<RowShrinker> rows;
    // A row as the decoder gives it, where it does not go straight into the picture.
    QVector<JOCTET> decoded;
    QVector<QRgb> line;
    bool cmyk = false;
};

// Everything the decode holds that the decoder reaches. No member has a destructor: the decoder
// leaves its calls by a long jump.
struct Decode
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    // The file, read a piece at a time into piece, and whether it has ended.
    QIODevice* device;
    JOCTET* piece;
    bool ended;
    QSize judged;
    // The blocks all scans may walk, and those of the scans begun so far.
    qint64 scanBlocksAllowed;
    qint64 scanBlocks;
    int scan;
    const std::atomic<bool>* cancelled;
    const CpuDeadline* deadline;
    std::atomic<int>* steps;
    Output* output;
    Stop stop;
};

Decode& decodeOf(j_common_ptr info)
{
    return *static_cast<Decode*>(info->client_data);
}

[[noreturn]] void stopWith(Decode& decode, Stop stop)
{
    decode.stop = stop;
    std::longjmp(decode.jump, 1);
}

void errorExit(j_common_ptr info)
{
    stopWith(decodeOf(info), Stop::Damaged);
}

// Warnings (data cut short or damaged) are passed over, as Qt's reader passes them: the
// decode goes on with what it has. Nothing is written.
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}

void initSource(j_decompress_ptr) {}

// Stops a decode that is cancelled or past its deadline.
void checkStop(Decode& decode)
{
    if (decode.cancelled && decode.cancelled->load())
        stopWith(decode, Stop::Cancelled);
    if (decode.deadline->passed())
        stopWith(decode, Stop::TimedOut);
}

// The next piece of the file; once it has ended, an end of image from then on. A read that
// fails (the stream cancelled or late, or the file shorter than it was) stops the decode.
boolean fillInput(j_decompress_ptr info)
{
    Decode& decode = decodeOf(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr* source = info->src;
    if (!decode.ended) {
        checkStop(decode);
        const qint64 got = decode.device->read(reinterpret_cast<char*>(decode.piece), JpegReader::PieceBytes);
        if (got > 0) {
            source->next_input_byte = decode.piece;
            source->bytes_in_buffer = size_t(got);
            return TRUE;
        }
        if (got < 0) {
            checkStop(decode);
            stopWith(decode, Stop::Damaged);
        }
        decode.ended = true;
    }
    WARNMS(info, JWRN_JPEG_EOF);
    source->next_input_byte = END_OF_IMAGE;
    source->bytes_in_buffer = sizeof END_OF_IMAGE;
    return TRUE;
}

// Past the piece, the file is sought over, unread; a skip past its end ends it.
void skipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    if (size_t(count) <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
        return;
    }
    Decode& decode = decodeOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 past = qint64(count) - qint64(source->bytes_in_buffer);
    source->bytes_in_buffer = 0;
    QIODevice* device = decode.device;
    if (!decode.ended && past <= device->size() - device->pos() && device->seek(device->pos() + past))
        return;
    decode.ended = true;
    fillInput(info);
}

void termSource(j_decompress_ptr) {}

// Called at every row of units of every scan read, and at every row given: stops a decode that
// is cancelled or past its deadline, or that reads more scans over more blocks than the walk counted.
void monitor(j_common_ptr common)
{
    Decode& decode = decodeOf(common);
    if (decode.steps)
        decode.steps->fetch_add(1, std::memory_order_relaxed);
    checkStop(decode);
    const jpeg_decompress_struct& info = decode.info;
    if (info.input_scan_number == decode.scan)
        return;
    decode.scan = info.input_scan_number;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (component)
            decode.scanBlocks += qint64(component->width_in_blocks) * component->height_in_blocks;
    }
    if (decode.scanBlocks > decode.scanBlocksAllowed)
        stopWith(decode, Stop::Costly);
}

// The eighth, quarter, half or whole of size that is the smallest to cover target.
int scaleFor(const QSize& size, const QSize& target)
{
    for (int denominator = 8; denominator > 1; denominator /= 2) {
        if ((size.width() + denominator - 1) / denominator >= target.width()
            && (size.height() + denominator - 1) / denominator >= target.height())
            return denominator;
    }
    return 1;
}

// Where the decoder writes row y.
JOCTET* rowFor(Output& output, int y)
{
    if (output.cmyk || output.shrinkRows)
        return output.decoded.data();
    return output.whole.scanLine(y);
}

// Opaque CMYK as Qt's reader takes it, inverted as Adobe writes it.
void cmykToRgb(const JOCTET* in, QRgb* out, int count)
{
    for (int x = 0; x < count; ++x, in += 4) {
        const int k = in[3];
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

void rowDone(Output& output, int y, int width)
{
    if (output.shrinkRows) {
        if (output.cmyk)
            cmykToRgb(output.decoded.constData(), output.line.data(), width);
        output.rows->addRow(output.cmyk ? output.line.constData()
                                        : reinterpret_cast<const QRgb*>(output.decoded.constData()));
    } else if (output.cmyk) {
        cmykToRgb(output.decoded.constData(), reinterpret_cast<QRgb*>(output.whole.scanLine(y)), width);
    }
}

// The picture or shrinker the rows go to, once the decoder knows the size it makes; false
// when it cannot be made.
bool prepare(Output& output, const jpeg_decompress_struct& info)
{
    const QSize made(int(info.output_width), int(info.output_height));
    const int width = made.width();
    if (output.cmyk || output.shrinkRows)
        output.decoded.resize(width * info.out_color_components);
    if (output.shrinkRows) {
        output.rows.reset(new RowShrinker(made, output.target));
        if (output.cmyk)
            output.line.resize(width);
        return !output.rows->result().isNull();
    }
    output.whole = QImage(made, info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                      : QImage::Format_RGB32);
    // Every row is written over; its memory is taken as the rows come, within the decode's time.
    return !output.whole.isNull();
}

// The colour the decoder gives: grey or BGRA as Qt's pixels lie in memory, CMYK to be converted.
J_COLOR_SPACE pixelColours(const jpeg_decompress_struct& info, bool shrinkRows, bool* cmyk)
{
    *cmyk = false;
    switch (info.num_components) {
    case 1:
        if (!shrinkRows)
            return JCS_GRAYSCALE;
        break;
    case 3:
        break;
    case 4:
        *cmyk = true;
        return JCS_CMYK;
    default:
        return JCS_UNKNOWN;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return JCS_EXT_BGRA;
#else
    return JCS_EXT_ARGB;
#endif
}

// The decode itself, out of which the decoder may jump: nothing here has a destructor.
bool run(Decode* decode)
{
    jpeg_decompress_struct* info = &decode->info;
    if (setjmp(decode->jump))
        return false;
    jpeg_create_decompress(info);
    decode->source.next_input_byte = decode->piece;
    decode->source.bytes_in_buffer = 0;
    decode->source.init_source = initSource;
    decode->source.fill_input_buffer = fillInput;
    decode->source.skip_input_data = skipInput;
    decode->source.resync_to_restart = jpeg_resync_to_restart;
    decode->source.term_source = termSource;
    info->src = &decode->source;
    decode->progress.progress_monitor = monitor;
    info->progress = &decode->progress;
    // The decoder keeps no more than the coefficients of a picture within the limits may take
    // (two bytes a sample, four samples a pixel, a pixel for each four bytes of MaxBytes) and its
    // rows; past that it stops, never spilling to disk. What it takes is set aside beforehand.
    info->mem->max_memory_to_use = long(3 * ImageLimits::MaxBytes);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        stopWith(*decode, Stop::Damaged);
    if (QSize(int(info->image_width), int(info->image_height)) != decode->judged)
        stopWith(*decode, Stop::OtherSize);
    Output& output = *decode->output;
    const QSize& target = output.target;
    const int denominator = target.isValid() ? scaleFor(decode->judged, target) : 1;
    info->scale_num = 1;
    info->scale_denom = unsigned(denominator);
    const QSize made((decode->judged.width() + denominator - 1) / denominator,
                     (decode->judged.height() + denominator - 1) / denominator);
    output.shrinkRows = target.isValid() && made.width() >= 4 * target.width()
        && made.height() >= 4 * target.height();
    info->out_color_space = pixelColours(*info, output.shrinkRows, &output.cmyk);
    if (info->out_color_space == JCS_UNKNOWN)
        stopWith(*decode, Stop::Damaged);
    jpeg_calc_output_dimensions(info);
    if (!prepare(output, *info))
        stopWith(*decode, Stop::Damaged);
    if (!jpeg_start_decompress(info))
        stopWith(*decode, Stop::Damaged);
    const int width = int(info->output_width);
    while (info->output_scanline < info->output_height) {
        checkStop(*decode);
        const int y = int(info->output_scanline);
        JSAMPROW row = rowFor(output, y);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            stopWith(*decode, Stop::Damaged);
        rowDone(output, y, width);
    }
    return true;
}

// The blocks the walk lets the scans of device walk; -1, with why, where the walk refuses them
// or finds no frame of the judged size. Nothing of the file is kept but the walk's window.
qint64 walkedScanBlocks(QIODevice* device, const QSize& judged, QString* why)
{
    FileWindow window(device);
    JpegMarkers::Frame frame;
    if (!JpegMarkers::walk(window, true, &frame, why))
        return -1;
    if (frame.size != judged) {
        *why = QString::fromLatin1(OTHER_SIZE);
        return -1;
    }
    return frame.scanBlocks;
}
}
}

QImage JpegReader::read(const QByteArray& bytes, const QSize& judged, const QSize& target,
                        const std::atomic<bool>* cancelled, QString* why, std::atomic<int>* steps)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return read(&buffer, judged, target, cancelled, why, steps);
}

QImage JpegReader::read(QIODevice* device, const QSize& judged, const QSize& target,
                        const std::atomic<bool>* cancelled, QString* why, std::atomic<int>* steps,
                        const CpuDeadline* given)
{
    using namespace jpegdecode;
    // The walk of the markers counts against the decode's time too.
    CpuDeadline own;
    const CpuDeadline& deadline = given ? *given : own;
    if (why)
        why->clear();
    if (cancelled && cancelled->load())
        return QImage();
    if (target.isValid()
        && (target.isEmpty() || target.width() > judged.width() || target.height() > judged.height())) {
        if (why)
            *why = QString::fromLatin1(jpegdecode::OTHER_SIZE);
        return QImage();
    }
    QString walked;
    const qint64 allowed = walkedScanBlocks(device, judged, &walked);
    // A walk cut short by a stream that stopped reads no further.
    if (cancelled && cancelled->load())
        return QImage();
    if (deadline.passed()) {
        if (why)
            *why = deadline.reason(QStringLiteral("decode"));
        return QImage();
    }
    if (allowed < 0 || !device->seek(0)) {
        if (why)
            *why = walked.isEmpty() ? QString::fromLatin1(jpegdecode::DAMAGED) : walked;
        return QImage();
    }
    Output output;
    output.target = target;
    Piece piece(PieceBytes);
    std::unique_ptr<Decode> decode(new Decode());
    Decode& d = *decode;
    d.device = device;
    d.piece = piece.data();
    d.ended = false;
    d.judged = judged;
    d.scanBlocksAllowed = allowed;
    d.cancelled = cancelled;
    d.deadline = &deadline;
    d.steps = steps;
    d.output = &output;
    d.stop = Stop::None;
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = errorExit;
    d.errors.emit_message = emitMessage;
    d.errors.output_message = outputMessage;
    d.info.client_data = &d;
    const bool done = run(&d);
    // Safe on a decoder never made: it was zeroed.
    jpeg_destroy_decompress(&d.info);
    if (!done) {
        if (why) {
            switch (d.stop) {
            case Stop::Cancelled:
            case Stop::None:
                break;
            case Stop::Damaged:
                *why = QString::fromLatin1(jpegdecode::DAMAGED);
                break;
            case Stop::OtherSize:
                *why = QString::fromLatin1(jpegdecode::OTHER_SIZE);
                break;
            case Stop::Costly:
                *why = QString::fromLatin1(jpegdecode::TOO_COSTLY);
                break;
            case Stop::TimedOut:
                *why = deadline.reason(QStringLiteral("decode"));
                break;
            }
        }
        return QImage();
    }
    if (output.shrinkRows)
        return output.rows->result();
    if (target.isValid() && output.whole.size() != target)
        return output.whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return output.whole;
}
