#ifndef GLTEXTURESTORE_H
#define GLTEXTURESTORE_H

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

class QOpenGLContext;
class QPixmap;
class QWindow;

// The textures of the pictures drawn through one OpenGL context. A picture (by its pixmap's
// cache key) is uploaded once and freed when no drawer shows it any more, when it has not
// been drawn for KeptPaints paints, when the store is over its byte budget, or with the context.
// A picture is scaled to the largest texture the context takes and to the budget. One drawn
// whole as a rectangle (pieces()) whose side is known is held at the smallest halving of that
// size still as large as it is shown, made larger once it is shown larger, and kept larger
// while there is room; a mesh's picture, whose triangles may show it at any side, at its largest
// (see levelsFor()). Uploads go in steps of rows reading at most StepBytes of a picture, each
// timed as it goes: a paint starts no step once its steps together took its upload time
// (uploadBudget()), but always makes one, so a picture that does not fit goes up over the paints
// that follow, drawn from a small copy meanwhile, or from the level it had when there is room
// for both; a sprite's picture is laid in bands of textures, each with a row of its neighbours
// on either side, counted in the bytes held and in the budget.
// When the pictures of a paint do not fit the budget together, the largest are held at a
// reduced level (see levelsFor()), made again larger once they are shown larger and there is room.
class GlTextureStore : public QObject
{
    Q_OBJECT
public:
    // Paints of the view a texture may go undrawn before it is freed.
    enum { KeptPaints = 120 };
    // Bytes of textures kept, those drawn in the present paint too: beyond it only while the
    // pictures of a paint are held at their smallest levels, while a new one goes up with no
    // room, or for a frame drawn once (an export's).
    static constexpr qint64 DefaultByteBudget = qint64(256) << 20;
    // The time a paint spends on uploads, all its pictures together: no step starts past it,
    // though the first step of a paint goes whatever it takes, so every paint moves on.
    static constexpr qint64 DefaultUploadBudgetNs = qint64(60) * 1000 * 1000;
    // Bytes of a picture read in one step of its upload (at least one row; a band of its own rows
    // is one step), small enough that a step takes well under the budget with the software
    // renderer on a busy machine too, where making a texture's memory costs more than filling it.
    static constexpr qint64 StepBytes = qint64(1) << 20;
    // Bytes of the small copies made in one paint; a picture left without one this paint is
    // not drawn until a later paint makes it.
    static constexpr qint64 PreviewBytes = qint64(4) << 20;
    // The largest texture of a mesh's picture, and of a band of a sprite's.
    static constexpr qint64 MeshBytes = qint64(16) << 20;
    static constexpr qint64 BandBytes = qint64(1) << 20;
    // The longest side of the copy drawn while a picture is uploaded.
    enum { PreviewSide = 256 };

    // The store of the context, made on first use; it goes with the context.
    static GlTextureStore* of(QOpenGLContext* context);
    // The store of the context if one was made, else null.
    static GlTextureStore* existing(QOpenGLContext* context);
    // Textures held by all stores.
    static int liveEverywhere() { return allLive; }

    // With the store's context current: binds the picture's texture to GL_TEXTURE_2D of the
    // active unit, uploading the picture only when it has none. The drawer (any address that
    // stands for who draws; null for none) lets go of the picture it drew before, which is
    // freed when no other drawer holds it. Returns the texture, 0 when none could be made.
    // A picture still on its way binds its small copy, unless whole asks for it all at once.
    // The picture is one texture, within MeshBytes.
    unsigned bind(const QPixmap& picture, const void* drawer, bool whole = false);
    // A texture and the part of the picture it shows: rows top to bottom of the picture (0 to
    // 1), at texture coordinates t0 to t1.
    struct Piece
    {
        unsigned id;
        double top;
        double bottom;
        double t0;
        double t1;
    };
    // As bind(), for a picture drawn whole as a rectangle, its longest side shown as long as
    // shown device pixels (0 when not known): the textures of its bands, or what stands in for
    // them while they are on their way; none when it has no texture. Drawn whole, the picture
    // is never drawn from a level smaller than it is shown, whatever the budget.
    QVector<Piece> pieces(const QPixmap& picture, const void* drawer, bool whole = false, double shown = 0.0);
    // The picture was drawn in this paint with its longest side as long as side device pixels.
    void shownAt(qint64 cacheKey, double side);
    // A paint through the context is over: textures undrawn for too long, and the least
    // recently drawn beyond the budget, are freed. Those drawn in that paint stay, and the
    // levels they are to be held at are decided for the paints that follow.
    void paintDone();
    // Pictures may go up between paints too (pieces() with the context current), in slices:
    // whether this slice's steps have taken its upload time, and the slice is over (the next
    // one, or the next paint, has its upload time anew).
    bool sliceSpent() const { return stepsNow > 0 && spentNow >= uploadBudget; }
    void sliceDone();

