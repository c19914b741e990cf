#include "canvas/gltexturestore.h"

#include <QElapsedTimer>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScopedPointer>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numeric>

int GlTextureStore::allLive = 0;

GlTextureStore::GlTextureStore(QOpenGLContext* owner) : QObject(owner), context(owner)
{
    // Direct: the context is still whole only while it tells.
    connect(context, &QOpenGLContext::aboutToBeDestroyed, this, &GlTextureStore::contextGoing, Qt::DirectConnection);
}

GlTextureStore::~GlTextureStore()
{
    // Freed by contextGoing(); what is left went with the native context.
    allLive -= live();
}

GlTextureStore* GlTextureStore::existing(QOpenGLContext* context)
{
    return context ? context->findChild<GlTextureStore*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

GlTextureStore* GlTextureStore::of(QOpenGLContext* context)
{
    if (!context)
        return nullptr;
    GlTextureStore* store = existing(context);
    return store ? store : new GlTextureStore(context);
}

unsigned GlTextureStore::texture(qint64 cacheKey) const
{
    const auto found = textures.constFind(cacheKey);
    return found == textures.constEnd() || found->bands.isEmpty() ? 0 : found->bands.first().id;
}

QSize GlTextureStore::textureSize(qint64 cacheKey) const
{
    const auto found = textures.constFind(cacheKey);
    return found == textures.constEnd() ? QSize() : found->size;
}

GlTextureStore::Entry* GlTextureStore::prepare(const QPixmap& picture, const void* drawer, bool whole, bool banded,
                                               double shown)
{
    if (picture.isNull() || QOpenGLContext::currentContext() != context)
        return nullptr;
    QSurface* drawing = context->surface();
    if (drawing && drawing->surfaceClass() == QSurface::Window)
        surface = static_cast<QWindow*>(drawing);
    const qint64 key = picture.cacheKey();
    auto found = textures.find(key);
    // A picture drawn both as a mesh and as a sprite is kept as the mesh's one texture, which
    // serves the sprite as one piece: asked both ways in one paint, it goes up once.
    double shownBefore = 0.0;
    if (found != textures.end() && found->banded && !banded) {
        if (found->shownPaint == paint)
            shownBefore = found->shown;
        release({key});
        found = textures.end();
    }
    Entry* entry = nullptr;
    if (found != textures.end()) {
        found->lastPaint = paint;
        // Drawn more than once in the paint, the picture is levelled for the largest side of them.
        shownAt(key, shown);
        relevel(*found, picture, whole, whole || found->shownPaint != paint ? shown : found->shown);
        if (!found->source.isNull()) {
            makePreview(*found);
            advance(*found, whole);
        }
        entry = &*found;
    } else {
        entry = upload(picture, whole, banded, shown);
        shownAt(key, shown);
        shownAt(key, shownBefore);
    }
    if (entry && whole)
        entry->wholeUntil = paint + 2;
    if (entry && !entry->source.isNull() && !entry->stalled)
        unfinishedNow = true;
    // The new texture is made before the old one goes, so their names differ.
    letGo(key, drawer);
    return entry ? &textures[key] : nullptr;
}

unsigned GlTextureStore::bind(const QPixmap& picture, const void* drawer, bool whole)
{
    const Entry* entry = prepare(picture, drawer, whole, false);
    if (!entry || entry->bands.isEmpty())
        return 0;
    unsigned id = entry->bands.first().id;
    if (!entry->source.isNull())
        id = entry->previous.isEmpty() ? entry->preview : entry->previous.first().id;
    if (id)
        glBindTexture(GL_TEXTURE_2D, id);
    return id;
}

QVector<GlTextureStore::Piece> GlTextureStore::pieces(const QPixmap& picture, const void* drawer, bool whole,
                                                      double shown)
{
    QVector<Piece> parts;
    const Entry* entry = prepare(picture, drawer, whole, true, shown);
    if (!entry)
        return parts;
    const QVector<Band>* drawn = &entry->bands;
    double height = entry->size.height();
    if (!entry->source.isNull()) {
        if (entry->previous.isEmpty()) {
            if (entry->preview)
                parts.append(Piece{entry->preview, 0.0, 1.0, 0.0, 1.0});
            return parts;
        }
        drawn = &entry->previous;
        height = entry->previousSize.height();
    }
    for (const Band& band : *drawn) {
        const double rows = band.count;
        parts.append(Piece{band.id, band.first / height, (band.first + band.rows) / height,
                           (band.first - band.top) / rows, (band.first + band.rows - band.top) / rows});
    }
    return parts;
}

void GlTextureStore::shownAt(qint64 cacheKey, double side)
{
    const auto found = textures.find(cacheKey);
    if (found == textures.end() || !std::isfinite(side) || side <= 0.0)
        return;
    if (found->shownPaint != paint || found->shown <= 0.0)
        found->shown = side;
    else
        found->shown = std::max(found->shown, side);
    found->shownPaint = paint;
}

namespace {

int longest(QSize size)
{
    return std::max(size.width(), size.height());
}

bool halves(QSize size)
{
    return longest(size) / 2 >= GlTextureStore::PreviewSide;
}

QSize halved(QSize size)
{
    return QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2));
}

