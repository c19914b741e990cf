/*
 * Checks DisplayInfo, a 2D transform with position, angle, scales, pivot, alpha, tint and size,
 * and how it is drawn to and read back from canvas items. The tests are data-driven: a _data slot
 * fills a table of inputs and expected results, and the slot of the same name runs once per row.
 * Several tables carry edits as function objects, which the test applies to a fresh transform.
 * Most results go through differences(), which names the fields that are off. Tests on pivot links
 * share one small document, built before and deleted after every row, so a row may change or even
 * delete its file.
 */
#include <QtTest>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <limits>

#include "canvas/canvasitems.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/anglemath.h"
#include "model/displayinfo.h"

using InfoEdit = std::function<void(DisplayInfo&, File*)>;

// Table columns and QFETCH carry values through QVariant, which has to know both types. The
// declarations must stand outside the unnamed namespace and ahead of the first addColumn that uses
// them.
Q_DECLARE_METATYPE(DisplayInfo)
Q_DECLARE_METATYPE(InfoEdit)

namespace {

// Fed into setters, scales and angles to see that non-finite input is replaced and not passed on.
// NaN compares unequal even to itself, so expected values are written as the replacement, such as
// 0.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Alpha comes before the pivot here, while the constructor takes it after the pivot, so the last
// arguments can't be copied from one call to the other. Tint is white and the size 200 x 200.
DisplayInfo info(double x, double y, double angle, double scaleX = 1.0, double scaleY = 1.0, double alpha = 1.0,
                 double pivotX = 0.0, double pivotY = 0.0)
{
    return DisplayInfo(x, y, angle, scaleX, scaleY, pivotX, pivotY, alpha, Qt::white, 200.0, 200.0);
}

// The usual default values; not an identity because of its pivot (0, 0).
DisplayInfo usualDefault()
{
    return info(0.0, 0.0, 0.0);
}

// Differs from usualDefault() only in pivot y, which is 1 here. That one value decides whether a
// parent is treated as an identity.
DisplayInfo identity()
{
    return info(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1.0);
}

// False when either side is NaN, and also for two equal infinities, since their difference is NaN.
// A non-finite field therefore shows up as a difference even if both sides hold it. A tolerance of
// 0 asks for equal values.
bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// Lists the fields that differ; the file link is compared exactly.
QString differences(const DisplayInfo& actual, const DisplayInfo& expected, double tolerance = 1e-9)
{
    QStringList result;
    auto check = [&](const char* name, double a, double e) {
        if (!near(a, e, tolerance))
            result << QStringLiteral("%1 %2 (expected %3)").arg(name).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17);
    };
    check("x", actual.x(), expected.x());
    check("y", actual.y(), expected.y());
    check("angle", actual.angle(), expected.angle());
    check("scaleX", actual.scaleX(), expected.scaleX());
    check("scaleY", actual.scaleY(), expected.scaleY());
    check("width", actual.width(), expected.width());
    check("height", actual.height(), expected.height());
    check("alpha", actual.alpha(), expected.alpha());
    // The stored pivot is compared, not the one in effect through a file link, so a stored copy
    // that lags behind its file is still seen.
    check("pivotX", actual.pivXConst(), expected.pivXConst());
    check("pivotY", actual.pivYConst(), expected.pivYConst());
    if (actual.tint() != expected.tint())
        result << QStringLiteral("tint %1 (expected %2)").arg(actual.tint().name(), expected.tint().name());
    if (actual.defaultPivotFlag() != expected.defaultPivotFlag())
        result << QStringLiteral("default-pivot flag");
    // Both pointers are dereferenced: two transforms hold their own link objects, and what counts
    // is whether these refer to the same file.
    if (*actual.pivotLink() != *expected.pivotLink())
        result << QStringLiteral("file link");
    // With no differing field the list is empty and so is the text, which is what the callers
    // expect. Otherwise a failing QCOMPARE prints the field names and values.
    return result.join(QStringLiteral(", "));
}

// Leaves out pivot and size, which a change of parent does not compute.
bool allFinite(const DisplayInfo& i)
{
    return std::isfinite(i.x()) && std::isfinite(i.y()) && std::isfinite(i.angle()) && std::isfinite(i.scaleX())
           && std::isfinite(i.scaleY()) && std::isfinite(i.alpha());
}

// Canvas position of the image's top-left corner, drawn with the given pivot.
QPointF imageCorner(const DisplayInfo& local, const DisplayInfo& parent, double pivotX, double pivotY,
                    double width, double height)
{
    // Composing with the parent first gives the transform on the canvas. The corner lies at minus
    // the pivot's share of the size from the origin: pivot (0.5, 0.25) on a 100 x 50 image puts it
    // at (-50, -12.5) before scaling and turning.
    return local.unmapFromParentInfo(parent).unmapPointFromSelf(-pivotX * width, -pivotY * height);
}

}

// QtTest calls the private slots by name: init() and cleanup() run around each data row, and a
// slot ending in _data supplies the rows of its namesake. Renaming one of such a pair separates
// the test from its table.
class TestDisplayInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void copyFlag_data();
    void copyFlag();
    void equality_data();
    void equality();

    void wrapAngle_data();
    void wrapAngle();
    void interpolateAngle_data();
    void interpolateAngle();
    void interpolateValues_data();
    void interpolateValues();
    void interpolatePivotAndFlag_data();
    void interpolatePivotAndFlag();

    void composition_data();
    void composition();
    void decompositionUnderDegenerateParent_data();
    void decompositionUnderDegenerateParent();
    void normalizeAngleAndScale_data();
    void normalizeAngleAndScale();
    void isIdentityInfo_data();
    void isIdentityInfo();

    void pivotSetters_data();
    void pivotSetters();
    void danglingLink();
    void changePivotWithLockedPosition_data();
    void changePivotWithLockedPosition();

    void applyToSpriteGraphicsProxy_data();
    void applyToSpriteGraphicsProxy();
    void setToGraphicsItem_data();
    void setToGraphicsItem();

private:
    // The document made by init() and deleted by cleanup().
    KelxData* doc = nullptr;
    // Points into doc and is not deleted by cleanup(). danglingLink() deletes it on purpose and
    // clears the pointer.
    File* file = nullptr;
};

