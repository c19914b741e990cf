/*
 * Checks the curve that eases the way between two keys: how a TweenInfo is built and edited, what
 * trueT makes of a fraction, and how the curve is compared, saved, loaded and drawn. The rows
 * carry ready curves, for the edits also a function to apply, and the tests compare the type code
 * and the coefficients collected by values(). The codes are -3 for bezier, -2 for instant, -1 for
 * linear and 0 to 3 for quadratic to quintic. A type from 0 on has one coefficient more than its
 * code, bezier has four, linear and instant have none.
 */
#include <QtTest>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <limits>

#include "model/tweeninfo.h"

using CurveEdit = std::function<void(TweenInfo&)>;
using Attributes = QVector<QPair<QString, QString>>;
using Points = QVector<QPoint>;

// Needed for the addColumn calls with these types. The aliases also keep the comma of
// QPair<QString, QString> out of the macro, which would take it as the start of a second argument.
Q_DECLARE_METATYPE(TweenInfo)
Q_DECLARE_METATYPE(CurveEdit)
Q_DECLARE_METATYPE(Attributes)
Q_DECLARE_METATYPE(Points)

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// Coefficient lists are compared with ==, without tolerance, so the expected defaults have to be
// the same doubles as in the model. A rounded 0.333333 would not match.
const double Third = 1.0 / 3.0;
const double TwoThirds = 2.0 / 3.0;

QVector<double> values(const TweenInfo& info)
{
    QVector<double> result;
    // Bounded by cCount because cAt answers 0.0 outside the range instead of failing, so reading
    // too far would add zeros that look like coefficients.
    for (int i = 0; i < info.cCount(); ++i)
        result.append(info.cAt(i));
    return result;
}

// Applies key attributes the way the project readers do.
TweenInfo readCurve(const QXmlStreamAttributes& attributes)
{
    TweenInfo info;
    // The type comes first: it decides how many coefficients there are and fills in their
    // defaults, which the loop then overwrites. Without the attribute the name is empty, the curve
    // stays linear and the loop does not run.
    info.setCurveType(attributes.value(QStringLiteral("curve_type")).toString());
    for (int i = 0; i < info.cCount(); ++i) {
        const QString name = QLatin1Char('c') + QString::number(i + 1);
        // A missing attribute must be skipped, since converting its empty value would give 0 and
        // replace the default. The names count from 1 and the indexes from 0, so c1 goes to index
        // 0.
        if (attributes.hasAttribute(name))
            info.setC(i, attributes.value(name).toDouble());
    }
    return info;
}

QXmlStreamAttributes parseKey(const QString& xml)
{
    QXmlStreamReader reader(xml);
    // The attributes belong to the start element the reader stands on, so it has to be moved there
    // before they are asked for.
    reader.readNextStartElement();
    return reader.attributes();
}

}

class TestTweenInfo : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void trueT_data();
    void trueT();
    void edits_data();
    void edits();
    void equality_data();
    void equality();
    void write_data();
    void write();
    void read_data();
    void read();
    void drawCurve_data();
    void drawCurve();
};

void TestTweenInfo::construction_data()
{
    // The name column takes plain string literals, which QTest turns into QString. For other types
    // the streamed value has to match the column's type exactly.
    QTest::addColumn<TweenInfo>("info");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<double>>("expected");

    QTest::newRow("default") << TweenInfo() << -1 << "linear" << QVector<double>();
    QTest::newRow("instant") << TweenInfo::instantInfo() << -2 << "instant" << QVector<double>();
    QTest::newRow("quadratic") << TweenInfo(0.7) << 0 << "quadratic" << QVector<double>{0.7};
    QTest::newRow("cubic") << TweenInfo(0.1, 0.9) << 1 << "cubic" << QVector<double>{0.1, 0.9};
    // Constructors and createBezier keep values as given, even -5 and 9; the limits of -2 and 3
    // apply in setC, setIn and setOut.
    QTest::newRow("quartic, stored unclamped") << TweenInfo(-5.0, 0.5, 9.0) << 2 << "quartic"
                                               << QVector<double>{-5.0, 0.5, 9.0};
    QTest::newRow("quintic") << TweenInfo(0.1, 0.2, 0.3, 0.4) << 3 << "quintic"
                             << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("bezier, stored unclamped") << TweenInfo::createBezier(-1.0, 4.0, 2.0, -3.0) << -3 << "bezier"
                                              << QVector<double>{-1.0, 4.0, 2.0, -3.0};
}