    // What a picture drawn in a paint asks of the store: the size of its largest texture, its
    // longest side as shown (0 when not known), whether it is laid in bands, and the size it is
    // held at now (empty when none).
    struct Want
    {
        QSize full;
        double shown = 0.0;
        bool banded = true;
        QSize held;
    };
    // The sizes the pictures of one paint are held at. While they fit the budget, each at the
    // level it asks for: a sprite's picture (banded) whose side is known, at the smallest halving
    // of its largest whose longest side is at least the side shown, or at the larger level it
    // holds; any other at its largest. Else, the largest pictures first, each is halved while its
    // longest side is over twice the side it is shown at, until they fit; then the one of the
    // most bytes is halved until they fit. No picture is halved below PreviewSide.
    static QVector<QSize> levelsFor(const QVector<Want>& wants, qint64 budget);
    // The bytes of a texture of that size, with the rows a band takes of its neighbours.
    static qint64 levelBytes(QSize size, bool banded);

    void setByteBudget(qint64 bytes) { budget = bytes; }
    void setUploadBudget(qint64 nsecs) { uploadBudget = nsecs; }
    qint64 uploadBudgetNs() const { return uploadBudget; }
    // Caps the texture side below the context's own largest; 0 for the context's.
    void setLargestSide(int side) { forcedSide = side; }
    // Whether a picture drawn in the last paint is not whole on the GL side yet, or not at its
    // level while the last paint changed something: the store asks for another paint.
    bool uploading() const { return unfinishedDrawn; }
    // The size of a picture's texture (or of the one being made), empty when it has none.
    QSize textureSize(qint64 cacheKey) const;
    // The texture of a picture's cache key (its first band's), 0 when it has none.
    unsigned texture(qint64 cacheKey) const;
    int live() const { return int(textures.size()); }
    qint64 liveBytes() const { return bytes; }
    // Pictures uploaded since the store was made.
    int uploads() const { return uploaded; }
    // Bytes of pictures read for upload, and of small copies made, in the last paint done.
    qint64 lastPaintBytes() const { return lastPaintRead; }
    qint64 lastPaintPreviewBytes() const { return lastPaintPreviews; }
    // The time the upload steps of the last paint done took together, the longest of them, and
    // how many there were.
    qint64 lastPaintUploadNs() const { return lastPaintSpent; }
    qint64 lastPaintLongestStepNs() const { return lastPaintLongestStep; }
    int lastPaintSteps() const { return lastPaintStepCount; }
    // Whether a picture drawn in the last paint done has rows left to upload.
    bool lastPaintLeftRows() const { return leftRows; }
    // Paints done since the store was made.
    quint64 paintsDone() const { return paint; }

    ~GlTextureStore() override;

private:
    // Rows [first, first + rows) of the picture, in a texture of rows [top, top + count).
    struct Band
    {
        unsigned id = 0;
        int first = 0;
        int rows = 0;
        int top = 0;
        int count = 0;
        int filled = 0;
    };
    struct Entry
    {
        QVector<Band> bands;
        int bandsDone = 0;
        bool banded = false;
        // Drawn until the rows are all there; 0 when none is needed.
        unsigned preview = 0;
        QSize previewSize;
        // The level drawn before, kept while the bands of a larger one are made, if there was room.
        QVector<Band> previous;
        QSize previousSize;
        qint64 bytes = 0;
        quint64 lastPaint = 0;
        // The size of the bands, and the largest the picture may have.
        QSize size;
        QSize full;
        // Drawn whole (an export's frame, made between paints): not made smaller before this paint,
        // so frames and paints taking turns do not make it again and again.
        quint64 wholeUntil = 0;
        // The longest side the picture was shown at in the paint shownPaint.
        double shown = 0.0;
        quint64 shownPaint = 0;
        // The picture, held until its last row is uploaded.
        QImage source;
        // A texture could not be made this paint: tried again in a later one, with no repaint asked.
        bool stalled = false;
    };