// Rows [first, first + rows) of each band of a texture of that many rows, and the rows each
// texture takes: a band's take a row of each neighbour, so the filter blends across the seams.
struct BandRows
{
    int first;
    int rows;
    int top;
    int count;
};

QVector<BandRows> bandRows(QSize size, bool banded)
{
    QVector<BandRows> rows;
    if (size.isEmpty())
        return rows;
    const int rowBytes = size.width() * 4;
    const int bandRows =
        banded ? int(std::clamp<qint64>(GlTextureStore::BandBytes / rowBytes, 1, size.height())) : size.height();
    for (int first = 0; first < size.height(); first += bandRows) {
        BandRows band;
        band.first = first;
        band.rows = std::min(bandRows, size.height() - first);
        band.top = banded ? std::max(0, first - 1) : first;
        band.count = banded ? std::min(size.height(), first + band.rows + 1) - band.top : band.rows;
        rows.append(band);
    }
    return rows;
}

qint64 previewBytes(QSize size)
{
    return size.isEmpty() ? 0 : qint64(size.width()) * size.height() * 4;
}

// The smallest level of the picture's largest whose longest side is at least side; the
// largest when side is not known.
QSize atLeast(QSize full, double side)
{
    QSize level = full;
    while (side > 0.0 && halves(level) && longest(halved(level)) >= side)
        level = halved(level);
    return level;
}

// The level a picture asks for while there is room: a sprite's whose side is known, the
// smallest at least as large as shown, or the larger one it holds; else its largest.
QSize wanted(const GlTextureStore::Want& want)
{
    if (!want.banded || !(want.shown > 0.0))
        return want.full;
    const QSize fitted = atLeast(want.full, want.shown);
    if (longest(want.held) > longest(fitted) && longest(want.held) <= longest(want.full))
        return want.held;
    return fitted;
}

// The small copy's size for a texture of that size.
QSize previewFor(QSize picture, QSize level)
{
    return picture.scaled(QSize(GlTextureStore::PreviewSide, GlTextureStore::PreviewSide).boundedTo(level),
                          Qt::KeepAspectRatio);
}

}

qint64 GlTextureStore::levelBytes(QSize size, bool banded)
{
    qint64 total = 0;
    for (const BandRows& band : bandRows(size, banded))
        total += qint64(size.width()) * 4 * band.count;
    return total;
}

QVector<QSize> GlTextureStore::levelsFor(const QVector<Want>& wants, qint64 budget)
{
    QVector<QSize> sizes;
    QVector<qint64> held;
    qint64 total = 0;
    for (const Want& want : wants) {
        sizes.append(wanted(want));
        held.append(levelBytes(sizes.last(), want.banded));
        total += held.last();
    }
    const auto halve = [&](int i) {
        sizes[i] = halved(sizes[i]);
        const qint64 now = levelBytes(sizes[i], wants[i].banded);
        total += now - held[i];
        held[i] = now;
    };
    if (total <= budget)
        return sizes;
    QVector<int> order(wants.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&held](int a, int b) { return held[a] > held[b]; });
    for (int i : order) {
        const double shown = wants[i].shown;
        while (total > budget && shown > 0.0 && halves(sizes[i]) && longest(sizes[i]) > 2.0 * shown)
            halve(i);
    }
    while (total > budget) {
        int most = -1;
        for (int i = 0; i < sizes.size(); ++i) {
            if (halves(sizes[i]) && (most < 0 || held[i] > held[most]))
                most = i;
        }
        if (most < 0)
            break;
        halve(most);
    }
    return sizes;
}