void TestDisplayInfo::init()
{
    doc = new KelxData();
    Folder* folder = new Folder(QStringLiteral("img"));
    doc->appendFolder(folder);
    file = new File(QStringLiteral("a.png"));
    folder->appendFile(file);
    // The two values differ so that a mix-up of x and y shows. Expected pivots in the later
    // tables, such as (0.5, 0.25), rest on them.
    file->setDefaultPivotX(0.5);
    file->setDefaultPivotY(0.25);
}

void TestDisplayInfo::cleanup()
{
    // Runs after failed rows too. Clearing both pointers keeps a stale address from reaching the
    // next row, for which init() builds a new document.
    delete doc;
    doc = nullptr;
    file = nullptr;
}

void TestDisplayInfo::construction()
{
    const DisplayInfo defaults;
    QCOMPARE(differences(defaults, usualDefault()), QString());
    QCOMPARE(defaults.defaultPivotFlag(), false);
    QVERIFY(!defaults.file(false));
    QVERIFY(!defaults.graphicsItem());

    // Each argument has a value of its own, so two swapped fields would be caught. The alpha of 8
    // also shows that the constructor keeps values above 1.
    const DisplayInfo full(1, 2, 3, 4, 5, 6, 7, 8, QColor(9, 10, 11), 12, 13);
    QCOMPARE(full.pos(), QPointF(1, 2));
    QCOMPARE(full.angle(), 3.0);
    QCOMPARE(full.scaleX(), 4.0);
    QCOMPARE(full.scaleY(), 5.0);
    QCOMPARE(full.pivXConst(), 6.0);
    QCOMPARE(full.pivYConst(), 7.0);
    // Without a linked file the argument makes no difference: both forms give the stored pivot.
    QCOMPARE(full.pivotX(false), 6.0);
    QCOMPARE(full.pivotY(true), 7.0);
    QCOMPARE(full.alpha(), 8.0);
    QCOMPARE(full.tint(), QColor(9, 10, 11));
    QCOMPARE(full.width(), 12.0);
    QCOMPARE(full.height(), 13.0);

    // The canvas item is never copied; assignment keeps the target's.
    ObjectGraphicsProxy first;
    // Both items are declared before the transforms connected to them, so they are destroyed after
    // them.
    ObjectGraphicsProxy second;
    DisplayInfo shown(full);
    shown.connectToScene(&first);
    const DisplayInfo copy(shown);
    QVERIFY(!copy.graphicsItem());
    DisplayInfo target;
    // Connected before the assignment, otherwise there would be no item of its own for the target
    // to keep.
    target.connectToScene(&second);
    target = shown;
    QCOMPARE(target.graphicsItem(), &second);
    QCOMPARE(differences(target, full), QString());
}

// A copy has the flag set if the source has it or has a file link: expected is linked || flag.
void TestDisplayInfo::copyFlag_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("expected");

    QTest::newRow("no link, flag clear") << false << false << false;
    QTest::newRow("no link, flag set") << false << true << true;
    QTest::newRow("document link, flag clear") << true << false << true;
    QTest::newRow("document link, flag set") << true << true << true;
}

void TestDisplayInfo::copyFlag()
{
    QFETCH(bool, linked);
    QFETCH(bool, flag);
    QFETCH(bool, expected);

    DisplayInfo source = info(1, 2, 3);
    if (linked)
        source.setPivotFile(file);
    // Set after linking, so the row's value is what the source holds when it is copied.
    source.setDefaultPivotFlag(flag);

    const DisplayInfo copy(source);
    DisplayInfo assigned;
    assigned = source;
    // Its position and pivot differ from the source's, so the checks can tell the pivot that is
    // taken over from the position that must stay.
    DisplayInfo pivotTaker = info(5, 6, 7, 1, 1, 1, 0.9, 0.9);
    pivotTaker.setPivotToOther(source);

    // Holds pointers because a list of values would copy the transforms again, and copying a
    // linked one sets the very flag under test.
    const QVector<const DisplayInfo*> results{&copy, &assigned, &pivotTaker};
    for (const DisplayInfo* result : results) {
        QCOMPARE(result->defaultPivotFlag(), expected);
        QCOMPARE(result->file(false), linked ? file : nullptr);
        QCOMPARE(result->pivXConst(), source.pivXConst());
        QCOMPARE(result->pivYConst(), source.pivYConst());
    }
    QCOMPARE(pivotTaker.pos(), QPointF(5, 6));
}

void TestDisplayInfo::equality_data()
{
    QTest::addColumn<InfoEdit>("edit");
    QTest::addColumn<bool>("equal");

    QTest::newRow("unchanged") << InfoEdit([](DisplayInfo&, File*) {}) << true;
    QTest::newRow("canvas item is ignored") << InfoEdit([](DisplayInfo& i, File*) {
        // Static because the edit returns before the comparison is made; a local item would be
        // gone while the transform still pointed at it.
        static ObjectGraphicsProxy item;
        i.connectToScene(&item);
    }) << true;
    QTest::newRow("x") << InfoEdit([](DisplayInfo& i, File*) { i.setX(1); }) << false;
    QTest::newRow("y") << InfoEdit([](DisplayInfo& i, File*) { i.setY(1); }) << false;
    QTest::newRow("angle") << InfoEdit([](DisplayInfo& i, File*) { i.setAngle(1); }) << false;
    QTest::newRow("scale x") << InfoEdit([](DisplayInfo& i, File*) { i.setScaleX(2); }) << false;
    QTest::newRow("scale y") << InfoEdit([](DisplayInfo& i, File*) { i.setScaleY(2); }) << false;
    QTest::newRow("width") << InfoEdit([](DisplayInfo& i, File*) { i.setWidth(1); }) << false;
    QTest::newRow("height") << InfoEdit([](DisplayInfo& i, File*) { i.setHeight(1); }) << false;
    QTest::newRow("alpha") << InfoEdit([](DisplayInfo& i, File*) { i.setAlpha(0.5); }) << false;
    QTest::newRow("tint") << InfoEdit([](DisplayInfo& i, File*) { i.setTint(Qt::red); }) << false;
    QTest::newRow("pivot x") << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(0.5, false); }) << false;
    QTest::newRow("pivot y") << InfoEdit([](DisplayInfo& i, File*) { i.setPivotY(0.5, false); }) << false;
    QTest::newRow("flag") << InfoEdit([](DisplayInfo& i, File*) { i.setDefaultPivotFlag(true); }) << false;
    // Same pivot values and flag, only the link differs.
    QTest::newRow("file link") << InfoEdit([](DisplayInfo& i, File* f) {
        // The file gets usualDefault()'s pivot before the link is made, since setPivotFile takes
        // the file's pivot into the stored one. In the other order the stored pivot would be (0.5,
        // 0.25) and differ as well.
        f->setDefaultPivotX(0.0);
        f->setDefaultPivotY(0.0);
        i.setPivotFile(f);
    }) << false;
}