void TestTweenInfo::construction()
{
    QFETCH(TweenInfo, info);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QVector<double>, expected);

    QCOMPARE(info.curveType(), type);
    QCOMPARE(values(info), expected);
    // One step outside the range on either side gives 0.0; for linear and instant curves that
    // already holds for index 0.
    QCOMPARE(info.cAt(-1), 0.0);
    QCOMPARE(info.cAt(info.cCount()), 0.0);
    QCOMPARE(info.curveTypeName(), name);
    QCOMPARE(info.curveTypeString(), name);
    QCOMPARE(TweenInfo::curveTypeString(type), name);

    QCOMPARE(info.isBezier(), type == -3);
    QCOMPARE(info.isInstant(), type == -2);
    QCOMPARE(info.isLinear(), type == -1);
    QCOMPARE(info.isQuadratic(), type == 0);
    QCOMPARE(info.isCubic(), type == 1);
    QCOMPARE(info.isQuartic(), type == 2);
    QCOMPARE(info.isQuintic(), type == 3);
    QCOMPARE(info.is1D(), type >= 0);
    // Linear and instant are the two types without coefficients, and they do not count as eased.
    QCOMPARE(info.isEased(), type >= 0 || type == -3);
}

void TestTweenInfo::trueT_data()
{
    QTest::addColumn<TweenInfo>("info");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    const TweenInfo linear;
    // A linear curve returns its input unchanged, also outside 0..1, so a caller may extrapolate.
    // The tolerance of 0 asks for exactly the same number.
    QTest::newRow("linear past 1") << linear << 1.2 << 1.2 << 0.0;
    QTest::newRow("linear below 0") << linear << -0.3 << -0.3 << 0.0;

    const TweenInfo instant = TweenInfo::instantInfo();
    // An instant curve holds 0 until the fraction reaches 1 and then stays at 1, so 1.2 does not
    // extrapolate.
    QTest::newRow("instant before end") << instant << 0.999 << 0.0 << 0.0;
    QTest::newRow("instant at end") << instant << 1.0 << 1.0 << 0.0;
    QTest::newRow("instant past end") << instant << 1.2 << 1.0 << 0.0;

    QTest::newRow("quadratic 0.5 is linear") << TweenInfo(0.5) << 0.3 << 0.3 << 1e-12;
    QTest::newRow("quadratic 0 is t^2") << TweenInfo(0.0) << 0.3 << 0.09 << 1e-12;
    // The coefficients are the inner control values of a Bernstein polynomial that runs from 0 to
    // 1. Here 2 * 0.5 * 0.5 * 1 + 0.5 * 0.5 gives 0.75.
    QTest::newRow("quadratic 1") << TweenInfo(1.0) << 0.5 << 0.75 << 1e-12;
    QTest::newRow("quadratic extrapolates") << TweenInfo(0.0) << 2.0 << 4.0 << 1e-12;
    QTest::newRow("default cubic") << TweenInfo(Third, TwoThirds) << 0.37 << 0.37 << 1e-12;
    QTest::newRow("cubic 0 0 is t^3") << TweenInfo(0.0, 0.0) << 0.5 << 0.125 << 1e-12;
    QTest::newRow("default quartic") << TweenInfo(0.25, 0.5, 0.75) << 0.61 << 0.61 << 1e-12;
    // Each coefficient has its own weight: at 0.5 the third has 4 / 16 and the end point 1 / 16,
    // together 0.3125. The middle coefficient would weigh 6 / 16, so mixing up these two fails.
    QTest::newRow("quartic point order") << TweenInfo(0.0, 0.0, 1.0) << 0.5 << 0.3125 << 1e-12;
    QTest::newRow("default quintic") << TweenInfo(0.2, 0.4, 0.6, 0.8) << 0.83 << 0.83 << 1e-12;
    QTest::newRow("quintic point order") << TweenInfo(1.0, 0.0, 0.0, 0.0) << 0.5 << 0.1875 << 1e-12;
    // The four inner weights at 0.5 add up to 30 / 32, so 3 * 30 / 32 + 1 / 32 = 2.84375. The
    // result is not limited to 1.
    QTest::newRow("quintic overshoot") << TweenInfo(3.0, 3.0, 3.0, 3.0) << 0.5 << 2.84375 << 1e-12;

    const TweenInfo defaultBezier = TweenInfo::createBezier(Third, Third, TwoThirds, TwoThirds);
    QTest::newRow("default bezier") << defaultBezier << 0.42 << 0.42 << 1e-9;
    QTest::newRow("bezier at 0") << TweenInfo::createBezier(0.9, -1.0, 0.1, 2.0) << 0.0 << 0.0 << 1e-12;
    QTest::newRow("bezier at 1") << TweenInfo::createBezier(0.9, -1.0, 0.1, 2.0) << 1.0 << 1.0 << 1e-12;
    // A bezier is solved for the parameter s whose x matches the input, and the answer is the y
    // there. One Newton step from 0.25 lands on s = 0.2, where x is 0.248 and y is 0.104. Solving
    // x = 0.25 more closely would give about 0.106 and fail, so the row also fixes how early the
    // solver stops.
    QTest::newRow("bezier ease in-out") << TweenInfo::createBezier(0.5, 0.0, 0.5, 1.0) << 0.25 << 0.104 << 1e-9;
    // With both handles at x 0, x is s^3, almost flat near the start. Halving between 0.1 and 1
    // tries 0.55, 0.325, 0.4375, 0.49375 and 0.465625, where x is about 0.101; the expected value
    // is the y at that last s.
    QTest::newRow("bezier by bisection") << TweenInfo::createBezier(0.0, 0.0, 0.0, 1.0) << 0.1
                                         << 0.4485187377929688 << 1e-9;
    // An input past 1 is not pinned as long as Newton finds a solution, so the result can go well
    // beyond 1. The two rows after it show what happens when it finds none.
    QTest::newRow("bezier newton outside range") << TweenInfo::createBezier(0.103, 0.856, 0.188, -1.513) << 1.3
                                                 << 2.040132383905038 << 1e-9;
    // Flat x at t itself: Newton gives up and the input is pinned.
    QTest::newRow("bezier pinned above") << TweenInfo::createBezier(0.0, 0.9, 0.6, 0.1) << 1.5 << 1.0 << 1e-12;
    // The slope of x is 1.2 + 1.2s - 2.4s^2, which is 0 at s = -0.5, so Newton cannot step from
    // there. The input is then taken as 0 and gives 0.
    QTest::newRow("bezier pinned below") << TweenInfo::createBezier(0.4, 0.9, 1.0, 0.1) << -0.5 << 0.0 << 1e-12;
}

