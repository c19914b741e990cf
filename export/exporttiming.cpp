/*
 * Stateless arithmetic shared by an image export and its dialog. One group of functions turns a
 * length and one chosen timing value into frame counts, intervals and rates; another lays the same
 * walk out for GIF, whose delays are in hundredths of a second. The rest work out rendered sizes,
 * test them against the byte and side limits, pick sheet layouts and build file names.
 * gifStepFrames() rests on walkedEnd(), walkedFrames() and gifFrameTimes(), so a change in the
 * rounding of one moves the counts of the others.
 */
#include "export/exporttiming.h"

#include <QFileInfo>
#include <QSet>
#include <QLocale>
#include <QtMath>
#include <cmath>
#include <limits>

#include "document/pictures/imagelimits.h"
#include "document/sharedfunctions.h"

namespace {

// Whether an image of the size keeps within the side and, at four bytes a pixel, the bytes.
bool within(qint64 width, qint64 height, qint64 side, qint64 bytes)
{
    // The sides are tested before the product, so the 64-bit multiplication is reached only with
    // sides inside the limit.
    return width > 0 && height > 0 && width <= side && height <= side && width * height * 4 <= bytes;
}

// Brings a computed value into the range 1 to MaximumField and cuts its fraction.
int clampField(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 1.
    if (!(value >= 1.0))
        return 1;
    // The top is tested while the value is still a double: converting one beyond int's range is
    // undefined.
    if (value >= ExportTiming::MaximumField)
        return ExportTiming::MaximumField;
    return int(value);
}

}

ExportTiming::Frames ExportTiming::fromInterval(int length, int interval)
{
    Frames frames;
    frames.interval = clampField(interval);
    frames.fps = 1000.0 / frames.interval;
    // The clamped interval is at least 1, so the division cannot be by zero. 1000 ms at 16 ms
    // gives 62 images and 62.5 fps, with 8 ms left over.
    frames.images = clampField(length / frames.interval);
    return frames;
}

ExportTiming::Frames ExportTiming::fromImages(int length, int images)
{
    Frames frames;
    frames.images = clampField(images);
    // Uses the clamped image count as divisor. 1000 ms in 3 images gives 333 ms, and the rate
    // follows from that cut interval: about 3.003 fps.
    frames.interval = clampField(length / frames.images);
    frames.fps = 1000.0 / frames.interval;
    return frames;
}

ExportTiming::Frames ExportTiming::fromFps(int length, double fps)
{
    Frames frames;
    // The rate stays as asked although the interval is cut to whole milliseconds: 30 fps over 1000
    // ms gives 33 ms and 30 images.
    frames.fps = fps;
    // A tiny rate asks for an interval past the field's top, which takes the top.
    frames.interval = fps > 0.0 ? clampField(std::trunc(1000.0 / fps)) : 1;
    frames.images = clampField(length / frames.interval);
    return frames;
}

QString ExportTiming::leftoverText(int length, int interval)
{
    // 1000 ms at 16 ms leaves 8. An interval of zero or less counts as no leftover and avoids a
    // division by zero.
    const int rest = interval > 0 ? length % interval : 0;
    return rest != 0 ? QStringLiteral("trimming ") + QString::number(rest) + QStringLiteral(" ms") : QString();
}

int ExportTiming::otherTiles(int tiles, int frames)
{
    if (tiles <= 0)
        return 0;
    // 10 frames in 4 tiles give 2 full lines and a part one, so 3.
    return frames / tiles + (frames % tiles > 0 ? 1 : 0);
}

int ExportTiming::gifDelay(int startMs, int endMs)
{
    // Frames at 0, 16, 32 and 48 ms round to 0, 2, 3 and 5, so the delays are 2, 1 and 2 and still
    // add up to 5.
    return std::max(0, qRound(endMs / 10.0) - qRound(startMs / 10.0));
}

int ExportTiming::gifInterval(int interval)
{
    return interval > 0 ? std::max<int>(interval, GifShortestFrame) : interval;
}

int ExportTiming::walkedEnd(int length, int interval, int frameCount)
{
    const int frames = walkedFrames(length, interval, frameCount);
    if (frames == 0)
        return 0;
    // Widened before multiplying, since the count times the interval can pass an int. At 16 ms
    // over 1000 ms, 62 frames end at 992; the 8 ms left are shorter than a step, so the end is
    // 1000. With 10 frames it is 160.
    const qint64 end = qint64(frames) * interval;
    return length - end < interval ? length : int(end);
}