void TestDisplayInfo::equality()
{
    QFETCH(InfoEdit, edit);
    QFETCH(bool, equal);

    const DisplayInfo original = usualDefault();
    // Built anew and not copied from original, so copying plays no part in the result. The checks
    // below ask both directions, as a field left out on one side could hide in a single one.
    DisplayInfo edited = usualDefault();
    edit(edited, file);

    QCOMPARE(original == original, true);
    QCOMPARE(edited == original, equal);
    QCOMPARE(original == edited, equal);
    QCOMPARE(edited != original, !equal);
}

// Angles from 0 to 360 stay as they are, both ends included. Others are reduced by the remainder:
// -730 leaves -10, and adding 360 gives 350. Whole turns above 360 end at 360, negative ones at 0.
void TestDisplayInfo::wrapAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");

    QTest::newRow("0 stays") << 0.0 << 0.0;
    QTest::newRow("360 stays") << 360.0 << 360.0;
    QTest::newRow("inside") << 123.25 << 123.25;
    QTest::newRow("720") << 720.0 << 360.0;
    QTest::newRow("370") << 370.0 << 10.0;
    QTest::newRow("-360") << -360.0 << 0.0;
    QTest::newRow("-10") << -10.0 << 350.0;
    QTest::newRow("-730") << -730.0 << 350.0;
    QTest::newRow("-1080") << -1080.0 << 0.0;
    // std::fmod is exact even at this size, so the result can be compared without a tolerance.
    QTest::newRow("huge") << 1e20 << std::fmod(1e20, 360.0);
    QTest::newRow("huge negative") << -1e20 << std::fmod(-1e20, 360.0) + 360.0;
    QTest::newRow("huge multiple of 360") << 1e300 << 360.0;
    // An angle that is not finite counts as 0.
    QTest::newRow("NaN") << NaN << 0.0;
    QTest::newRow("infinity") << Inf << 0.0;
    QTest::newRow("minus infinity") << -Inf << 0.0;
}

void TestDisplayInfo::wrapAngle()
{
    QFETCH(double, angle);
    QFETCH(double, expected);

    const double result = wrapAngle360(angle);
    // The sign bit is checked because -0.0 == 0.0 holds: fmod(-360, 360) is -0.0, and that sign
    // must not get out. A NaN result fails the comparison by itself.
    QVERIFY2(result == expected && !std::signbit(result),
             qPrintable(QStringLiteral("%1 wrapped to %2").arg(angle).arg(result, 0, 'g', 17)));
}

// The angle takes the shorter way round and ends within 0 to 360. From 10 to 350 the difference of
// 340 becomes -20, and a quarter of it leads to 5.
void TestDisplayInfo::interpolateAngle_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");

    QTest::newRow("10 to 350 through 0") << 10.0 << 350.0 << 0.25 << 5.0;
    QTest::newRow("350 to 10 through 0") << 350.0 << 10.0 << 0.5 << 0.0;
    // At exactly half a turn both ways are equally long, and the sign of the plain difference
    // decides. 0 to 180 goes up through 90, while 180 to 0 goes down: 180 - 45 = 135.
    QTest::newRow("+180 turns up") << 0.0 << 180.0 << 0.5 << 90.0;
    QTest::newRow("-180 turns down") << 180.0 << 0.0 << 0.25 << 135.0;
    // Goes down to -90, which is 270. Wrapping the end to 180 first would lose the sign and give
    // 90.
    QTest::newRow("0 to -180") << 0.0 << -180.0 << 0.5 << 270.0;
    QTest::newRow("720 to 10 at 0") << 720.0 << 10.0 << 0.0 << 0.0;
    QTest::newRow("360 to 360 stays 360") << 360.0 << 360.0 << 0.0 << 360.0;
    // The ends are 1080 apart, three full turns, so nothing moves.
    QTest::newRow("several turns apart") << 30.0 << 1110.0 << 1.0 << 30.0;
    QTest::newRow("extrapolated") << 0.0 << 90.0 << 5.0 << 90.0;
    QTest::newRow("NaN end counts as 0") << NaN << 90.0 << 0.5 << 45.0;
    // The end becomes 0, the difference -270 turns into +90, and half of it gives 315.
    QTest::newRow("infinite end counts as 0") << 270.0 << -Inf << 0.5 << 315.0;
    QTest::newRow("huge ends") << 1e20 << 1e20 << 0.5 << std::fmod(1e20, 360.0);
    // From here on, ends so large that rounding, or overflow of their difference, leaves no
    // meaningful exact angle to expect.
    QTest::newRow("huge ends an ulp apart") << 1e20 << std::nextafter(1e20, 1e300) << 0.5 << -1.0;
    QTest::newRow("huge opposite ends") << -1e300 << 1e300 << 0.3 << -1.0;
    QTest::newRow("largest doubles") << -std::numeric_limits<double>::max() << std::numeric_limits<double>::max()
                                     << 0.5 << -1.0;
    // A factor that is not finite gives 0, not the first angle.
    QTest::newRow("NaN t") << 10.0 << 20.0 << NaN << 0.0;
    QTest::newRow("infinite t") << 10.0 << 20.0 << Inf << 0.0;
}

// An expected value of -1 only asks for a finite angle in 0 ... 360.
void TestDisplayInfo::interpolateAngle()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, t);
    QFETCH(double, expected);

    // The constructor taking two transforms and a factor does the interpolation; all but the
    // angles is equal on both sides.
    const double result = DisplayInfo(info(0, 0, a), info(0, 0, b), t).angle();
    const QString message = QStringLiteral("%1 to %2 at %3 gave %4").arg(a).arg(b).arg(t).arg(result, 0, 'g', 17);
    // A NaN result fails in either branch, as each comparison with it is false.
    if (expected < 0)
        QVERIFY2(result >= 0.0 && result <= 360.0, qPrintable(message));
    else
        QVERIFY2(result == expected, qPrintable(message));
}

