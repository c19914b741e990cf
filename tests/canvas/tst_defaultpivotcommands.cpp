/*
 * Runs the default pivot commands on sprites of a small in-memory document and checks that the
 * picture stays where it was while its pivot changes. Sprites builds document, picture and keys. A
 * test then shows a time, which makes the canvas items, and passes an item with its currentInfo to
 * a command. Results are read from the timeline keys, the file's default pivot and the undo stack,
 * not from the items. The picture's corner, computed from a pose, is the measure of "in place".
 */
#include <QtTest>

#include "canvas/defaultpivotcommands.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"

// Lets a DisplayInfo be a column of a test data table and be fetched from it. It has to stand at
// global scope, ahead of the first addColumn and QFETCH of the type.
Q_DECLARE_METATYPE(DisplayInfo)

namespace {

// One 100 x 50 image "a.png" with default pivot (0.5, 0.5).
struct Sprites : DocumentCanvas
{
    // The picture's size matters as much as its pivot: pivots are fractions of it, and corner()
    // repeats the 100 and 50 as constants, so both places must change together.
    Sprites()
    {
        auto* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        QPixmap picture(100, 50);
        picture.fill(Qt::blue);
        file->setPixmap(picture);
        file->setPivotPoint(0.5, 0.5);
        key = fixture.addMainlineKey(0);
    }
    // A second call with the same name adds a key to the existing object. The object is referenced
    // once, from the mainline key at 0, whatever time the new key has.
    TimelineKey* addSprite(const QString& name, const DisplayInfo& info, int time = 0)
    {
        Object* object = fixture.entity->objectFromName(name);
        if (!object) {
            object = fixture.addObject(name, SpriteObjectType);
            fixture.addRef(key, object);
        }
        TimelineKey* added = fixture.addKey(object, time, info);
        added->fileInfo().setFile(file);
        return added;
    }
    ObjectGraphicsProxy* item(const QString& name) { return instance->timelineProxy(name); }
    // The image's corner on the canvas (root sprites).
    static QPointF corner(const DisplayInfo& own)
    {
        // The pivot is the pose's origin, so the corner lies minus pivot times size away from it.
        // With pivot (0.5, 0.5) that is (-50, -25) before scale, turn and position are applied;
        // with pivot (0, 0) the corner is the position itself.
        return own.unmapPointFromSelf(-own.pivotX(false) * 100, -own.pivotY(false) * 50);
    }

    File* file = nullptr;
    MainlineKey* key = nullptr;
};

DisplayInfo posed(double x, double y, double angle, double scale, double pivotX, double pivotY)
{
    DisplayInfo info = transform(x, y, angle, scale, scale);
    info.setPivot(pivotX, pivotY, false);
    return info;
}

// The tolerance is absolute and taken per axis, since turning by sine and cosine leaves rounding
// errors. A coordinate that is not a number makes the answer false.
bool near(const QPointF& a, const QPointF& b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6;
}

}

// Each slot builds its own Sprites, so no key, file or undo step carries over from one test or
// data row to the next.
class TestDefaultPivotCommands : public QObject
{
    Q_OBJECT

private slots:
    // The key takes the default pivot and moves so that the image stays in place.
    void useDefaultPivot_data()
    {
        QTest::addColumn<DisplayInfo>("own");
        QTest::addColumn<QPointF>("position");
        // The pivot moves from the corner to the middle, (50, 25) in the picture. Scaled by 2 that
        // is (100, 50), and turned by 90 degrees it is (-50, 100), the new position from an origin
        // at (0, 0).
        QTest::newRow("turned and scaled") << posed(0, 0, 90, 2, 0, 0) << QPointF(-50, 100);
        // Nothing has to move here, yet the test still expects one undo step.
        QTest::newRow("already the default") << posed(30, 40, 45, 1, 0.5, 0.5) << QPointF(30, 40);
    }
    void useDefaultPivot()
    {
        QFETCH(DisplayInfo, own);
        QFETCH(QPointF, position);
        Sprites s;
        TimelineKey* key = s.addSprite("a", own);
        s.show(0);
        // Taken as a value before the command runs, because the command changes this very key.
        const QPointF before = Sprites::corner(key->displayInfo());
        ObjectGraphicsProxy* item = s.item("a");
        DefaultPivotCommands::useDefaultPivot(item, item->currentInfo);
        const DisplayInfo& after = key->displayInfo();
        QVERIFY(near(QPointF(after.pivotX(false), after.pivotY(false)), QPointF(0.5, 0.5)));
        QVERIFY2(near(QPointF(after.x(), after.y()), position),
                 qPrintable(QString("%1, %2").arg(after.x()).arg(after.y())));
        QVERIFY(near(Sprites::corner(after), before));
        QCOMPARE(s.undoTexts(), QStringList{"Set Sprite to Default Pivot Point"});
        s.stack.undo();
        QVERIFY(near(QPointF(key->displayInfo().x(), key->displayInfo().y()), QPointF(own.x(), own.y())));
    }