int ExportTiming::gifStepFrames(int length, int interval, int frameCount)
{
    const qint64 end = walkedEnd(length, interval, frameCount);
    if (end <= 0)
        return 0;
    // The frames start where the walk's do, never in the leftover its last frame holds.
    const qint64 walked = std::min<qint64>(end, qint64(walkedFrames(length, interval, frameCount)) * interval);
    const qint64 step = gifInterval(interval);
    // Rounded up: 62 frames of 16 ms cover 992 ms, which takes 50 steps of 20 ms.
    const qint64 frames = (walked + step - 1) / step;
    // Steps of the shortest frame or more: only the last frame can end too soon.
    if (frames < 2)
        return int(frames);
    // Testing the last two starts is enough. For 50 ms walked at 16 ms the starts are 0, 20 and
    // 40; the one at 40 would last a single hundredth and is merged, leaving 2 frames.
    const QVector<int> last = gifFrameTimes({int((frames - 2) * step), int((frames - 1) * step)}, int(end));
    return int(frames - 2 + last.size());
}

QVector<int> ExportTiming::gifStepTimes(int length, int interval, int frameCount)
{
    const int frames = gifStepFrames(length, interval, frameCount);
    const int step = gifInterval(interval);
    QVector<int> starts;
    starts.reserve(frames);
    // Merging removes frames from the end alone, so the starts stay plain multiples of the step.
    for (int n = 0; n < frames; ++n)
        starts << n * step;
    return starts;
}

QVector<int> ExportTiming::gifFrameTimes(const QVector<int>& starts, int endMs)
{
    // Rounded times are compared, not the milliseconds between them. Starts of 0, 16, 32 and 48
    // become 0, 2, 3 and 5: 32 comes one hundredth after 16 and is dropped, 48 is kept.
    const auto hundredths = [](int ms) { return qRound(ms / 10.0); };
    const int shortest = GifShortestFrame / 10;
    QVector<int> kept;
    for (int start : starts)
        if (kept.isEmpty() || hundredths(start) - hundredths(kept.last()) >= shortest)
            kept << start;
    // Stops at one frame, so a non-empty input keeps its first start however short the total is.
    while (kept.size() > 1 && hundredths(endMs) - hundredths(kept.last()) < shortest)
        kept.removeLast();
    return kept;
}

QRectF ExportTiming::pixelSnapped(const QRectF& rect)
{
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    // The extra 1 applies to whole coordinates too: a width of 10 from 0 comes out as 11, and one
    // from 0.5 as 12.
    return QRectF(left, top, std::ceil(rect.left() + rect.width()) - left + 1,
                  std::ceil(rect.top() + rect.height()) - top + 1);
}

QSize ExportTiming::renderedSize(const QRectF& target, bool pixelArt)
{
    const QRectF rect = pixelArt ? pixelSnapped(target) : target;
    // NaN, infinite and negative sizes become 0, and huge ones stop at int's maximum, so the
    // conversion stays defined.
    const auto truncated = [](double value) {
        return std::isfinite(value) && value > 0 ? int(std::min(value, double(std::numeric_limits<int>::max()))) : 0;
    };
    return QSize(truncated(rect.width()), truncated(rect.height()));
}

QSize ExportTiming::cellSize(const QRectF& box, double widthPercent, double heightPercent, bool pixelArt)
{
    const double widthScale = widthPercent / 100.0, heightScale = heightPercent / 100.0;
    // The box is placed at the origin, so its position cannot change the cell size by snapping. A
    // width of 10.5 at 200 per cent gives 21, or 22 in pixel art.
    return renderedSize(QRectF(0, 0, box.width() * widthScale, box.height() * heightScale), pixelArt);
}

bool ExportTiming::imageSizeFits(qint64 width, qint64 height, QString* why)
{
    // Both limits matter: a square image reaches the byte limit at 23170 pixels a side, well
    // before the side limit.
    const bool fits = within(width, height, MaxImageSide, MaxImageBytes);
    if (!fits && why)
        *why = QStringLiteral("An image of %1 x %2 pixels is too large to make: the limit is %3.")
                   .arg(width)
                   .arg(height)
                   .arg(imageLimitText());
    return fits;
}

QString ExportTiming::imageLimitText()
{
    // The division cuts, so a limit one byte short of 2048 MB reads as 2047.
    return QStringLiteral("%1 x %1 pixels / %2 MB").arg(int(MaxImageSide)).arg(MaxImageBytes / (1024 * 1024));
}

bool ExportTiming::sheetSizeFits(qint64 width, qint64 height, QString* why)
{
    const bool fits = within(width, height, ImageLimits::MaxSide, ImageLimits::MaxBytes);
    if (!fits && why)
        *why = QStringLiteral("A sprite sheet of %1 x %2 pixels is too large to load: %3.")
                   .arg(width)
                   .arg(height)
                   .arg(sheetLimitText());
    return fits;
}

QString ExportTiming::sheetLimitText()
{
    return QStringLiteral("at most %1 pixels a side and %2 MB")
        .arg(int(ImageLimits::MaxSide))
        .arg(ImageLimits::MaxBytes / (1024 * 1024));
}