void TestTweenInfo::trueT()
{
    QFETCH(TweenInfo, info);
    QFETCH(double, t);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    const double result = info.trueT(t);
    // An absolute tolerance, because QCOMPARE on doubles is relative and would ask for an exact
    // match where 0 is expected. The message prints 17 digits so that close values can be told
    // apart.
    if (std::fabs(result - expected) > tolerance)
        QFAIL(qPrintable(QStringLiteral("trueT(%1) = %2, expected %3").arg(t, 0, 'g', 17).arg(result, 0, 'g', 17)
                             .arg(expected, 0, 'g', 17)));
}

void TestTweenInfo::edits_data()
{
    QTest::addColumn<TweenInfo>("info");
    QTest::addColumn<CurveEdit>("edit");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("expected");

    // A change of type fills in evenly spaced values that draw a straight line: 0.5 for quadratic,
    // a third and two thirds for cubic, steps of 0.25 for quartic and 0.2 for quintic. Unknown
    // names and codes leave the curve as it was.
    const TweenInfo linear;
    const TweenInfo bezier = TweenInfo::createBezier(0.1, 0.2, 0.3, 0.4);
    const TweenInfo cubic(0.1, 0.9);

    // Type changes by name and code.
    QTest::newRow("name quintic on linear") << linear << CurveEdit([](TweenInfo& i) { i.setCurveType("quintic"); })
                                            << 3 << QVector<double>{0.2, 0.4, 0.6, 0.8};
    QTest::newRow("name bezier on linear") << linear << CurveEdit([](TweenInfo& i) { i.setCurveType("bezier"); })
                                           << -3 << QVector<double>{Third, Third, TwoThirds, TwoThirds};
    QTest::newRow("name linear clears") << bezier << CurveEdit([](TweenInfo& i) { i.setCurveType("linear"); })
                                        << -1 << QVector<double>();
    QTest::newRow("name is case-sensitive") << cubic << CurveEdit([](TweenInfo& i) { i.setCurveType("Bezier"); })
                                            << 1 << QVector<double>{0.1, 0.9};
    QTest::newRow("empty name") << cubic << CurveEdit([](TweenInfo& i) { i.setCurveType(QString()); })
                                << 1 << QVector<double>{0.1, 0.9};
    QTest::newRow("name not trimmed") << linear << CurveEdit([](TweenInfo& i) { i.setCurveType(" cubic"); })
                                      << -1 << QVector<double>();
    QTest::newRow("unknown code") << cubic << CurveEdit([](TweenInfo& i) { i.setCurveType(4); })
                                  << 1 << QVector<double>{0.1, 0.9};
    QTest::newRow("code instant clears") << cubic << CurveEdit([](TweenInfo& i) { i.setCurveType(-2); })
                                         << -2 << QVector<double>();
    // Choosing the type the curve already has must not reset it, or picking it again would lose
    // the values.
    QTest::newRow("same type keeps values") << cubic << CurveEdit([](TweenInfo& i) { i.setCurveToCubic(); })
                                            << 1 << QVector<double>{0.1, 0.9};
    QTest::newRow("same bezier keeps values") << bezier << CurveEdit([](TweenInfo& i) { i.setCurveType(-3); })
                                              << -3 << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("quadratic to quartic") << TweenInfo(0.9) << CurveEdit([](TweenInfo& i) { i.setCurveToQuartic(); })
                                          << 2 << QVector<double>{0.25, 0.5, 0.75};
    QTest::newRow("bezier to quadratic") << bezier << CurveEdit([](TweenInfo& i) { i.setCurveToQuadratic(); })
                                         << 0 << QVector<double>{0.5};
    // Unlike setCurveType(-3), this call takes the handles as given, also on a curve that is
    // already a bezier, and does not limit them.
    QTest::newRow("bezier handles reset")
        << bezier << CurveEdit([](TweenInfo& i) { i.setCurveTypeToBezier(Third, Third, TwoThirds, TwoThirds); })
        << -3 << QVector<double>{Third, Third, TwoThirds, TwoThirds};
    QTest::newRow("bezier handles unclamped")
        << cubic << CurveEdit([](TweenInfo& i) { i.setCurveTypeToBezier(-4.0, 5.0, 1.5, -9.0); })
        << -3 << QVector<double>{-4.0, 5.0, 1.5, -9.0};

    // Value edits.
    QTest::newRow("setC clamps high") << bezier << CurveEdit([](TweenInfo& i) { i.setC(0, 7.0); })
                                      << -3 << QVector<double>{3.0, 0.2, 0.3, 0.4};
    // setC limits a value to -2..3, so -5 becomes -2. NaN and both infinities are ignored instead,
    // and so is an index outside the count.
    QTest::newRow("setC clamps low") << bezier << CurveEdit([](TweenInfo& i) { i.setC(3, -5.0); })
                                     << -3 << QVector<double>{0.1, 0.2, 0.3, -2.0};
    QTest::newRow("setC index past count") << bezier << CurveEdit([](TweenInfo& i) { i.setC(4, 0.5); })
                                           << -3 << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("setC negative index") << bezier << CurveEdit([](TweenInfo& i) { i.setC(-1, 0.5); })
                                         << -3 << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("setC NaN ignored") << bezier << CurveEdit([](TweenInfo& i) { i.setC(1, NaN); })
                                      << -3 << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("setC infinity ignored") << bezier << CurveEdit([](TweenInfo& i) { i.setC(1, Inf); })
                                           << -3 << QVector<double>{0.1, 0.2, 0.3, 0.4};
    QTest::newRow("setC -infinity ignored") << cubic << CurveEdit([](TweenInfo& i) { i.setC(0, -Inf); })
                                            << 1 << QVector<double>{0.1, 0.9};
    // Handle x values are limited to 0..1 and y values to -2..3, so (-0.5, 5) becomes (0, 3).
    QTest::newRow("setIn clamps") << bezier << CurveEdit([](TweenInfo& i) { i.setIn(-0.5, 5.0); })
                                  << -3 << QVector<double>{0.0, 3.0, 0.3, 0.4};
    QTest::newRow("setOut clamps") << bezier << CurveEdit([](TweenInfo& i) { i.setOut(1.5, -3.0); })
                                   << -3 << QVector<double>{0.1, 0.2, 1.0, -2.0};
    // The two parts of a handle are set independently: the NaN leaves x at 0.1 while y still
    // becomes 0.7.
    QTest::newRow("setIn NaN x ignored") << bezier << CurveEdit([](TweenInfo& i) { i.setIn(NaN, 0.7); })
                                         << -3 << QVector<double>{0.1, 0.7, 0.3, 0.4};
    // setIn and setOut work on a bezier only and do not turn another type into one.
    QTest::newRow("setIn on linear") << linear << CurveEdit([](TweenInfo& i) { i.setIn(0.5, 0.5); })
                                     << -1 << QVector<double>();
    QTest::newRow("setOut on cubic") << cubic << CurveEdit([](TweenInfo& i) { i.setOut(0.5, 0.5); })
                                     << 1 << QVector<double>{0.1, 0.9};
}