QSize GlTextureStore::fittedSize(QSize picture, qint64 most, bool banded)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (forcedSide > 0 && (largest <= 0 || forcedSide < largest))
        largest = forcedSide;
    QSize size = picture;
    if (largest > 0)
        size = size.boundedTo(QSize(largest, largest));
    // Within the bytes, the rows the bands take of their neighbours too, the sides in proportion.
    most = std::max<qint64>(most, 4);
    for (qint64 wanted = levelBytes(size, banded); wanted > most && longest(size) > 1;
         wanted = levelBytes(size, banded)) {
        const double scale = std::sqrt(double(most) / double(wanted));
        size = QSize(std::max(1, std::min(size.width() - 1, int(size.width() * scale))),
                     std::max(1, std::min(size.height() - 1, int(size.height() * scale))));
    }
    // The context may take less than it tells for a size: ask it, halving until it agrees.
    for (int i = 0; i < 16 && size.width() > 1 && size.height() > 1; ++i) {
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (width > 0)
            break;
        size = QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2));
    }
    return size;
}

namespace {

void setRows(GLuint id, const QImage& rows, int at)
{
    glBindTexture(GL_TEXTURE_2D, id);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rows.bytesPerLine() / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // 0xAARRGGBB words: premultiplied as Qt keeps them, top row first, as the quads take (0, 0).
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, at, rows.width(), rows.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    rows.constBits());
    glPopClientAttrib();
}

GLuint newTexture(QSize size)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Errors left by others would read as this texture's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return 0;
    }
    return id;
}

bool uploadsAsIs(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
}