    // Between two keys a key is made at the current time.
    void useDefaultPivotBetweenKeys()
    {
        Sprites s;
        s.addSprite("a", posed(0, 0, 0, 1, 0, 0), 0);
        // The second mainline key gives time 100 a span to lie in, so the sprite is interpolated
        // instead of held at the first key.
        s.fixture.addMainlineKey(200);
        s.addSprite("a", posed(100, 0, 0, 1, 0, 0), 200);
        s.show(100);
        ObjectGraphicsProxy* item = s.item("a");
        DefaultPivotCommands::useDefaultPivot(item, item->currentInfo);
        Timeline* timeline = s.fixture.timelineOf(s.fixture.entity->objectFromName("a"));
        QCOMPARE(timeline->keyCount(), 3);
        TimelineKey* made = timeline->actualKeyFromTime(100, true, true);
        QVERIFY(made);
        // Halfway between the keys the sprite is at (50, 0) with its pivot on the corner. Moving
        // the pivot to the middle adds (50, 25), which makes (100, 25).
        QVERIFY(near(QPointF(made->displayInfo().x(), made->displayInfo().y()), QPointF(100, 25)));
    }

    // The sprite's pivot becomes the file's default; sprites that follow the
    // default keep their place; one undo step takes it all back.
    void overwriteDefaultPivot()
    {
        Sprites s;
        TimelineKey* own = s.addSprite("a", posed(10, 20, 30, 1, 0.2, 0.9));
        DisplayInfo following = posed(200, 100, 0, 1, 0, 0);
        // This is what makes "b" follow the file's default; "a" keeps a pivot of its own.
        following.setPivotFile(s.file);
        TimelineKey* other = s.addSprite("b", following);
        s.show(0);
        const QPointF ownCorner = Sprites::corner(own->displayInfo());
        const QPointF otherCorner = Sprites::corner(other->displayInfo());
        const QByteArray before = s.saved();
        ObjectGraphicsProxy* item = s.item("a");
        DefaultPivotCommands::overwriteDefaultPivot(item, item->currentInfo);

        // The change may end later than the call, so the event loop runs until its undo step
        // appears. The checks below depend on that wait.
        QTRY_COMPARE(s.undoTexts(), QStringList{"changed default pivot point for file: a.png"});
        QVERIFY(near(QPointF(s.file->defaultPivotX(), s.file->defaultPivotY()), QPointF(0.2, 0.9)));
        // "a" already has the pivot that becomes the default, while "b" takes a new pivot and
        // needs a new position to keep its corner.
        QVERIFY(near(Sprites::corner(own->displayInfo()), ownCorner));
        QVERIFY(near(Sprites::corner(other->displayInfo()), otherCorner));
        QVERIFY(near(QPointF(other->displayInfo().pivotX(false), other->displayInfo().pivotY(false)),
                     QPointF(0.2, 0.9)));
        s.stack.undo();
        // Comparing the whole saved document covers the file's pivot and both keys at once.
        QCOMPARE(s.saved(), before);
    }

    // A bone has no picture to take a pivot from, and a null item has nothing at all: the commands
    // must come back without pushing an undo step.
    void refusals()
    {
        Sprites s;
        Object* bone = s.fixture.addObject("bone", BoneObjectType);
        s.fixture.addRef(s.key, bone);
        s.fixture.addKey(bone, 0);
        s.show(0);
        ObjectGraphicsProxy* item = s.item("bone");
        QVERIFY(!DefaultPivotCommands::applies(item));
        DefaultPivotCommands::useDefaultPivot(item, item->currentInfo);
        DefaultPivotCommands::overwriteDefaultPivot(item, item->currentInfo);
        DefaultPivotCommands::useDefaultPivot(nullptr, DisplayInfo());
        QCOMPARE(s.stack.count(), 0);
    }
};

// The picture is a QPixmap, which needs a running GUI application; the macro makes it before the
// first test.
QTEST_MAIN(TestDefaultPivotCommands)
#include "tst_defaultpivotcommands.moc"