void TestTweenInfo::edits()
{
    QFETCH(TweenInfo, info);
    QFETCH(CurveEdit, edit);
    QFETCH(int, type);
    QFETCH(QVector<double>, expected);

    edit(info);
    QCOMPARE(info.curveType(), type);
    QCOMPARE(values(info), expected);
}

void TestTweenInfo::equality_data()
{
    QTest::addColumn<TweenInfo>("a");
    QTest::addColumn<TweenInfo>("b");
    QTest::addColumn<bool>("equal");

    QTest::newRow("linear") << TweenInfo() << TweenInfo() << true;
    QTest::newRow("instant") << TweenInfo::instantInfo() << TweenInfo::instantInfo() << true;
    QTest::newRow("linear vs instant") << TweenInfo() << TweenInfo::instantInfo() << false;
    QTest::newRow("same bezier") << TweenInfo::createBezier(0.1, 0.2, 0.3, 0.4)
                                 << TweenInfo::createBezier(0.1, 0.2, 0.3, 0.4) << true;
    QTest::newRow("bezier differs in last value") << TweenInfo::createBezier(0.1, 0.2, 0.3, 0.4)
                                                  << TweenInfo::createBezier(0.1, 0.2, 0.3, 0.5) << false;
    QTest::newRow("cubic vs quartic") << TweenInfo(0.25, 0.5) << TweenInfo(0.25, 0.5, 0.75) << false;
    // Equal coefficients are not enough, the type has to match as well.
    QTest::newRow("quintic vs bezier, same values") << TweenInfo(0.1, 0.2, 0.3, 0.4)
                                                    << TweenInfo::createBezier(0.1, 0.2, 0.3, 0.4) << false;
    QTest::newRow("quadratic") << TweenInfo(0.5) << TweenInfo(0.5) << true;
    // Values are compared as floating-point numbers, and NaN equals nothing, so a curve holding
    // one differs even from its own copy.
    const TweenInfo withNaN = TweenInfo::createBezier(0.1, NaN, 0.3, 0.4);
    QTest::newRow("NaN, copy of itself") << withNaN << withNaN << false;
}