void TestDisplayInfo::interpolateValues_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QColor>("tintA");
    QTest::addColumn<QColor>("tintB");
    QTest::addColumn<QColor>("tint");

    const QColor red(255, 0, 0);
    QTest::newRow("start") << 0.0 << red << QColor(0, 255, 100) << red;
    // 127.5 is cut to 127, not rounded to 128. In the next row 255 * 0.001 = 0.255 becomes 0.
    QTest::newRow("half") << 0.5 << red << QColor(0, 255, 100) << QColor(127, 127, 50);
    QTest::newRow("truncated toward zero") << 0.999 << red << QColor(0, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("tint alpha becomes opaque") << 0.5 << QColor(0, 0, 0, 10) << QColor(100, 0, 0, 20)
                                               << QColor(50, 0, 0, 255);
    // At t = 2 red would be 255 - 510 = -255 and green 510; they are held at 0 and 255, while blue
    // reaches 200 on its own. The row below mirrors this: red 510, green -255 and blue -100 become
    // 255, 0 and 0.
    QTest::newRow("extrapolated, channels kept in range") << 2.0 << red << QColor(0, 255, 100)
                                                          << QColor(0, 255, 200);
    QTest::newRow("below 0, channels kept in range") << -1.0 << red << QColor(0, 255, 100) << QColor(255, 0, 0);
}

void TestDisplayInfo::interpolateValues()
{
    QFETCH(double, t);
    QFETCH(QColor, tintA);
    QFETCH(QColor, tintB);
    QFETCH(QColor, tint);

    // Both angles are 0, leaving angles to interpolateAngle(). The pivots differ so that the
    // result shows whose is used: it is a's at any t.
    const DisplayInfo a(10, -20, 0, 1, -1, 0.1, 0.2, 1.0, tintA, 100, 50);
    const DisplayInfo b(30, 20, 0, 3, 1, 0.9, 0.8, 0.0, tintB, 300, 150);
    const DisplayInfo result(a, b, t);

    // Only tint channels are held in range. The other values follow the line past its ends: at t =
    // 2, x is 10 + 40 = 50 and y is -20 + 80 = 60.
    const DisplayInfo expected(10 + 20 * t, -20 + 40 * t, 0, 1 + 2 * t, -1 + 2 * t, 0.1, 0.2, 1.0 - t, tint,
                               100 + 200 * t, 50 + 100 * t);
    QCOMPARE(differences(result, expected), QString());
    QCOMPARE(result.tint().alpha(), 255);
}

void TestDisplayInfo::interpolatePivotAndFlag_data()
{
    QTest::addColumn<bool>("flagA");
    QTest::addColumn<bool>("flagB");

    QTest::newRow("both set") << true << true;
    QTest::newRow("only a") << true << false;
    QTest::newRow("only b") << false << true;
    QTest::newRow("neither") << false << false;
}

// The result takes link and pivot from a, but the pivot is the one now in a's file, 0.75, not the
// stored 0.5. The flag needs both ends to have it, and the canvas item is not taken over.
void TestDisplayInfo::interpolatePivotAndFlag()
{
    QFETCH(bool, flagA);
    QFETCH(bool, flagB);

    DisplayInfo a = info(0, 0, 0);
    a.setPivotFile(file);
    file->setDefaultPivotX(0.75); // a's stored pivot is now behind its file's
    a.setDefaultPivotFlag(flagA);
    DisplayInfo b = info(0, 0, 0, 1, 1, 1, 0.1, 0.2);
    b.setDefaultPivotFlag(flagB);
    ObjectGraphicsProxy item;
    a.connectToScene(&item);

    const DisplayInfo result(a, b, 0.5);
    QCOMPARE(result.defaultPivotFlag(), flagA && flagB);
    QCOMPARE(result.file(false), file);
    QCOMPARE(result.pivXConst(), 0.75);
    QCOMPARE(result.pivYConst(), 0.25);
    QVERIFY(!result.graphicsItem());
}

// Each child is used in two ways: as a local transform composed with the parent, and as a world
// transform brought into the parent's space. The columns composed and decomposed hold the two
// results.
void TestDisplayInfo::composition_data()
{
    QTest::addColumn<DisplayInfo>("child");
    QTest::addColumn<DisplayInfo>("parent");
    QTest::addColumn<DisplayInfo>("composed");
    QTest::addColumn<DisplayInfo>("decomposed");
    QTest::addColumn<bool>("roundTrip");

    // For the first row's way back, (10, 0) minus the parent's (100, 50) is (-90, -50). Turned
    // back a quarter this is (-50, 90), and divided by the scales (2, 1) it is (-25, 90). The
    // angle 30 - 90 = -60 wraps to 300.
    DisplayInfo child(10, 0, 30, 1, 1, 0.3, 0.6, 0.8, QColor(10, 20, 30), 64, 32);
    child.setDefaultPivotFlag(true);
    // Expected results reuse child's pivot, tint, size and flag, because a change of parent must
    // leave these alone.
    auto with = [&child](double x, double y, double angle, double sx, double sy, double alpha) {
        DisplayInfo result(x, y, angle, sx, sy, child.pivXConst(), child.pivYConst(), alpha, child.tint(),
                           child.width(), child.height());
        result.setDefaultPivotFlag(true);
        return result;
    };

    // Child's own point (10, 0) doubled in x, turned a quarter: (0, 20) from the parent.
    QTest::newRow("turned and scaled parent") << child << info(100, 50, 90, 2, 1) << with(100, 70, 120, 2, 1, 0.8)
                                              << with(-25, 90, 300, 0.5, 1, 0.8) << true;
    // A parent with one negative scale reverses the sense of turning, so 30 becomes -30, wrapped
    // to 330. This mirror undoes itself, hence the same values both ways.
    QTest::newRow("mirroring parent") << with(5, 7, 30, 1, 1, 0.8) << info(0, 0, 0, -1, 1)
                                      << with(-5, 7, 330, -1, 1, 0.8) << with(-5, 7, 330, -1, 1, 0.8) << true;
    // One negative scale again: composing gives 200 - 50 = 150, and going back turns 50 - 200 =
    // -150 into 150. The scales are 0.5 * 1.5 and 2 * -0.25 one way, 0.5 / 1.5 and 2 / -0.25 the
    // other.
    QTest::newRow("mirrored and turned parent") << with(3, -4, 50, 0.5, 2, 0.8) << info(-7, 11, 200, 1.5, -0.25)
                                                << with(-10.886596650210919, 8.521216734248583, 150, 0.75, -0.5, 0.8)
                                                << with(-2.8444160386493684, -70.06236298018125, 150, 1 / 3.0, -8, 0.8)
                                                << true;
    // Composing gives 0.8 * 0.5 = 0.4. Going back does not divide, so the 0.4 would stay and the
    // child's 0.8 can't be regained.
    QTest::newRow("parent alpha multiplies, is not divided") << child << info(0, 0, 0, 1, 1, 0.5)
                                                             << with(10, 0, 30, 1, 1, 0.4)
                                                             << with(10, 0, 30, 1, 1, 0.8) << false;
    // Identity values but pivot (0, 0): angles wrap, alpha is clamped on the way back.
    QTest::newRow("parent with pivot (0, 0)") << with(3, 4, 400, 1, 1, 1.7) << usualDefault()
                                              << with(3, 4, 40, 1, 1, 1.7) << with(3, 4, 40, 1, 1, 1.0) << false;
    // Under a true identity the child passes through untouched: angle 400 is not wrapped and alpha
    // 1.7 not clamped, unlike in the row above, where only the parent's pivot differs.
    QTest::newRow("identity parent") << with(3, 4, 400, 1, 1, 1.7) << identity() << with(3, 4, 400, 1, 1, 1.7)
                                     << with(3, 4, 400, 1, 1, 1.7) << false;
}

