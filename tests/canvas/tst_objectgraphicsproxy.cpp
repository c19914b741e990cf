/*
 * Checks the canvas items that show posed objects: the pixels they paint, their extent and hit
 * shape, how they react to tints, scene changes and a lost timeline, and what happens to pointers
 * when they are deleted. Apart from the scene-change test, which adds bare items to scenes by
 * hand, the tests build a model first (object, ref on a mainline key, timeline key), then add an
 * entity instance and pose it at a time. They then look up the item for an object and compare its
 * geometry, or a render of the scene, with values worked out from the key. The render maps scene
 * units to pixels one to one, so a position in a key can be read directly as a pixel position.
 */
#include <QtTest>

#include <QPainter>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/entityinfo.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

// qRgb sets full alpha, and so do pixels read from a render over opaque white, so these can be
// compared exactly as well as through near().
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb white = qRgb(255, 255, 255);
const QRgb magenta = qRgb(255, 0, 255);

// Left half red, right half blue, or transparent on the right with halfClear.
QImage twoTone(bool halfClear = false)
{
    // A new QImage holds uninitialised memory, so it is cleared before painting; with halfClear
    // the right half keeps this transparent fill.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 20, QColor(red));
    if (!halfClear)
        painter.fillRect(20, 0, 20, 20, QColor(blue));
    return image;
}