void TestTweenInfo::equality()
{
    QFETCH(TweenInfo, a);
    QFETCH(TweenInfo, b);
    QFETCH(bool, equal);

    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void TestTweenInfo::write_data()
{
    QTest::addColumn<TweenInfo>("info");
    QTest::addColumn<Attributes>("expected");

    // A linear curve writes nothing at all, which matches reading, where a missing curve_type
    // means linear.
    QTest::newRow("linear") << TweenInfo() << Attributes();
    QTest::newRow("instant") << TweenInfo::instantInfo() << Attributes{{"curve_type", "instant"}};
    QTest::newRow("bezier") << TweenInfo::createBezier(0.25, 0.1, 0.25, 1.0)
                            << Attributes{{"curve_type", "bezier"}, {"c1", "0.25"}, {"c2", "0.1"},
                                          {"c3", "0.25"}, {"c4", "1"}};
    QTest::newRow("default cubic") << TweenInfo(Third, TwoThirds)
                                   << Attributes{{"curve_type", "cubic"}, {"c1", "0.333333"}, {"c2", "0.666667"}};
    // XML numbers have six significant digits and switch to an exponent for very small or large
    // values: 1234567 becomes 1.23457e+06 and loses its last digits.
    QTest::newRow("quintic limits") << TweenInfo(-2.0, 3.0, 0.0000001, 1234567.0)
                                    << Attributes{{"curve_type", "quintic"}, {"c1", "-2"}, {"c2", "3"},
                                                  {"c3", "1e-07"}, {"c4", "1.23457e+06"}};
}

void TestTweenInfo::write()
{
    QFETCH(TweenInfo, info);
    QFETCH(Attributes, expected);

    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("key"));
    writer.writeAttribute(QStringLiteral("time"), QStringLiteral("10"));
    // Has to come between the start of the element and anything that closes its tag, since the
    // writer can add attributes only there. The time written before it must stay first.
    info.writeAsAttributesToStream(&writer);
    writer.writeEndElement();

    Attributes written;
    const QXmlStreamAttributes attributes = parseKey(xml);
    for (const QXmlStreamAttribute& attribute : attributes)
        written.append({attribute.name().toString(), attribute.value().toString()});
    QCOMPARE(written.takeFirst(), qMakePair(QStringLiteral("time"), QStringLiteral("10")));
    QCOMPARE(written, expected);

    // JSON: the same members, values as unrounded numbers, older entries replaced.
    QMap<QString, QVariant> map;
    map.insert(QStringLiteral("time"), 10);
    // Planted to show which entries are replaced: a curve with coefficients overwrites it, a
    // linear or instant one leaves it alone.
    map.insert(QStringLiteral("c1"), QStringLiteral("stale"));
    info.writeAsAttributesToJson(&map);
    QCOMPARE(map.take(QStringLiteral("time")), QVariant(10));
    if (!info.isLinear())
        QCOMPARE(map.take(QStringLiteral("curve_type")), QVariant(info.curveTypeName()));
    if (info.cCount() == 0)
        QCOMPARE(map.take(QStringLiteral("c1")), QVariant(QStringLiteral("stale")));
    for (int i = 0; i < info.cCount(); ++i) {
        const QVariant value = map.take(QLatin1Char('c') + QString::number(i + 1));
        QCOMPARE(value.userType(), int(QMetaType::Double));
        QCOMPARE(value.toDouble(), info.cAt(i));
    }
    // Every expected entry has been taken out by now, so anything left is one that should not have
    // been written, such as a curve_type for a linear curve.
    QVERIFY2(map.isEmpty(), qPrintable(QStringList(map.keys()).join(',')));
}