void TestDisplayInfo::composition()
{
    QFETCH(DisplayInfo, child);
    QFETCH(DisplayInfo, parent);
    QFETCH(DisplayInfo, composed);
    QFETCH(DisplayInfo, decomposed);
    QFETCH(bool, roundTrip);

    const DisplayInfo world = child.unmapFromParentInfo(parent);
    QCOMPARE(differences(world, composed), QString());
    QCOMPARE(differences(child.mapToParentInfo(parent), decomposed), QString());

    // Mapping the child's position as a bare point must agree with the position of the composed
    // transform, and the reverse mapping must lead back to it.
    const QPointF mapped = parent.unmapPointFromSelf(child.pos());
    QVERIFY(near(mapped.x(), world.x(), 1e-9) && near(mapped.y(), world.y(), 1e-9));
    const QPointF back = parent.mapPointToSelf(mapped);
    QVERIFY(near(back.x(), child.x(), 1e-9) && near(back.y(), child.y(), 1e-9));

    if (roundTrip)
        QCOMPARE(differences(world.mapToParentInfo(parent), child), QString());

    // Link and flag stay the child's, even where a copy would set the flag.
    DisplayInfo linked = child;
    linked.setPivotFile(file);
    // Cleared after the copy, since the children in the table have the flag set and the copy
    // brings it along.
    linked.setDefaultPivotFlag(false);
    const DisplayInfo linkedWorld = linked.unmapFromParentInfo(parent);
    const DisplayInfo linkedLocal = linked.mapToParentInfo(parent);
    QCOMPARE(linkedWorld.file(false), file);
    QCOMPARE(linkedWorld.defaultPivotFlag(), false);
    QCOMPARE(linkedLocal.file(false), file);
    QCOMPARE(linkedLocal.defaultPivotFlag(), false);
}

// A parent scale that can't be divided by is skipped on its axis, as if it were 1. With scales (0,
// 2), x stays 10 and scale x 3, while y becomes 8 / 2 = 4 and scale y 4 / 2 = 2.
void TestDisplayInfo::decompositionUnderDegenerateParent_data()
{
    QTest::addColumn<DisplayInfo>("parent");
    QTest::addColumn<DisplayInfo>("expected");

    // The smallest positive double: not zero and finite, yet dividing 10 by it overflows to
    // infinity. Testing the scale for zero alone would miss it.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // World (10, 8) with scales (3, 4); the usable axis is still divided.
    QTest::newRow("zero scale x") << info(0, 0, 0, 0, 2) << info(10, 4, 0, 3, 2);
    QTest::newRow("zero scale y") << info(0, 0, 0, 2, 0) << info(5, 8, 0, 1.5, 4);
    QTest::newRow("zero scales") << info(0, 0, 0, 0, 0) << info(10, 8, 0, 3, 4);
    QTest::newRow("NaN scale x") << info(0, 0, 0, NaN, 2) << info(10, 4, 0, 3, 2);
    QTest::newRow("infinite scale y") << info(0, 0, 0, 2, Inf) << info(5, 8, 0, 1.5, 4);
    QTest::newRow("vanishing scale x") << info(0, 0, 0, tiny, 2) << info(10, 4, 0, 3, 2);
}

void TestDisplayInfo::decompositionUnderDegenerateParent()
{
    QFETCH(DisplayInfo, parent);
    QFETCH(DisplayInfo, expected);

    const DisplayInfo world = info(10, 8, 0, 3, 4);
    const DisplayInfo local = world.mapToParentInfo(parent);
    QVERIFY(allFinite(local));
    QCOMPARE(differences(local, expected), QString());

    // Mapping a bare point under such a parent is only asked to stay finite.
    const QPointF point = parent.mapPointToSelf(QPointF(-3, 7));
    QVERIFY(std::isfinite(point.x()) && std::isfinite(point.y()));
}

// Two negative scales equal a half turn, so both become positive and the angle drops by 180: 30
// gives -150. A NaN scale becomes 0 and does not count as a mirror, so the angle stays.
void TestDisplayInfo::normalizeAngleAndScale_data()
{
    QTest::addColumn<DisplayInfo>("before");
    QTest::addColumn<DisplayInfo>("after");

    QTest::newRow("double mirror becomes a half turn") << info(0, 0, 30, -1, -2) << info(0, 0, -150, 1, 2);
    QTest::newRow("angle is not wrapped") << info(0, 0, -170, -1, -1) << info(0, 0, -350, 1, 1);
    QTest::newRow("single mirror stays") << info(0, 0, 30, -1, 2) << info(0, 0, 30, -1, 2);
    QTest::newRow("NaN scale x") << info(0, 0, 30, NaN, -1) << info(0, 0, 30, 0, -1);
    QTest::newRow("NaN scales") << info(0, 0, 30, NaN, NaN) << info(0, 0, 30, 0, 0);
}

void TestDisplayInfo::normalizeAngleAndScale()
{
    QFETCH(DisplayInfo, before);
    QFETCH(DisplayInfo, after);

    before.normalizeAngleAndScale();
    // The tolerance is 0 because changing signs and subtracting 180 from these angles is exact.
    QCOMPARE(differences(before, after, 0.0), QString());
}