// The colour expected where an item of this opacity lies on the white background of render(). Red
// at 0.5 gives (255, 128, 128), since 127.5 rounds up; at 0 the result is white whatever the
// colour.
QRgb over(QRgb colour, double alpha)
{
    auto mix = [alpha](int c) { return qRound(c * alpha + 255 * (1.0 - alpha)); };
    return qRgb(mix(qRed(colour)), mix(qGreen(colour)), mix(qBlue(colour)));
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding in blending and
// smoothing, which would make exact equality too strict.
bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Makes failure messages readable; a bare QRgb would print as one integer.
QString rgb(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// A document on the main canvas, an image folder, and the current instance.
struct Canvas : SceneCanvas
{
    // The folder joins the document before any test adds files to it.
    Canvas()
    {
        folder = new Folder(QStringLiteral("img"));
        fixture.document.appendFolder(folder);
    }
    // A file with the picture; a null picture leaves the file without an image.
    File* image(const QString& name, const QImage& picture)
    {
        // The file name carries the folder prefix, so "two.png" becomes "img/two.png".
        File* file = new File(QStringLiteral("img/") + name);
        folder->appendFile(file);
        if (!picture.isNull())
            file->setPixmap(QPixmap::fromImage(picture));
        return file;
    }
    // A key centred on its pivot showing the file.
    TimelineKey* key(Object* object, int time, DisplayInfo info, File* file = nullptr)
    {
        // The info is passed by value, so setting the pivot here leaves the caller's pose as it
        // was. With the pivot in the middle, a key at 100, 100 puts the centre of a 40 x 20
        // picture there, covering x 80 to 120 and y 90 to 110.
        info.setPivot(0.5, 0.5, false);
        TimelineKey* added = fixture.addKey(object, time, info);
        if (file)
            added->fileInfo().setFile(file);
        return added;
    }
    QImage render()
    {
        // Source and target are the same 200 x 200 rectangle, so nothing is scaled and pixel (x,
        // y) shows scene point (x, y). Whatever lies outside that square is not seen by a pixel
        // check.
        QImage picture(200, 200, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
        return picture;
    }

    Folder* folder = nullptr;
};

}

// Qt Test runs each private slot, and a slot ending in _data supplies the rows for the test of the
// same name. Each test builds its own scene and model, so only static settings can carry over from
// one to the next.
class TestObjectGraphicsProxy : public QObject
{
    Q_OBJECT

private slots:
    void spritePixelsFollowTheItem_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("scaleX");
        QTest::addColumn<double>("scaleY");
        QTest::addColumn<double>("alpha");
        QTest::newRow("plain") << 0.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("turned and scaled") << 90.0 << 2.0 << 2.0 << 1.0;
        QTest::newRow("flipped and slanted") << 30.0 << -1.0 << 1.5 << 1.0;
        QTest::newRow("half opacity") << 0.0 << 1.0 << 1.0 << 0.5;
        // At zero opacity all probes expect white, while the geometry checks still apply: an
        // invisible item must be placed correctly too.
        QTest::newRow("invisible") << 45.0 << 1.0 << 1.0 << 0.0;
    }

    void spritePixelsFollowTheItem()
    {
        QFETCH(double, angle);
        QFETCH(double, scaleX);
        QFETCH(double, scaleY);
        QFETCH(double, alpha);
        Canvas canvas;
        Object* sprite = canvas.fixture.addObject("sprite", SpriteObjectType);
        canvas.fixture.addRef(canvas.fixture.addMainlineKey(0), sprite);
        DisplayInfo pose = transform(100, 100, angle, scaleX, scaleY);
        pose.setAlpha(alpha);
        canvas.key(sprite, 0, pose, canvas.image("two.png", twoTone()));
        canvas.addInstance();
        canvas.poseAt(0);

        // Image point -> canvas, worked out here from the key alone.
        QTransform expected;
        // QTransform applies the last call first: the image point is moved so that its centre is
        // the origin, then scaled, turned and placed. In the "turned and scaled" row, (6, 10)
        // becomes (-14, 0), then (-28, 0), then (0, -28), and lands on (100, 72).
        expected.translate(100, 100).rotate(angle).scale(scaleX, scaleY).translate(-20, -10);
        ObjectGraphicsProxy* item = canvas.item(sprite);
        const QRectF drawn = item->sceneTransform().mapRect(QRectF(item->offset(), item->pixmap().size()));
        QCOMPARE(drawn, expected.mapRect(QRectF(0, 0, 40, 20)));
        // Containment rather than equality, because a bounding rectangle may carry a margin around
        // the picture.
        QVERIFY(item->sceneBoundingRect().contains(drawn));

        const QImage picture = canvas.render();
        const struct
        {
            QPointF at;
            // Two probes sit inside, one in each half; the other four lie 6 to 8 image pixels
            // beyond the left, right, top and bottom edges. A swapped axis, a wrong flip or a
            // wrong size therefore shows up in at least one of them.
            QRgb colour;
        } probes[] = {{{6, 10}, over(red, alpha)}, {{34, 10}, over(blue, alpha)}, {{-8, 10}, white},
                      {{48, 10}, white},           {{20, -6}, white},            {{20, 26}, white}};
        for (const auto& probe : probes) {
            // Rounding to a whole pixel moves the point by at most half a pixel on each axis, far
            // less than a probe's distance from the picture's edges and from the seam between the
            // halves.
            const QPoint pixel = expected.map(probe.at).toPoint();
            // The item says the same.
            QVERIFY(QLineF(item->sceneTransform().map(probe.at + item->offset()), expected.map(probe.at)).length()
                    < 1e-6);
            const QRgb got = picture.pixel(pixel);
            QVERIFY2(near(got, probe.colour),
                     qPrintable(QStringLiteral("image point %1,%2 at %3,%4: got %5, expected %6")
                                    .arg(probe.at.x())
                                    .arg(probe.at.y())
                                    .arg(pixel.x())
                                    .arg(pixel.y())
                                    .arg(rgb(got), rgb(probe.colour))));
        }
    }

    // The image at the second key cannot be shown; the item still moves there.
    void unshownImageStillMoves_data()
    {
        QTest::addColumn<bool>("hiddenByMap");
        QTest::newRow("missing file draws the placeholder") << false;
        QTest::newRow("file hidden by a character map draws nothing") << true;
    }

    void unshownImageStillMoves()
    {
        QFETCH(bool, hiddenByMap);
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        f.addRef(f.addMainlineKey(0), sprite);
        f.addRef(f.addMainlineKey(500), sprite);
        File* shown = canvas.image("two.png", twoTone());
        // The two rows reach "cannot be shown" differently: one file has no picture at all, the
        // other has a valid picture but an emptied map target.
        File* other = canvas.image("other.png", hiddenByMap ? twoTone() : QImage());
        if (hiddenByMap)
            *other->charMapTarget() = Address();
        canvas.key(sprite, 0, transform(50, 50), shown);
        canvas.key(sprite, 500, transform(150, 150), other);
        canvas.addInstance();
        canvas.poseAt(0);
        // The first picture covers x 30 to 70 around 50, so x 44 is in its red half and x 56,
        // checked later, in its blue half.
        QCOMPARE(canvas.render().pixel(44, 50), red);

        canvas.poseAt(500);
        ObjectGraphicsProxy* item = canvas.item(sprite);
        QCOMPARE(item->pos(), QPointF(150, 150));
        COMPARE_TRANSFORM(item->currentInfo, transform(150, 150));
        const QImage picture = canvas.render();
        // Nothing is left where the image was.
        QCOMPARE(picture.pixel(44, 50), white);
        // The blue half is checked as well, so that a half-finished repaint is not taken for a
        // cleared one.
        QCOMPARE(picture.pixel(56, 50), white);
        // Off the placeholder's cross, inside its frame.
        const QRgb expected = hiddenByMap ? white : magenta;
        // Were the hidden picture drawn by mistake, the first two points would be blue and red.
        // The third lies 5 pixels below a 20-pixel-high picture, so it tells only whether the
        // placeholder is there.
        for (const QPoint& at : {QPoint(150 + 15, 150), QPoint(150 - 15, 150), QPoint(150, 150 + 15)})
            QVERIFY2(near(picture.pixel(at), expected), qPrintable(rgb(picture.pixel(at))));
        // Drawing nothing must also be stable: a second render has to give the same pixels.
        if (hiddenByMap)
            QCOMPARE(picture, canvas.render());
    }

    // Large missing images stand in at their recorded sizes, all drawn from the one small
    // placeholder by the painter: no item keeps a picture of its recorded size.
    void missingImagesShareOnePlaceholder()
    {
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        MainlineKey* key = f.addMainlineKey(0);
        QVector<Object*> sprites;
        for (int i = 0; i < 40; ++i) {
            File* file = canvas.image(QStringLiteral("missing_%1.png").arg(i), QImage());
            // Every file gets a different size, so an item using another file's size fails the
            // extent check below.
            file->setSize(QSize(2000 + i, 1000 + i));
            file->refreshPixmapToFile(QString());
            sprites << f.addObject(QStringLiteral("sprite %1").arg(i), SpriteObjectType);
            f.addRef(key, sprites.last());
            // The centre moves by half of what the size grows, so all the sprites share the top
            // left corner 100, 100. For i = 10 the centre is 1105, 605 and the size 2010 x 1010:
            // 1105 - 1005 = 100 and 605 - 505 = 100.
            canvas.key(sprites.last(), 0, transform(1100 + i / 2.0, 600 + i / 2.0), file);
        }
        canvas.addInstance();
        canvas.poseAt(0);
        const qint64 shared = File::missingImagePixmap().cacheKey();
        for (int i = 0; i < sprites.size(); ++i) {
            ObjectGraphicsProxy* item = canvas.item(sprites.at(i));
            // Copies of a QPixmap share their data and cache key until one is changed, so an equal
            // key shows that the item holds the common placeholder and not a scaled copy.
            QCOMPARE(item->pixmap().cacheKey(), shared);
            // The extent comes from the recorded size even though the pixmap held is the small
            // one, centred on the origin because of the middle pivot.
            QCOMPARE(item->boundingRect(), QRectF(-(2000 + i) / 2.0, -(1000 + i) / 2.0, 2000 + i, 1000 + i));
        }
        // The first one alone: its frame on its left edge at x 100, its grey inside.
        for (int i = 1; i < sprites.size(); ++i)
            canvas.item(sprites.at(i))->setVisible(false);
        // Only the top left 100 x 100 units of the remaining sprite fall inside the render, enough
        // to show its left edge and some of its inside.
        const QImage picture = canvas.render();
        const QRgb edge = picture.pixel(101, 150);
        QVERIFY2(qRed(edge) > 150 && qGreen(edge) < 110, qPrintable(rgb(edge)));
        QVERIFY2(near(picture.pixel(190, 190), qRgb(235, 235, 235)), qPrintable(rgb(picture.pixel(190, 190))));
        QCOMPARE(picture.pixel(98, 150), white);
        // These settings are static and outlive the canvas, so they are reset here to keep the
        // forty missing files out of later tests.
        KelvaneSettings::missingImageFullPaths.clear();
        KelvaneSettings::hasMissingImages = false;
    }

    // A tint recolours a loaded image only: figures and placeholders keep their pixels.
    void tintOnlyWhereAnImageIsLoaded_data()
    {
        // The kind passes through the table as an int and is cast back to ObjectType in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("recoloured");
        QTest::newRow("sprite") << int(SpriteObjectType) << false << true;
        QTest::newRow("missing file") << int(SpriteObjectType) << true << false;
        QTest::newRow("box") << int(BoxObjectType) << false << false;
        QTest::newRow("point") << int(PointObjectType) << false << false;
        QTest::newRow("sub-entity") << int(SubEntityObjectType) << false << false;
    }

    void tintOnlyWhereAnImageIsLoaded()
    {
        QFETCH(int, kind);
        QFETCH(bool, missing);
        QFETCH(bool, recoloured);
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* object = f.addObject("object", ObjectType(kind));
        f.addRef(f.addMainlineKey(0), object);
        QImage grey = twoTone(true);
        grey.fill(Qt::transparent);
        // The unnamed painter is destroyed at the end of this statement, so painting is finished
        // before the image is turned into a pixmap.
        QPainter(&grey).fillRect(0, 0, 20, 20, QColor(128, 128, 128));
        // Only a sprite gets a file; the other kinds are posed without one and draw their own
        // figure.
        File* file = kind == SpriteObjectType ? canvas.image("grey.png", missing ? QImage() : grey) : nullptr;
        canvas.key(object, 0, transform(100, 100), file);
        canvas.addInstance();
        canvas.poseAt(0);
        const QImage before = canvas.render();
        ObjectGraphicsProxy* item = canvas.item(object);
        const QRectF placed = item->sceneBoundingRect();
        // Kept as a copy, so it still holds the untinted pixels if the item swaps its pixmap
        // later.
        const QPixmap drawn = item->pixmap();

        item->setEffectColor(QColor(Qt::green), false);
        QVERIFY(item->isOnion());
        const QImage after = canvas.render();
        QCOMPARE(item->sceneBoundingRect(), placed);
        // The item reports itself as onion in every row, even where the tint changes no pixel, so
        // that flag alone does not mean the picture was recoloured.
        if (!recoloured) {
            QCOMPARE(item->pixmap().toImage(), drawn.toImage());
            QCOMPARE(after, before);
            return;
        }
        // Green over the grey half; the clear half stays clear.
        const QRgb tinted = after.pixel(90, 100);
        QVERIFY2(qGreen(tinted) > 200 && qRed(tinted) < 60 && qBlue(tinted) < 60, qPrintable(rgb(tinted)));
        // The sprite spans x 80 to 120, so x 90 is in the grey half and x 110 in the clear half. A
        // tint that ignored alpha would fill the clear half with green.
        QCOMPARE(after.pixel(110, 100), white);
        // Back to white: the image as it was.
        item->setEffectColor(QColor(Qt::white), false);
        // This holds only if a tint starts from the loaded image each time; one laid over the
        // previous tint would leave green behind.
        QCOMPARE(canvas.render(), before);
    }

    // Each kind is hit by its own shape (item coordinates, item placed at 100, 100).
    void hitShapes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("inside");
        const int bone = BoneObjectType, box = BoxObjectType, point = PointObjectType,
                  sprite = SpriteObjectType, sub = SubEntityObjectType;
        // The rows bracket each limit from both sides. A bone is 200 long, so 199 hits and 201
        // misses, and at zoom 1 its edge lies between 4.5 and 5.5 from the axis. At zoom 4 the
        // edge falls between 1 and 1.5, but at zoom 0.5 it has not moved out past 5.5.
        QTest::newRow("bone middle") << bone << 1.0 << QPointF(100, 0) << true;
        QTest::newRow("bone edge") << bone << 1.0 << QPointF(100, 4.5) << true;
        QTest::newRow("bone beside") << bone << 1.0 << QPointF(100, 5.5) << false;
        QTest::newRow("bone behind origin") << bone << 1.0 << QPointF(-1, 0) << false;
        QTest::newRow("bone near tip") << bone << 1.0 << QPointF(199, 0) << true;
        QTest::newRow("bone past tip") << bone << 1.0 << QPointF(201, 0) << false;
        QTest::newRow("bone corner off the drawn diamond") << bone << 1.0 << QPointF(1, 4) << true;
        QTest::newRow("bone thinner zoomed in") << bone << 4.0 << QPointF(100, 1.5) << false;
        QTest::newRow("bone middle zoomed in") << bone << 4.0 << QPointF(100, 1) << true;
        QTest::newRow("bone no thicker zoomed out") << bone << 0.5 << QPointF(100, 5.5) << false;
        // The box extends 50 each way from its centre pivot, so 49 is inside and 51 outside.
        QTest::newRow("box centre") << box << 1.0 << QPointF(0, 0) << true;
        QTest::newRow("box corner") << box << 1.0 << QPointF(49, -49) << true;
        QTest::newRow("box beside") << box << 1.0 << QPointF(51, 0) << false;
        QTest::newRow("point centre") << point << 1.0 << QPointF(0, 0) << true;
        QTest::newRow("point edge") << point << 1.0 << QPointF(2, 2) << true;
        QTest::newRow("point beside") << point << 1.0 << QPointF(3, 0) << false;
        // Item x -10 is image x 10, in the red half; item x 10 is image x 30, which is
        // transparent. A clear pixel must miss even though it is within the picture's rectangle.
        QTest::newRow("sprite opaque") << sprite << 1.0 << QPointF(-10, 0) << true;
        QTest::newRow("sprite clear pixels") << sprite << 1.0 << QPointF(10, 0) << false;
        QTest::newRow("sprite beside") << sprite << 1.0 << QPointF(-25, 0) << false;
        QTest::newRow("sub-entity centre") << sub << 1.0 << QPointF(0, 0) << true;
        QTest::newRow("sub-entity corner") << sub << 1.0 << QPointF(45, 20) << true;
        QTest::newRow("sub-entity beside") << sub << 1.0 << QPointF(0, 30) << false;
    }

    void hitShapes()
    {
        QFETCH(int, kind);
        QFETCH(double, zoom);
        QFETCH(QPointF, at);
        QFETCH(bool, inside);
        Canvas canvas;
        // Set before the instance exists, so the items are built and posed at this zoom.
        canvas.scene.setZoom(zoom);
        ModelFixture& f = canvas.fixture;
        Object* object = f.addObject("object", ObjectType(kind));
        f.addRef(f.addMainlineKey(0), object);
        File* file = kind == SpriteObjectType ? canvas.image("half.png", twoTone(true)) : nullptr;
        canvas.key(object, 0, transform(100, 100), file);
        canvas.addInstance();
        canvas.poseAt(0);
        ObjectGraphicsProxy* item = canvas.item(object);
        QCOMPARE(item->pos(), QPointF(100, 100));

        // contains() and shape() are separate virtual functions and a pixmap item can answer them
        // differently, so both are held to the same table.
        QCOMPARE(item->contains(at), inside);
        QCOMPARE(item->shape().contains(at), inside);
        // The scene's own hit test agrees.
        QCOMPARE(canvas.scene.items(item->mapToScene(at)).contains(item), inside);
    }

    // The extent follows the object's kind when the kind changes between poses: a sprite's
    // is its picture's, a box's its default size, with no pose in between.
    void extentFollowsAChangedKind()
    {
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* object = f.addObject("object", SpriteObjectType);
        // The default size deliberately differs from the picture's 40 x 20, so each extent shows
        // which source it came from.
        object->defaultState().displayInfo().setWidth(30);
        object->defaultState().displayInfo().setHeight(60);
        object->setDefaultStateSet(true);
        f.addRef(f.addMainlineKey(0), object);
        canvas.key(object, 0, transform(100, 100), canvas.image("tone.png", twoTone()));
        canvas.addInstance();
        canvas.poseAt(0);
        ObjectGraphicsProxy* item = canvas.item(object);
        // The picture's 40 x 20 pixels, with the half-pixel margin Qt gives a smoothed pixmap.
        const QRectF picture = item->boundingRect();
        QCOMPARE(picture, QRectF(-20, -10, 40, 20).adjusted(-0.5, -0.5, 0.5, 0.5));

        // No pose follows the change, so an extent remembered from the last pose would still be
        // the sprite's. The box's 30 x 60 centred on the pivot gives -15, -30.
        object->setObjectType(BoxObjectType);
        QCOMPARE(item->boundingRect(), QRectF(-15, -30, 30, 60));
        object->setObjectType(SpriteObjectType);
        QCOMPARE(item->boundingRect(), picture);
    }

    // The item's canvas is kept as it changes scene, alone, with its parent and by its parent.
    void canvasFollowsTheItemsScene()
    {
        KelvaneCanvasScene canvas;
        QGraphicsScene plain;
        // Compares the item's own record of its canvas with the answer worked out from scene(). A
        // null is expected both for an item in no scene and for one in a plain scene, where the
        // cast fails.
        auto agrees = [](ObjectGraphicsProxy* item, KelvaneCanvasScene* expected) {
            return item->canvasScene() == expected
                && item->canvasScene() == qobject_cast<KelvaneCanvasScene*>(item->scene());
        };
        auto* item = new ObjectGraphicsProxy;
        QVERIFY(agrees(item, nullptr));
        canvas.addItem(item);
        QVERIFY(agrees(item, &canvas));
        // Adding an item to a second scene takes it out of the first, so there is no separate
        // removal for the item to notice.
        plain.addItem(item);
        QVERIFY(agrees(item, nullptr));
        canvas.addItem(item);
        // The child is never added itself: it enters the scene through its parent in the
        // constructor, a path of its own for keeping the record right.
        auto* child = new ObjectGraphicsProxy(item);
        QVERIFY(agrees(child, &canvas));
        // Removing an item takes its children along and hands ownership back to the caller.
        canvas.removeItem(item);
        QVERIFY(agrees(item, nullptr));
        QVERIFY(agrees(child, nullptr));
        auto* parent = new ObjectGraphicsProxy;
        canvas.addItem(parent);
        // The child is in no scene at this point and enters the canvas only by gaining a parent
        // that is there.
        child->setParentItem(parent);
        QVERIFY(agrees(child, &canvas));
        // Losing its parent makes the child a top-level item of the same scene, so moving the
        // parent afterwards leaves it behind.
        child->setParentItem(nullptr);
        QVERIFY(agrees(child, &canvas));
        plain.addItem(parent);
        QVERIFY(agrees(parent, nullptr));
        // This item belongs to no scene any more, so nothing else would delete it; parent and
        // child are deleted by the scenes holding them.
        delete item;
        // Deleted with the canvas, the items still in it leave its pointers first.
        canvas.hoveredProxy = child;
    }

    // A bone that lost its timeline resets the scene later, never inside the paint.
    void linesToChildrenDeferTheReset()
    {
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* upper = f.addObject("upper", BoneObjectType);
        Object* lower = f.addObject("lower", BoneObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, upper);
        f.addRef(key, lower, upper);
        f.addKey(upper, 0, transform(20, 100));
        // The lower bone is placed relative to the upper one, which gives the upper bone a child
        // to draw a line to.
        f.addKey(lower, 0, transform(150, 0));
        canvas.addInstance();
        canvas.poseAt(0);
        ObjectGraphicsProxy* item = canvas.item(upper);

        QImage blank(200, 200, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QImage lines = blank;
        {
            // The scope ends the painter before the image is compared.
            QPainter painter(&lines);
            item->drawLinesToChildren(&painter, Qt::blue, 1.0);
        }
        // Shows that lines are drawn while the timeline exists; without this, the blank results
        // below would prove nothing.
        QVERIFY(lines != blank);

        f.animation->deleteTimeline(f.animation->timelineFromObjectId(upper->id())->row());
        QVERIFY(!item->timeline());
        // The second pass calls again while the reset is still pending, which must neither draw
        // nor run it early.
        for (int pass = 0; pass < 2; ++pass) {
            QImage again = blank;
            QPainter painter(&again);
            item->drawLinesToChildren(&painter, Qt::blue, 1.0);
            painter.end();
            QCOMPARE(again, blank);
            // Still the instance's item: nothing was re-posed.
            QCOMPARE(canvas.instance->proxyFromObjectId(upper->id()), item);
        }
        // The postponed reset runs here. The item pointer taken earlier must not be used after
        // this, as the instance drops that item.
        QCoreApplication::processEvents();
        QVERIFY(!canvas.instance->proxyFromObjectId(upper->id()));
        QVERIFY(canvas.item(lower));
    }

    // Items deleted with their onion skin or sub-entity instance leave no pointer behind.
    void deletedItemsLeaveNoPointers_data()
    {
        QTest::addColumn<bool>("onion");
        QTest::newRow("onion skin") << true;
        QTest::newRow("sub-entity instance") << false;
    }

    void deletedItemsLeaveNoPointers()
    {
        QFETCH(bool, onion);
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        Object* sub = f.addObject("sub", SubEntityObjectType);
        Animation* inner = new Animation("inner", false);
        inner->setLength(1000);
        f.entity->appendAnimation(inner);
        File* file = canvas.image("two.png", twoTone());
        // Two keys, so that posing at 200 leaves an earlier key at 0 for an onion skin to show.
        for (int t : {0, 200}) {
            MainlineKey* key = f.addMainlineKey(t);
            f.addRef(key, bone);
            f.addRef(key, sprite, bone);
            f.addKey(bone, t, transform(20, 20));
            canvas.key(sprite, t, transform(40, 40), file);
            // The sub-entity is left out of the onion row, so each row has only the kind of owner
            // it is about to delete.
            if (!onion) {
                f.addRef(key, sub);
                f.addKey(sub, t, transform(100, 100))->entityInfo().animationAddress() = inner->address();
            }
        }
        // The inner animation shows the same bone and sprite.
        MainlineKey* innerKey = new MainlineKey;
        inner->appendMainlineKey(innerKey, 0, true, true, false);
        for (Object* object : {bone, sprite}) {
            Timeline* line = inner->appendObjectAsTimeline(object);
            ObjectRef* ref = innerKey->appendRef(line, -1);
            if (object == sprite)
                ref->setParentId(bone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
            TimelineKey* key = new TimelineKey(transform(5, 5), 0);
            key->fileInfo().setFile(file);
            line->appendTimelineKey(key, true, true);
        }
        EntityInstance* instance = canvas.addInstance();
        instance->onionBefore = onion ? 300 : 0;
        canvas.poseAt(200, true);
        // Work posted by the pose is delivered before any item pointers are taken from the owner.
        QCoreApplication::processEvents();
        // The casts to the common base give both branches of the conditional one type.
        EntityInstance* owner = onion ? static_cast<EntityInstance*>(instance->onionSkin(0))
                                      : static_cast<EntityInstance*>(instance->subEntity(0));
        QVERIFY(owner);
        // The owner has its own items for the same two objects, distinct from those canvas.item()
        // returns for the main instance.
        ObjectGraphicsProxy* doomedBone = owner->timelineProxy(bone);
        ObjectGraphicsProxy* doomedSprite = owner->timelineProxy(sprite);
        QVERIFY(doomedBone && doomedSprite);

        KelvaneCanvasScene& scene = canvas.scene;
        scene.hoveredProxy = doomedBone;
        scene.boneParentingProxy = doomedBone;
        scene.popupProxy = doomedSprite;
        scene.subEntityFormTarget = doomedSprite;
        scene.boneHandleProxy = doomedBone;
        // The chain and the transform box each mix one surviving item with a doomed one, so the
        // checks can tell removing an entry from emptying the whole list.
        scene.ikChain = {canvas.item(bone), doomedBone};
        scene.transformBox()->addChild(canvas.item(sprite));
        scene.transformBox()->addChild(doomedSprite);
        scene.transformBox()->setPrimaryChild(doomedSprite);
        // A link from one item to another, which has to be cleared on the survivor when its target
        // is deleted.
        canvas.item(sprite)->forwardProxy = doomedSprite;

        if (onion)
            instance->deleteOnion(0);
        else
            instance->deleteSubEnt(0);

        QVERIFY(!scene.hoveredProxy);
        QVERIFY(!scene.boneParentingProxy);
        QVERIFY(!scene.popupProxy);
        QVERIFY(!scene.subEntityFormTarget);
        QVERIFY(!scene.boneHandleProxy);
        QCOMPARE(scene.ikChain, QVector<ObjectGraphicsProxy*>{canvas.item(bone)});
        QCOMPARE(scene.transformBox()->childCount(), 1);
        QVERIFY(scene.transformBox()->hasChild(canvas.item(sprite)));
        // The remaining sprite takes over as the box's primary object.
        QCOMPARE(scene.transformBox()->primaryChild(), canvas.item(sprite));
        QVERIFY(!canvas.item(sprite)->forwardProxy);

        // What the foreground pass and a repaint would reach.
        QImage picture = canvas.render();
        QPainter painter(&picture);
        // The checks above have already shown these three to be null, so the test for null skips
        // them, while the chain below still draws through the surviving bone.
        for (ObjectGraphicsProxy* item : {scene.hoveredProxy, scene.boneParentingProxy, scene.boneHandleProxy})
            if (item)
                item->drawLineToParent(&painter, Qt::blue, 1.0);
        for (ObjectGraphicsProxy* item : scene.ikChain)
            item->drawLinesToChildren(&painter, Qt::blue, 1.0);
        // Posing again walks the remaining items once more, after the deletion.
        canvas.poseAt(0);
    }
};

// The generated main creates the application object before any test runs, which QPixmap needs.
QTEST_MAIN(TestObjectGraphicsProxy)
#include "tst_objectgraphicsproxy.moc"