QSize ExportTiming::fittingSheet(int images, const QSize& cell)
{
    if (images <= 0 || cell.isEmpty())
        return QSize();
    const qint64 width = cell.width(), height = cell.height();
    // Each column adds a cell's width: past the widest side no more columns fit.
    const int most = int(std::min<qint64>(images, ImageLimits::MaxSide / width));
    // Tries the column counts in rising order and replaces the best on a strict gain alone, so a
    // full tie keeps fewer columns. Ten cells of 100 x 100 give 3 x 4: 4 x 3 has the same longer
    // side and the same 2 blanks.
    QSize best;
    qint64 bestSide = 0, bestBlank = 0;
    for (int columns = 1; columns <= most; ++columns) {
        const int rows = otherTiles(columns, images);
        if (!sheetSizeFits(columns * width, rows * height, nullptr))
            continue;
        const qint64 side = std::max(columns * width, rows * height);
        const qint64 blank = qint64(columns) * rows - images;
        if (best.isEmpty() || side < bestSide || (side == bestSide && blank < bestBlank)) {
            best = QSize(columns, rows);
            bestSide = side;
            bestBlank = blank;
        }
    }
    return best;
}

QString ExportTiming::safeNamePart(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            ? QLatin1Char('_') : c;
    // Runs after the separators are replaced, so "../a" ends as "___a".
    safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    return safe;
}

QString ExportTiming::frameFileName(const QString& base, int frame)
{
    return base + paddedNumber(frame, 3, QStringLiteral("_")) + QStringLiteral(".png");
}

QString ExportTiming::batchBaseName(const QString& base, const QString& entity, const QString& animation,
                                    const QString& stackFile)
{
    // The base is joined as it stands, so it can carry a folder; the parts after it are cleaned
    // because a separator in them would point elsewhere.
    QString name = base + QLatin1Char('_') + safeNamePart(entity) + QLatin1Char('_') + safeNamePart(animation);
    if (!stackFile.isEmpty())
        name += QLatin1Char('_') + safeNamePart(QFileInfo(stackFile).completeBaseName());
    return name;
}

QStringList ExportTiming::distinctNames(const QStringList& names, QList<int>* renamed, Qt::CaseSensitivity fileSystem)
{
    // Names are compared through this key, while the result keeps their own spelling.
    const auto key = [fileSystem](const QString& name) {
        return fileSystem == Qt::CaseSensitive ? name : name.toCaseFolded();
    };
    // Every name as planned is taken, so a numbered name never lands on a later one.
    QSet<QString> taken;
    for (const QString& name : names)
        taken.insert(key(name));
    QSet<QString> given;
    QStringList result;
    result.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        QString name = names.at(i);
        if (given.contains(key(name))) {
            QString numbered;
            for (int n = 2;; ++n) {
                // For a, a, a_2 the second entry finds a_2 planned already and becomes a_3; the
                // third keeps its name.
                numbered = name + QLatin1Char('_') + QString::number(n);
                if (!taken.contains(key(numbered)))
                    break;
            }
            name = numbered;
            taken.insert(key(name));
            if (renamed)
                *renamed << i;
        }
        given.insert(key(name));
        result << name;
    }
    return result;
}

Qt::CaseSensitivity ExportTiming::fileNameCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

int ExportTiming::walkedFrames(int length, int interval, int frameCount)
{
    if (length <= 0 || interval <= 0 || frameCount <= 0)
        return 0;
    // Summed in 64 bits, as length plus interval can pass an int. 1000 ms at 16 ms allows 63
    // frames, the last one partly filled.
    return int(std::min<qint64>(frameCount, (qint64(length) + interval - 1) / interval));
}

qint64 ExportTiming::gifBytes(qint64 frames, const QSize& frame)
{
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 pixels = qint64(std::max(0, frame.width())) * std::max(0, frame.height());
    // Dividing before multiplying keeps the product small; the few bytes lost are covered by the
    // 1024. A 100 x 100 frame counts 17313 bytes.
    const qint64 perFrame = pixels / 8 * 13 + pixels / 255 + 1024;
    if (frames <= 0)
        return 0;
    // Tested by division, since the product itself could overflow; the largest value stands in for
    // a total that does not fit.
    return perFrame > (most - 1024) / frames ? most : frames * perFrame + 1024;
}

bool ExportTiming::gifFits(qint64 frames, const QSize& frame, qint64 budget, QString* why)
{
    const qint64 bytes = gifBytes(frames, frame);
    const bool fits = bytes <= budget;
    if (!fits && why) {
        // The C locale keeps the sizes in the message written alike whatever the user's locale.
        const QLocale locale = QLocale::c();
        *why = QStringLiteral("A GIF of %1 frames of %2 x %3 pixels may take %4, more than the %5 an export may hold.")
                   .arg(frames)
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat),
                        locale.formattedDataSize(std::max<qint64>(0, budget), 1, QLocale::DataSizeTraditionalFormat));
    }
    return fits;
}