// The edits start from identity(), so each row with a single edit shows whether that field alone
// ends the identity.
void TestDisplayInfo::isIdentityInfo_data()
{
    QTest::addColumn<InfoEdit>("edit");
    QTest::addColumn<bool>("expected");

    QTest::newRow("identity") << InfoEdit([](DisplayInfo&, File*) {}) << true;
    QTest::newRow("size is ignored") << InfoEdit([](DisplayInfo& i, File*) {
        i.setWidth(1);
        i.setHeight(2);
    }) << true;
    QTest::newRow("white tint by value") << InfoEdit([](DisplayInfo& i, File*) { i.setTint(QColor(255, 255, 255)); })
                                         << true;
    QTest::newRow("usual default pivot (0, 0)") << InfoEdit([](DisplayInfo& i, File*) { i.setPivotY(0, false); })
                                                << false;
    QTest::newRow("x") << InfoEdit([](DisplayInfo& i, File*) { i.setX(1); }) << false;
    QTest::newRow("y") << InfoEdit([](DisplayInfo& i, File*) { i.setY(-1); }) << false;
    QTest::newRow("pivot x") << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(0.5, false); }) << false;
    // Draws the same as 0 but does not count as one, as the angle is compared unwrapped.
    QTest::newRow("angle 360") << InfoEdit([](DisplayInfo& i, File*) { i.setAngle(360); }) << false;
    QTest::newRow("scale x") << InfoEdit([](DisplayInfo& i, File*) { i.setScaleX(-1); }) << false;
    QTest::newRow("scale y") << InfoEdit([](DisplayInfo& i, File*) { i.setScaleY(2); }) << false;
    QTest::newRow("alpha") << InfoEdit([](DisplayInfo& i, File*) { i.setAlpha(0.5); }) << false;
    QTest::newRow("tint") << InfoEdit([](DisplayInfo& i, File*) { i.setTint(Qt::red); }) << false;
    // The tint's own alpha counts too: 254 instead of 255 is enough.
    QTest::newRow("translucent white") << InfoEdit([](DisplayInfo& i, File*) { i.setTint(QColor(255, 255, 255, 254)); })
                                       << false;
    // The pivot that counts is the linked file's, not the stored copy.
    QTest::newRow("stored (0, 1), linked file (0, 0)") << InfoEdit([](DisplayInfo& i, File* f) {
        f->setDefaultPivotX(0);
        f->setDefaultPivotY(1);
        i.setPivotFile(f);
        // Changed after linking, so the stored pivot stays (0, 1) while the file now says (0, 0).
        // The next row is the reverse.
        f->setDefaultPivotY(0);
    }) << false;
    QTest::newRow("stored (0, 0), linked file (0, 1)") << InfoEdit([](DisplayInfo& i, File* f) {
        f->setDefaultPivotX(0);
        f->setDefaultPivotY(0);
        i.setPivotFile(f);
        f->setDefaultPivotY(1);
    }) << true;
}

void TestDisplayInfo::isIdentityInfo()
{
    QFETCH(InfoEdit, edit);
    QFETCH(bool, expected);

    DisplayInfo candidate = identity();
    edit(candidate, file);
    QCOMPARE(candidate.isIdentityInfo(), expected);
}

// The setters' last argument says where the pivot goes. With true it is written to the linked file
// as well and the link is kept; with false it is stored only here and the link is dropped. The
// columns stored, keepsLink and filePivot describe the state after the edit.
void TestDisplayInfo::pivotSetters_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<InfoEdit>("edit");
    QTest::addColumn<QPointF>("stored");
    QTest::addColumn<bool>("keepsLink");
    QTest::addColumn<QPointF>("filePivot");

    // Unlinked transforms start with the stored pivot (0.1, 0.9); linked ones
    // with a file whose default pivot is (0.5, 0.25).
    const QPointF untouched(0.5, 0.25);
    QTest::newRow("NaN stores 0") << false << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(NaN, false); })
                                  << QPointF(0, 0.9) << false << untouched;
    QTest::newRow("infinity stores 0") << false << InfoEdit([](DisplayInfo& i, File*) { i.setPivotY(-Inf, true); })
                                       << QPointF(0.1, 0) << false << untouched;
    // The 0 that replaces NaN is also what the file receives, so NaN does not spread to other
    // transforms that follow it.
    QTest::newRow("NaN to the file stores 0") << true << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(NaN, true); })
                                              << QPointF(0, 0.25) << true << QPointF(0, 0.25);
    QTest::newRow("x to the file") << true << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(0.3, true); })
                                   << QPointF(0.3, 0.25) << true << QPointF(0.3, 0.25);
    // The untouched y keeps the 0.25 taken from the file on linking, not the 0.9 from before.
    QTest::newRow("x only here drops the link") << true
                                                << InfoEdit([](DisplayInfo& i, File*) { i.setPivotX(0.3, false); })
                                                << QPointF(0.3, 0.25) << false << untouched;
    QTest::newRow("y only here drops the link") << true
                                                << InfoEdit([](DisplayInfo& i, File*) { i.setPivotY(0.7, false); })
                                                << QPointF(0.5, 0.7) << false << untouched;
    QTest::newRow("both to the file") << true << InfoEdit([](DisplayInfo& i, File*) { i.setPivot(0.2, 0.7, true); })
                                      << QPointF(0.2, 0.7) << true << QPointF(0.2, 0.7);
    QTest::newRow("both only here") << true << InfoEdit([](DisplayInfo& i, File*) { i.setPivot(0.2, 0.7, false); })
                                    << QPointF(0.2, 0.7) << false << untouched;
    // With no file to write to, true just stores the pivot; the file from init() is unaffected.
    QTest::newRow("unlinked, to the file") << false
                                           << InfoEdit([](DisplayInfo& i, File*) { i.setPivot(0.2, 0.7, true); })
                                           << QPointF(0.2, 0.7) << false << untouched;
    QTest::newRow("link to a file takes its pivot") << false
                                                    << InfoEdit([](DisplayInfo& i, File* f) { i.setPivotFile(f); })
                                                    << QPointF(0.5, 0.25) << true << untouched;
    // The stored pivot stays at the file's last values and does not return to (0.1, 0.9).
    QTest::newRow("null file drops the link") << true
                                              << InfoEdit([](DisplayInfo& i, File*) { i.setPivotFile(nullptr); })
                                              << QPointF(0.5, 0.25) << false << untouched;
}

