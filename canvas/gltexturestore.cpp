#include "canvas/gltexturestore.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScopedPointer>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>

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
    return found == textures.constEnd() ? 0 : found->id;
}

unsigned GlTextureStore::bind(const QPixmap& picture, const void* drawer)
{
    if (picture.isNull() || QOpenGLContext::currentContext() != context)
        return 0;
    QSurface* drawing = context->surface();
    if (drawing && drawing->surfaceClass() == QSurface::Window)
        surface = static_cast<QWindow*>(drawing);
    const qint64 key = picture.cacheKey();
    auto found = textures.find(key);
    unsigned id = 0;
    if (found != textures.end()) {
        found->lastPaint = paint;
        id = found->id;
        glBindTexture(GL_TEXTURE_2D, id);
    } else {
        id = upload(picture);
    }
    // The new texture is made before the old one goes, so their names differ.
    letGo(key, drawer);
    return id;
}

unsigned GlTextureStore::upload(const QPixmap& picture)
{
    QImage image = picture.toImage();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest > 0 && (image.width() > largest || image.height() > largest))
        image = image.scaled(std::min(image.width(), int(largest)), std::min(image.height(), int(largest)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Premultiplied and top row first, as Qt's own upload of a pixmap gave the quads, which
    // take (0, 0) as the image's top left.
    image = std::move(image).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return 0;
    const qint64 size = qint64(image.width()) * image.height() * 4;
    fitBudget(size, paint);
    // Errors left by others would read as the upload's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    glPopClientAttrib();
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return 0;
    }
    Entry entry;
    entry.id = id;
    entry.bytes = size;
    entry.lastPaint = paint;
    textures.insert(picture.cacheKey(), entry);
    bytes += size;
    ++allLive;
    ++uploaded;
    return id;
}

void GlTextureStore::letGo(qint64 cacheKey, const void* drawer)
{
    if (!drawer)
        return;
    auto held = drawers.find(drawer);
    if (held == drawers.end()) {
        drawers.insert(drawer, cacheKey);
        return;
    }
    const qint64 before = *held;
    *held = cacheKey;
    if (before == cacheKey)
        return;
    for (auto other = drawers.cbegin(); other != drawers.cend(); ++other) {
        if (*other == before)
            return;
    }
    release({before});
}

void GlTextureStore::paintDone()
{
    ++paint;
    QVector<qint64> stale;
    for (auto entry = textures.cbegin(); entry != textures.cend(); ++entry) {
        if (paint - entry->lastPaint > quint64(KeptPaints))
            stale.append(entry.key());
    }
    if (!stale.isEmpty())
        release(stale);
    fitBudget(0, paint - 1);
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
        ids.append(found->id);
        bytes -= found->bytes;
        textures.erase(found);
        --allLive;
        for (auto drawer = drawers.begin(); drawer != drawers.end();) {
            if (*drawer == key)
                drawer = drawers.erase(drawer);
            else
                ++drawer;
        }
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
}