void TestTweenInfo::read_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("expected");

    QTest::newRow("no curve attributes") << "<key time=\"5\" c1=\"0.2\"/>" << -1 << QVector<double>();
    // Reading goes through setC, so 7 is limited to 3, although a constructor would have kept it.
    QTest::newRow("clamped value") << "<key curve_type=\"quadratic\" c1=\"7\"/>" << 0 << QVector<double>{3.0};
    // The missing c2 keeps the cubic default of two thirds that was set along with the type.
    QTest::newRow("missing value keeps default") << "<key curve_type=\"cubic\" c1=\"0.2\"/>"
                                                 << 1 << QVector<double>{0.2, TwoThirds};
    QTest::newRow("six-digit values") << "<key curve_type=\"cubic\" c1=\"0.333333\" c2=\"0.666667\"/>"
                                      << 1 << QVector<double>{0.333333, 0.666667};
    QTest::newRow("extra values ignored") << "<key curve_type=\"quadratic\" c1=\"0.1\" c2=\"0.9\"/>"
                                          << 0 << QVector<double>{0.1};
    QTest::newRow("wrong case stays linear") << "<key curve_type=\"Cubic\" c1=\"0.2\" c2=\"0.3\"/>"
                                             << -1 << QVector<double>();
    QTest::newRow("instant") << "<key curve_type=\"instant\" c1=\"0.2\"/>" << -2 << QVector<double>();
}