// Rows [at, at + count) of the picture at the texture's size, premultiplied ARGB32.
QImage textureRows(const QImage& image, QSize size, int at, int count)
{
    if (size != image.size()) {
        const double rowScale = double(image.height()) / size.height();
        const int from = std::min(image.height() - 1, int(at * rowScale));
        const int to = std::clamp(int(std::ceil((at + count) * rowScale)), from + 1, image.height());
        // Pixels of a word each are read where they are: a copy of the rows would be fresh memory
        // each step.
        const QImage rows = image.depth() == 32 && image.colorCount() == 0
            ? QImage(image.constScanLine(from), image.width(), to - from, image.bytesPerLine(), image.format())
            : image.copy(0, from, image.width(), to - from);
        return rows.scaled(size.width(), count, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The picture's own rows, no copy.
    if (uploadsAsIs(image))
        return QImage(image.constScanLine(at), image.width(), count, image.bytesPerLine(), image.format());
    return image.copy(0, at, image.width(), count).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}

GlTextureStore::Entry* GlTextureStore::upload(const QPixmap& picture, bool whole, bool banded, double shown)
{
    const QImage image = picture.toImage();
    if (image.isNull())
        return nullptr;
    const qint64 key = picture.cacheKey();
    Entry entry;
    entry.banded = banded;
    // One texture is made at once, a costly wait for a large one: a mesh's is kept within
    // MeshBytes, a sprite's picture is laid in bands of BandBytes.
    entry.full = fittedSize(image.size(), banded ? budget : std::min(budget, MeshBytes), banded);
    entry.lastPaint = paint;
    // At the level its side asks for, no larger than planned for it, else the largest there is
    // room for beside this paint's others.
    QSize level = wanted(Want{entry.full, shown, banded, QSize()});
    const auto planned = levels.constFind(key);
    if (planned != levels.constEnd() && longest(*planned) < longest(level))
        level = *planned;
    const bool sliced = !whole && qint64(image.width()) * image.height() * 4 > StepBytes;
    const auto needs = [&](QSize size) {
        return levelBytes(size, banded) + (sliced ? previewBytes(previewFor(image.size(), size)) : 0);
    };
    fitBudget(needs(level), paint);
    // A frame drawn once has no later paint to show it sharper in.
    const QSize least = whole ? atLeast(entry.full, shown) : QSize();
    while (bytes + needs(level) > budget && halves(level) && longest(halved(level)) >= longest(least))
        level = halved(level);
    Entry& stored = *textures.insert(key, entry);
    ++allLive;
    ++uploaded;
    start(stored, image, level, false, whole);
    return &stored;
}

void GlTextureStore::relevel(Entry& entry, const QPixmap& picture, bool whole, double shown)
{
    // The level planned in the last paint; not drawn in it, the level its side asks for.
    QSize level = wanted(Want{entry.full, shown, entry.banded, entry.size});
    const auto planned = levels.constFind(picture.cacheKey());
    if (planned != levels.constEnd())
        level = longest(*planned) < longest(entry.full) ? *planned : entry.full;
    // A frame drawn once is drawn from what there is when that is as large as the frame
    // shows it, else from a level that is, room or not.
    bool forced = false;
    if (whole) {
        const QSize least = atLeast(entry.full, shown);
        if (longest(entry.size) >= longest(least))
            return;
        level = least;
        forced = true;
    }
    if (level == entry.size)
        return;
    const bool complete = entry.source.isNull();
    const bool larger = longest(level) > longest(entry.size);
    // Held for a frame drawn whole: a later paint makes it smaller.
    if (!larger && paint < entry.wholeUntil) {
        changedNow = true;
        return;
    }
    const bool sliced = !whole && qint64(picture.width()) * picture.height() * 4 > StepBytes;
    const qint64 next = levelBytes(level, entry.banded);
    const qint64 now = levelBytes(entry.size, entry.banded);
    if (larger)
        fitBudget(next, paint);
    // What is drawn stays drawn while a larger level is made, when there is room for both.
    const bool keep = complete && larger && bytes + next <= budget;
    const bool standIn = keep || !entry.previous.isEmpty() || entry.preview;
    const qint64 after = bytes + next - (keep ? 0 : now)
        + (sliced && !standIn ? previewBytes(previewFor(picture.size(), level)) : 0);
    // A smaller level always frees bytes; a larger one waits for room.
    if (larger && after > budget && !forced)
        return;
    const QImage image = complete ? picture.toImage() : entry.source;
    if (image.isNull())
        return;
    start(entry, image, level, keep, whole);
}

void GlTextureStore::start(Entry& entry, const QImage& image, QSize level, bool keepPrevious, bool whole)
{
    QVector<GLuint> freed;
    const auto free = [&freed](const QVector<Band>& bands) {
        for (const Band& band : bands)
            if (band.id)
                freed.append(band.id);
    };
    if (keepPrevious) {
        free(entry.previous);
        entry.previous = entry.bands;
        entry.previousSize = entry.size;
    } else {
        // Bands half made go; the level or copy drawn meanwhile stays.
        free(entry.bands);
    }
    entry.bands.clear();
    for (const BandRows& rows : bandRows(level, entry.banded)) {
        Band band;
        band.first = rows.first;
        band.rows = rows.rows;
        band.top = rows.top;
        band.count = rows.count;
        entry.bands.append(band);
    }
    entry.bandsDone = 0;
    entry.size = level;
    entry.source = image;
    entry.stalled = false;
    if (!freed.isEmpty())
        glDeleteTextures(GLsizei(freed.size()), freed.constData());
    recount(entry);
    changedNow = true;
    advance(entry, whole);
}

qint64 GlTextureStore::rowReadBytes(const Entry& entry)
{
    if (entry.size.isEmpty() || entry.source.isNull())
        return 0;
    return qint64(entry.source.width()) * 4
        * std::max(1.0, std::ceil(double(entry.source.height()) / entry.size.height()));
}

void GlTextureStore::makePreview(Entry& entry)
{
    if (entry.source.isNull() || !entry.previous.isEmpty() || entry.preview)
        return;
    const QSize size = previewFor(entry.source.size(), entry.size);
    const qint64 cost = previewBytes(size);
    // The first copy of a paint is made whatever its size.
    if (cost > previewLeft && previewLeft < PreviewBytes)
        return;
    previewLeft -= cost;
    QImage preview = entry.source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    preview = std::move(preview).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    entry.preview = newTexture(preview.size());
    if (entry.preview) {
        setRows(entry.preview, preview, 0);
        entry.previewSize = preview.size();
    }
    recount(entry);
    changedNow = true;
}

bool GlTextureStore::mayStep() const
{
    return stepsNow == 0 || spentNow < uploadBudget;
}

void GlTextureStore::advance(Entry& entry, bool whole)
{
    const int width = entry.size.width();
    // The picture's bytes read for a row of the texture, and the rows of a step.
    const qint64 rowBytes = rowReadBytes(entry);
    // A band of the picture's own rows goes in one step, with the rows it takes of its neighbours.
    const int stepRows = int(std::clamp<qint64>(StepBytes / std::max<qint64>(rowBytes, 1), 1, entry.size.height()))
        + (entry.banded ? 2 : 0);
    while (entry.bandsDone < entry.bands.size() && (whole || mayStep())) {
        Band& band = entry.bands[entry.bandsDone];
        // A frame drawn whole goes up at once, and leaves the paint's upload time alone.
        const int count = whole ? band.count - band.filled : std::min(stepRows, band.count - band.filled);
        QElapsedTimer clock;
        clock.start();
        if (!band.id) {
            band.id = newTexture(QSize(width, band.count));
            entry.stalled = !band.id;
            if (entry.stalled)
                return;
        }
        setRows(band.id, textureRows(entry.source, entry.size, band.top + band.filled, count), band.filled);
        band.filled += count;
        if (!whole) {
            const qint64 took = clock.nsecsElapsed();
            spentNow += took;
            longestStepNow = std::max(longestStepNow, took);
            ++stepsNow;
            readNow += qint64(count) * rowBytes;
        }
        changedNow = true;
        if (band.filled >= band.count)
            ++entry.bandsDone;
    }
    if (entry.bandsDone >= entry.bands.size()) {
        entry.source = QImage();
        dropStandIns(entry);
    } else {
        makePreview(entry);
    }
}

void GlTextureStore::dropStandIns(Entry& entry)
{
    QVector<GLuint> ids;
    for (const Band& band : entry.previous)
        if (band.id)
            ids.append(band.id);
    if (entry.preview)
        ids.append(entry.preview);
    if (ids.isEmpty())
        return;
    glDeleteTextures(GLsizei(ids.size()), ids.constData());
    entry.previous.clear();
    entry.previousSize = QSize();
    entry.preview = 0;
    entry.previewSize = QSize();
    recount(entry);
}

void GlTextureStore::recount(Entry& entry)
{
    qint64 held = previewBytes(entry.previewSize);
    for (const Band& band : entry.bands)
        held += qint64(entry.size.width()) * 4 * band.count;
    for (const Band& band : entry.previous)
        held += qint64(entry.previousSize.width()) * 4 * band.count;
    bytes += held - entry.bytes;
    entry.bytes = held;
}

void GlTextureStore::letGo(qint64 cacheKey, const void* drawer)
{
    if (!drawer)
        return;
    auto held = drawers.find(drawer);
    if (held == drawers.end()) {
        drawers.insert(drawer, cacheKey);
        drawersOf[cacheKey].insert(drawer);
        return;
    }
    const qint64 before = *held;
    if (before == cacheKey)
        return;
    *held = cacheKey;
    drawersOf[cacheKey].insert(drawer);
    const auto others = drawersOf.find(before);
    if (others != drawersOf.end()) {
        others->remove(drawer);
        if (!others->isEmpty())
            return;
        drawersOf.erase(others);
    }
    release({before});
}

void GlTextureStore::paintDone()
{
    // The levels the pictures of this paint are held at in the paints that follow.
    QVector<qint64> keys;
    for (auto entry = textures.cbegin(); entry != textures.cend(); ++entry) {
        if (entry->lastPaint == paint)
            keys.append(entry.key());
    }
    std::sort(keys.begin(), keys.end());
    QVector<Want> wants;
    for (qint64 key : keys) {
        const Entry& entry = *textures.constFind(key);
        wants.append(Want{entry.full, entry.shownPaint == paint ? entry.shown : 0.0, entry.banded, entry.size});
    }
    const QVector<QSize> sizes = levelsFor(wants, budget);
    QHash<qint64, QSize> planned;
    bool pending = false;
    for (int i = 0; i < keys.size(); ++i) {
        planned.insert(keys.at(i), sizes.at(i));
        pending = pending || textures.constFind(keys.at(i))->size != sizes.at(i);
    }
    const bool replanned = planned != levels;
    levels = planned;
    ++paint;
    lastPaintRead = readNow;
    lastPaintPreviews = PreviewBytes - previewLeft;
    lastPaintSpent = spentNow;
    lastPaintLongestStep = longestStepNow;
    lastPaintStepCount = stepsNow;
    readNow = 0;
    spentNow = 0;
    longestStepNow = 0;
    stepsNow = 0;
    previewLeft = PreviewBytes;
    // A level not reached asks for another paint only while something moves, so a level
    // that cannot be made asks for none.
    unfinishedDrawn = unfinishedNow || (pending && (changedNow || replanned));
    leftRows = unfinishedNow;
    unfinishedNow = false;
    changedNow = false;
    QVector<qint64> stale;
    for (auto entry = textures.cbegin(); entry != textures.cend(); ++entry) {
        if (paint - entry->lastPaint > quint64(KeptPaints))
            stale.append(entry.key());
    }
    if (!stale.isEmpty())
        release(stale);
    fitBudget(0, paint - 1);
}

void GlTextureStore::sliceDone()
{
    // The paint that draws these pictures looks at each of them again.
    readNow = 0;
    spentNow = 0;
    longestStepNow = 0;
    stepsNow = 0;
    previewLeft = PreviewBytes;
    unfinishedNow = false;
}

void GlTextureStore::fitBudget(qint64 extra, quint64 drawnSince)
{
    if (bytes + extra <= budget)
        return;
    QVector<qint64> keys;
    for (auto entry = textures.cbegin(); entry != textures.cend(); ++entry) {
        if (entry->lastPaint < drawnSince)
            keys.append(entry.key());
    }
    std::sort(keys.begin(), keys.end(),
              [this](qint64 a, qint64 b) { return textures.value(a).lastPaint < textures.value(b).lastPaint; });
    qint64 left = bytes + extra;
    int count = 0;
    while (count < keys.size() && left > budget)
        left -= textures.value(keys.at(count++)).bytes;
    keys.resize(count);
    if (!keys.isEmpty())
        release(keys);
}

void GlTextureStore::release(const QVector<qint64>& keys)
{
    QVector<GLuint> ids;
    for (qint64 key : keys) {
        const auto found = textures.find(key);
        if (found == textures.end())
            continue;
        for (const Band& band : found->bands)
            if (band.id)
                ids.append(band.id);
        for (const Band& band : found->previous)
            if (band.id)
                ids.append(band.id);
        if (found->preview)
            ids.append(found->preview);
        bytes -= found->bytes;
        textures.erase(found);
        --allLive;
        for (const void* drawer : drawersOf.take(key))
            drawers.remove(drawer);
    }
    if (ids.isEmpty())
        return;
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    bool current = previous == context;
    QScopedPointer<QOffscreenSurface> spare;
    if (!current && surface && surface->handle())
        current = context->makeCurrent(surface);
    if (!current) {
        spare.reset(new QOffscreenSurface(context->screen()));
        spare->setFormat(context->format());
        spare->create();
        current = spare->isValid() && context->makeCurrent(spare.data());
    }
    // Without the context current the names would be another context's; unfreed, they go
    // with the native context.
    if (current)
        glDeleteTextures(GLsizei(ids.size()), ids.constData());
    if (previous == context)
        return;
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    else if (current)
        context->doneCurrent();
}

void GlTextureStore::contextGoing()
{
    release(textures.keys().toVector());
    drawers.clear();
    drawersOf.clear();
}