void TestDisplayInfo::pivotSetters()
{
    QFETCH(bool, linked);
    QFETCH(InfoEdit, edit);
    QFETCH(QPointF, stored);
    QFETCH(bool, keepsLink);
    QFETCH(QPointF, filePivot);

    DisplayInfo subject = info(0, 0, 0, 1, 1, 1, 0.1, 0.9);
    if (linked)
        subject.setPivotFile(file);
    // A second transform linked to the same file. It is not edited, so a change seen through it
    // must have come by way of the file.
    DisplayInfo follower;
    follower.setPivotFile(file);
    const bool flag = subject.defaultPivotFlag();

    edit(subject, file);

    QCOMPARE(QPointF(subject.pivXConst(), subject.pivYConst()), stored);
    QCOMPARE(subject.file(false), keepsLink ? file : nullptr);
    QCOMPARE(subject.pivotLink()->isValid(), keepsLink);
    QCOMPARE(QPointF(file->defaultPivotX(), file->defaultPivotY()), filePivot);
    // Every transform following the file sees its pivot.
    QCOMPARE(QPointF(follower.pivotX(false), follower.pivotY(false)), filePivot);
    // While the link holds, the file's pivot is in effect, otherwise the stored one.
    const QPointF effective = keepsLink ? filePivot : stored;
    QCOMPARE(QPointF(subject.pivotX(false), subject.pivotY(false)), effective);
    QCOMPARE(subject.pivot(false), effective);
    QCOMPARE(subject.pivot(true), QPointF(subject.pivotX(true), subject.pivotY(true)));
    QCOMPARE(subject.defaultPivotFlag(), flag);
}

// A link whose file is gone counts as no link, but is not dropped.
void TestDisplayInfo::danglingLink()
{
    DisplayInfo subject = info(0, 0, 0, 1, 1, 1, 0.1, 0.9);
    subject.setPivotFile(file);
    // Deletes the file while the document and the link to it still exist. Clearing the member
    // keeps later code from using the old address.
    delete file;
    file = nullptr;

    QVERIFY(!subject.file(false));
    // Falls back to the stored pivot, which became (0.5, 0.25) on linking.
    QCOMPARE(subject.pivotX(false), 0.5);
    // With the file gone both forms write the stored pivot. The second would drop a live link, but
    // here the link must survive.
    subject.setPivotX(0.3, true);
    subject.setPivotY(0.6, false);
    QCOMPARE(subject.pivotX(false), 0.3);
    QCOMPARE(subject.pivotY(true), 0.6);
    QVERIFY(subject.pivotLink()->isValid());

    File* other = new File(QStringLiteral("b.png"));
    doc->folder(0)->appendFile(other);
    // Copied by value, so it remains the old address whatever the next call does to the link.
    const Address before = *subject.pivotLink();
    subject.setPivotFile(other);
    QVERIFY(*subject.pivotLink() != before);
    QCOMPARE(subject.file(false), other);
}

// The pivot moves but the image must not, so the position makes up for the shift. With pivot (0,
// 0) going to (0.5, 0) on a width of 100, it moves 50 to the right.
void TestDisplayInfo::changePivotWithLockedPosition_data()
{
    QTest::addColumn<DisplayInfo>("start");
    QTest::addColumn<DisplayInfo>("parent");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("useStoredPivot");
    QTest::addColumn<QPointF>("newPivot");
    QTest::addColumn<QPointF>("expectedPos");

    // The image is 100 x 50. Linked rows follow a file whose pivot (0.5, 0.75)
    // differs from the stored (0.5, 0.25).
    QTest::newRow("moves right") << info(0, 0, 0) << usualDefault() << false << true << QPointF(0.5, 0)
                                 << QPointF(50, 0);
    // The shift of 50 is scaled to 100, and the quarter turn points it down.
    QTest::newRow("scaled and turned: moves down") << info(0, 0, 90, 2, 1) << usualDefault() << false << true
                                                   << QPointF(0.5, 0) << QPointF(0, 100);
    // Position is given in the parent's space, so the parent's own turn and scale cancel out: 5 +
    // 50 = 55.
    QTest::newRow("under a turned, scaled parent") << info(5, 5, 0) << info(10, 20, 90, 2, 1, 0.5) << false << true
                                                   << QPointF(0.5, 0) << QPointF(55, 5);
    // Uneven parent scales do not cancel. The canvas scales are (-1, 1), so the shift (100, 50)
    // becomes (-100, 50). Along the parent's axes it is turned by -30, giving (-61.60, 93.30);
    // divided by (-1, 2) this is (61.60, 46.65), added to (5, 5). Using the child's scale and
    // angle alone would give about (79.10, 76.65).
    QTest::newRow("under a mirroring parent") << info(5, 5, 30, 1, 0.5) << info(-3, 2, 45, -1, 2) << false << true
                                              << QPointF(1, 1) << QPointF(66.60254037844388, 51.650635094610955);
    // The distance depends on the pivot started from: (1 - 0.75) * 50 = 12.5 from the file's, and
    // (1 - 0.25) * 50 = 37.5 from the stored one in the next row.
    QTest::newRow("from the file's pivot") << info(0, 0, 0) << identity() << true << false << QPointF(0.5, 1)
                                           << QPointF(0, 12.5);
    QTest::newRow("from the stored pivot") << info(0, 0, 0) << identity() << true << true << QPointF(0.5, 1)
                                           << QPointF(0, 37.5);
}