    explicit GlTextureStore(QOpenGLContext* context);
    // The picture's entry, made and advanced as this paint allows; null when it has none.
    Entry* prepare(const QPixmap& picture, const void* drawer, bool whole, bool banded, double shown = 0.0);
    Entry* upload(const QPixmap& picture, bool whole, bool banded, double shown);
    // Moves the entry to the level of the last paint's plan when it can, or, not drawn in that
    // paint, to the level its side asks for while there is room (as levelsFor() starts from);
    // drawn whole, to one at least as large as it is shown.
    void relevel(Entry& entry, const QPixmap& picture, bool whole, double shown);
    // Lays the entry's bands anew at the level. Until they are made the entry is drawn from its
    // whole bands before when they are kept, else from what stood in for them, else a small copy.
    void start(Entry& entry, const QImage& image, QSize level, bool keepPrevious, bool whole);
    // Uploads the next rows, within the paint's upload time unless whole; a picture left
    // unfinished gets its small copy.
    void advance(Entry& entry, bool whole);
    // Whether the paint may start another step of upload.
    bool mayStep() const;
    // Makes the small copy drawn while the entry is on its way, when it has nothing else to
    // draw and the paint's allowance of copies has room.
    void makePreview(Entry& entry);
    // The bytes of the picture read to upload rows of the entry's texture.
    static qint64 rowReadBytes(const Entry& entry);
    // The side limit of the context and the bytes applied to a picture's size, the bytes of
    // its texture as held (with the seams of its bands, when banded).
    QSize fittedSize(QSize picture, qint64 most, bool banded);
    // Frees the small copy and the level before, once the bands are made.
    void dropStandIns(Entry& entry);
    // Sets the entry's bytes, and the store's, to the textures it holds and reserves.
    void recount(Entry& entry);
    void letGo(qint64 cacheKey, const void* drawer);
    // Frees the least recently drawn textures not drawn since the given paint until
    // extra more bytes fit the budget.
    void fitBudget(qint64 extra, quint64 drawnSince);
    // Deletes the textures of the keys, making the context current for it when it is not.
    void release(const QVector<qint64>& keys);
    void contextGoing();

    QOpenGLContext* context;
    // Where the context last drew, to make it current again for freeing.
    QPointer<QWindow> surface;
    QHash<qint64, Entry> textures;
    // The picture each drawer drew last, and the drawers of each picture.
    QHash<const void*, qint64> drawers;
    QHash<qint64, QSet<const void*>> drawersOf;
    // The level of each picture drawn in the last paint.
    QHash<qint64, QSize> levels;
    quint64 paint = 0;
    qint64 bytes = 0;
    qint64 budget = DefaultByteBudget;
    int uploaded = 0;
    int forcedSide = 0;
    qint64 uploadBudget = DefaultUploadBudgetNs;
    // The upload steps of this paint: their time together, the longest, how many, the bytes
    // they read; and the bytes of small copies still to make.
    qint64 spentNow = 0;
    qint64 longestStepNow = 0;
    int stepsNow = 0;
    qint64 readNow = 0;
    qint64 previewLeft = PreviewBytes;
    qint64 lastPaintRead = 0;
    qint64 lastPaintPreviews = 0;
    qint64 lastPaintSpent = 0;
    qint64 lastPaintLongestStep = 0;
    int lastPaintStepCount = 0;
    bool unfinishedDrawn = false;
    bool unfinishedNow = false;
    bool leftRows = false;
    // Rows were uploaded or a level changed in this paint.
    bool changedNow = false;

    static int allLive;
};

#endif