void TestTweenInfo::read()
{
    QFETCH(QString, xml);
    QFETCH(int, type);
    QFETCH(QVector<double>, expected);

    const TweenInfo info = readCurve(parseKey(xml));
    QCOMPARE(info.curveType(), type);
    QCOMPARE(values(info), expected);
}

void TestTweenInfo::drawCurve_data()
{
    QTest::addColumn<TweenInfo>("info");
    QTest::addColumn<Points>("painted");
    QTest::addColumn<Points>("blank");

    // The curve box is (11, 11) to (111, 111); the value 0 is at the bottom.
    QTest::newRow("linear") << TweenInfo() << Points{{11, 111}, {61, 61}, {111, 11}}
                            << Points{{30, 30}, {90, 90}, {5, 5}};
    QTest::newRow("instant") << TweenInfo::instantInfo() << Points{{11, 111}, {61, 111}, {111, 61}, {111, 11}}
                             << Points{{61, 61}, {30, 90}, {61, 113}, {113, 61}};
    // At half the width t^2 is 0.25, so the curve is 25 above the bottom, at 86, and the pen of
    // width 3 also covers 85.
    QTest::newRow("quadratic t^2") << TweenInfo(0.0) << Points{{11, 111}, {61, 85}, {111, 11}}
                                   << Points{{61, 61}, {61, 111}};
    // At s = 0.5 this curve has x 0.125 and y 0.875, which is 12.5 from the left and 12.5 from the
    // top of the box, so pixel (23, 23) is painted.
    QTest::newRow("bezier") << TweenInfo::createBezier(0.0, 1.0, 0.0, 1.0) << Points{{11, 111}, {23, 23}, {111, 11}}
                            << Points{{61, 61}, {11, 11}};
}

void TestTweenInfo::drawCurve()
{
    QFETCH(TweenInfo, info);
    QFETCH(Points, painted);
    QFETCH(Points, blank);

    QImage image(122, 122, QImage::Format_ARGB32);
    // A new QImage has undefined content, and the blank points are recognised by their alpha of 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The box is the rectangle drawn in, less 1 on each side. The image leaves a margin around it,
    // so that strokes outside the rectangle would show.
    info.drawCurve(&painter, QRectF(10.0, 10.0, 102.0, 102.0));
    QCOMPARE(painter.pen().widthF(), 3.0);
    QCOMPARE(painter.pen().capStyle(), Qt::SquareCap);
    QCOMPARE(painter.pen().joinStyle(), Qt::BevelJoin);
    // Ending the painter finishes the drawing before pixels are read. The pen has to be checked
    // earlier, as the painter's state is gone afterwards.
    painter.end();

    const QRgb curveColour = qRgba(100, 100, 200, 255);
    for (const QPoint& p : painted)
        QVERIFY2(image.pixel(p) == curveColour, qPrintable(QStringLiteral("(%1, %2) not painted").arg(p.x()).arg(p.y())));
    for (const QPoint& p : blank)
        QVERIFY2(qAlpha(image.pixel(p)) == 0, qPrintable(QStringLiteral("(%1, %2) painted").arg(p.x()).arg(p.y())));
}

QTEST_MAIN(TestTweenInfo)
#include "tst_tweeninfo.moc"