void TestDisplayInfo::changePivotWithLockedPosition()
{
    QFETCH(DisplayInfo, start);
    QFETCH(DisplayInfo, parent);
    QFETCH(bool, linked);
    QFETCH(bool, useStoredPivot);
    QFETCH(QPointF, newPivot);
    QFETCH(QPointF, expectedPos);

    const double width = 100;
    const double height = 50;
    DisplayInfo subject = start;
    // Not 1, so that a parent alpha leaking in would show. Under the parent with alpha 0.5,
    // composing gives 0.4, which the way back does not undo, yet the subject must end with 0.8.
    subject.setAlpha(0.8);
    if (linked) {
        subject.setPivotFile(file);
        // Done after linking, so the stored y stays 0.25 while the file's pivot is in effect.
        file->setDefaultPivotY(0.75);
    }
    subject.setDefaultPivotFlag(false);
    // The same choice of starting pivot that the tested call is told to make; the corner computed
    // from it is the point that must not move.
    const double oldPivotX = useStoredPivot ? subject.pivXConst() : subject.pivotX(false);
    const double oldPivotY = useStoredPivot ? subject.pivYConst() : subject.pivotY(false);
    const QPointF corner = imageCorner(subject, parent, oldPivotX, oldPivotY, width, height);

    DisplayInfo viaSize = subject;
    // Copying a linked transform sets the flag, so it is cleared again on both copies before the
    // call.
    viaSize.setDefaultPivotFlag(false);
    viaSize.changePivotWithLockedPosition(newPivot.x(), newPivot.y(), width, height, useStoredPivot, parent, false);
    DisplayInfo viaPixmap = subject;
    viaPixmap.setDefaultPivotFlag(false);
    // The overload taking a pixmap must give exactly what the explicit size gives.
    viaPixmap.changePivotWithLockedPosition(newPivot.x(), newPivot.y(), QPixmap(int(width), int(height)),
                                            useStoredPivot, parent, false);
    QCOMPARE(differences(viaPixmap, viaSize, 0.0), QString());

    QVERIFY2(near(viaSize.x(), expectedPos.x(), 1e-6) && near(viaSize.y(), expectedPos.y(), 1e-6),
             qPrintable(QStringLiteral("moved to %1, %2").arg(viaSize.x(), 0, 'g', 12).arg(viaSize.y(), 0, 'g', 12)));
    // Measured with the new pivot, independently of the expected position: the corner must be
    // where it was.
    const QPointF after = imageCorner(viaSize, parent, newPivot.x(), newPivot.y(), width, height);
    QVERIFY(near(after.x(), corner.x(), 1e-9) && near(after.y(), corner.y(), 1e-9));

    // Only the position and the stored pivot change; link and flag stay.
    QCOMPARE(QPointF(viaSize.pivXConst(), viaSize.pivYConst()), newPivot);
    // The link stays although the new pivot is stored here, unlike with setPivot(..., false),
    // which drops it.
    QCOMPARE(viaSize.file(false), linked ? file : nullptr);
    QCOMPARE(viaSize.defaultPivotFlag(), false);
    QCOMPARE(viaSize.angle(), start.angle());
    QCOMPARE(viaSize.scaleX(), start.scaleX());
    QCOMPARE(viaSize.scaleY(), start.scaleY());
    QCOMPARE(viaSize.alpha(), 0.8);
}

void TestDisplayInfo::applyToSpriteGraphicsProxy_data()
{
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("drawnScaleX");

    QTest::newRow("scaled") << 2.0 << 2.0;
    QTest::newRow("NaN scale drawn as 0") << NaN << 0.0;
}

void TestDisplayInfo::applyToSpriteGraphicsProxy()
{
    QFETCH(double, scaleX);
    QFETCH(double, drawnScaleX);

    DisplayInfo shown = info(10, 20, 30, scaleX, -1, 0.5, 0.5, 1);
    ObjectGraphicsProxy item;
    item.setPixmap(QPixmap(64, 32));
    // A leftover transform that has to be replaced. If the new one were combined with it, the
    // mapped point below would be off by about 99.
    item.setTransform(QTransform::fromTranslate(99, 99));
    CanvasItems::applyToSprite(shown, item, 0.5);

    QCOMPARE(item.pos(), QPointF(10, 20));
    // Minus the pivot's share of the pixmap: 0.5 * 64 and 1 * 32 are both 32. The sprite alpha is
    // the transform's 0.5 times the 0.5 passed in.
    QCOMPARE(item.offset(), QPointF(-32, -32));
    QCOMPARE(item.spriteAlpha(), 0.25);
    // The transform itself is corrected, not just what is drawn: a NaN scale x reads 0 afterwards.
    QCOMPARE(shown.scaleX(), drawnScaleX);
    // Image points are scaled first, then turned, about the item's origin.
    const double radians = 30 / DegreesPerRadian;
    const QPointF mapped = item.transform().map(QPointF(1, 1));
    // With scales (2, -1) the point (1, 1) goes to (2, -1), and turned by 30 degrees to about
    // (2.232, 0.134). Turning before scaling would give another point.
    const QPointF expected(drawnScaleX * std::cos(radians) + std::sin(radians),
                           drawnScaleX * std::sin(radians) - std::cos(radians));
    QVERIFY2(near(mapped.x(), expected.x(), 1e-9) && near(mapped.y(), expected.y(), 1e-9),
             qPrintable(QStringLiteral("(1, 1) drawn at %1, %2").arg(mapped.x()).arg(mapped.y())));
}

void TestDisplayInfo::setToGraphicsItem_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<double>("expectedAlpha");

    QTest::newRow("object proxy: sprite alpha") << true << 0.3;
    QTest::newRow("other item: opacity") << false << 0.6;
}

void TestDisplayInfo::setToGraphicsItem()
{
    QFETCH(bool, proxy);
    QFETCH(double, expectedAlpha);

    QGraphicsScene scene;
    // The parent's offset tells scene position from local position: the item at (5, 7) in a holder
    // at (100, 0) has to be read as (105, 7). The scene owns the holder, and the holder its child.
    QGraphicsRectItem* holder = new QGraphicsRectItem();
    scene.addItem(holder);
    holder->setPos(100, 0);
    QGraphicsItem* item = nullptr;
    if (proxy) {
        ObjectGraphicsProxy* object = new ObjectGraphicsProxy(holder);
        object->setSpriteAlpha(0.3);
        item = object;
    } else {
        item = new QGraphicsRectItem(holder);
    }
    // Set on both kinds of item. The proxy row expects 0.3, so its opacity must be ignored in
    // favour of the sprite alpha.
    item->setOpacity(0.6);
    item->setPos(5, 7);
    item->setRotation(45);
    // Must not influence the result: the scales come from the arguments 2 and -3, not from the
    // item's transform.
    item->setTransform(QTransform::fromScale(9, 9));

    // Pivot, tint and size have no source in the item and must come through the reading unchanged.
    DisplayInfo read(0, 0, 0, 1, 1, 0.2, 0.4, 1, Qt::red, 64, 32);
    if (proxy)
        CanvasItems::readSprite(read, static_cast<ObjectGraphicsProxy*>(item), 2, -3);
    else
        read.setToGraphicsItem(item, 2, -3);

    DisplayInfo expected(105, 7, 45, 2, -3, 0.2, 0.4, expectedAlpha, Qt::red, 64, 32);
    QCOMPARE(differences(read, expected, 0.0), QString());

    // A null item changes nothing, and the scales passed with it are ignored too.
    read.setToGraphicsItem(nullptr, 5, 5);
    QCOMPARE(differences(read, expected, 0.0), QString());
}

// Supplies main() with the application object that pixmaps and graphics items need. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDisplayInfo)
#include "tst_displayinfo.moc"
