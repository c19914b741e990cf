/*
 * Checks the free functions used around document reading against tables of inputs and expected
 * results: bracketed sheet names, XML walking, number text, unique names and turn direction. For a
 * table-driven test, Qt Test runs the slot ending in _data first, then calls the slot of the same
 * name once per row, and QFETCH reads that row's columns by name. Rows share no state, since each
 * call builds its own reader, buffer or list. Slots without a table build inputs that are too big
 * or too many for rows.
 */
#include "document/sharedfunctions.h"
#include "document/xmlchildren.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

#include <limits>

// Qt Test finds the tests through the private slots, so a slot moved out of that section no longer
// runs. A _data slot is paired by name alone: rename both together, or the test loses its rows.
class TestSharedFunctions : public QObject
{
    Q_OBJECT

private slots:
    void colors();

    void removeBeginningBracketDirectory_data();
    void removeBeginningBracketDirectory();
    void extractNameFromBrackets_data();
    void extractNameFromBrackets();
    void sheetNameAsPlainPath_data();
    void sheetNameAsPlainPath();

    void skipUnknownElement_data();
    void skipUnknownElement();
    void skipUnknownElementDeepNesting();

    void readChildElements_data();
    void readChildElements();

    void qrealToString_data();
    void qrealToString();
    void appendRealText_data();
    void appendRealText();
    void appendRealTextSweep();
    void paddedNumber_data();
    void paddedNumber();

    void uniqueName_data();
    void uniqueName();

    void clockwise_data();
    void clockwise();
    void clockwiseExtremeAngles();
};

void TestSharedFunctions::colors()
{
    // Each colour is pinned twice, as decimal channels and as hex text: 160 is a0 and 47 is 2f, so
    // the first pair must agree on #ffa02f.
    QCOMPARE(COLOR_SELECTION, QColor(255, 160, 47));
    QCOMPARE(COLOR_SELECTION.name(), QStringLiteral("#ffa02f"));
    QCOMPARE(COLOR_HOVERED, QColor(213, 158, 93));
    QCOMPARE(COLOR_HOVERED.name(), QStringLiteral("#d59e5d"));
}

// The rows expect everything up to the last ">/" to go. In "<a.json>/<b.json>/c.png" that leaves
// "c.png", while a name without ">/" comes back whole, which is why the backslash row is
// unchanged.
void TestSharedFunctions::removeBeginningBracketDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sheet frame") << "<heroes.json>/run/run_000.png" << "run/run_000.png";
    QTest::newRow("last of two sheets") << "<a.json>/<b.json>/c.png" << "c.png";
    QTest::newRow("plain path") << "images/run.png" << "images/run.png";
    QTest::newRow("backslash after bracket") << "<a.json>\\run.png" << "<a.json>\\run.png";
    QTest::newRow("nothing after bracket") << "<a.json>/" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSharedFunctions::removeBeginningBracketDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The leading :: is needed here and in the other slots named after the function they test:
    // without it the name finds this slot, which takes no arguments, and the call does not
    // compile.
    QCOMPARE(::removeBeginningBracketDirectory(name), expected);
}

// The expected text is what stands between the last pair of brackets, wherever that pair sits in
// the path. A name with no such pair gives an empty string, and so do empty brackets, so the two
// cannot be told apart by the result.
void TestSharedFunctions::extractNameFromBrackets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sheet frame") << "<heroes.json>/run/run_000.png" << "heroes.json";
    QTest::newRow("last of two sheets") << "<a.json>/<b.json>/c.png" << "b.json";
    QTest::newRow("plain path") << "images/run.png" << "";
    // Both brackets are present but in the wrong order; taking the text between their positions
    // blindly would give a negative length.
    QTest::newRow("closing before opening") << "x>y<z" << "";
    QTest::newRow("sheet in a sub-folder") << "sub/<a.json>/f.png" << "a.json";
    QTest::newRow("empty brackets") << "<>/f.png" << "";
    QTest::newRow("only closing") << "a>b" << "";
}

void TestSharedFunctions::extractNameFromBrackets()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::extractNameFromBrackets(name), expected);
}

// The rows expect the brackets and the sheet's extension to go and the rest to stay as a folder
// path: "<chars/hero.json>/run/a.png" becomes "chars/hero/run/a.png".
void TestSharedFunctions::sheetNameAsPlainPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("frame in a sub-folder") << "<chars/hero.json>/run/a.png" << "chars/hero/run/a.png";
    // A "." part stands for the sheet's own folder and must leave no trace, neither at the end as
    // here nor in the middle as in "<hero.json>/./a.png".
    QTest::newRow("sheet's own folder") << "<chars/hero.json>/." << "chars/hero";
    QTest::newRow("sheet folder without frame part") << "<hero.json>" << "hero";
    QTest::newRow("frame of the sheet's own folder") << "<hero.json>/./a.png" << "hero/a.png";
    // Only a dot after the last slash inside the brackets starts an extension. Cutting at the last
    // dot anywhere would turn "v1.2/hero" into "v1".
    QTest::newRow("dot in a folder, none in the sheet") << "<v1.2/hero>/a.png" << "v1.2/hero/a.png";
    QTest::newRow("plain path unchanged") << "images/run.png" << "images/run.png";
}

void TestSharedFunctions::sheetNameAsPlainPath()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::sheetNameAsPlainPath(name), expected);
}

void TestSharedFunctions::skipUnknownElement_data()
{
    QTest::addColumn<QString>("xml");
    // Held as int so that the token enum needs no metatype registration to be a column. It also
    // decides how the next column is read: as text for Characters, as an element name for a tag,
    // and not at all for Invalid.
    QTest::addColumn<int>("tokenAfter");
    QTest::addColumn<QString>("nameOrTextAfter");

    // The element to skip is always the first <skip>.
    QTest::newRow("nested elements and text")
        << "<root><skip a='1'>text<child><grand/>more</child><!--note--><?pi x?>tail</skip><next/></root>"
        << int(QXmlStreamReader::StartElement) << "next";
    QTest::newRow("empty element") << "<root><skip/><next/></root>"
                                   << int(QXmlStreamReader::StartElement) << "next";
    QTest::newRow("empty element written out") << "<root><skip></skip><next/></root>"
                                               << int(QXmlStreamReader::StartElement) << "next";
    // A skip that stopped at the first </skip> would end two levels too early, so the depth has to
    // be counted rather than the name matched.
    QTest::newRow("same name nested") << "<root><skip><skip><skip/></skip></skip><next/></root>"
                                      << int(QXmlStreamReader::StartElement) << "next";
    QTest::newRow("text follows") << "<root><skip><x/></skip>after</root>"
                                  << int(QXmlStreamReader::Characters) << "after";
    QTest::newRow("parent ends") << "<root><skip><x>t</x></skip></root>"
                                 << int(QXmlStreamReader::EndElement) << "root";
    QTest::newRow("cut off") << "<root><skip><child>text"
                             << int(QXmlStreamReader::Invalid) << "";
}

void TestSharedFunctions::skipUnknownElement()
{
    QFETCH(QString, xml);
    QFETCH(int, tokenAfter);
    QFETCH(QString, nameOrTextAfter);

    QXmlStreamReader reader(xml);
    // The atEnd test ends the loop if the row holds no <skip> or breaks before it; the check below
    // then fails the row instead of letting it hang.
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("skip"))) {
        reader.readNext();
    }
    QVERIFY(reader.isStartElement());

    ::skipUnknownElement(&reader);

    // The call must leave the reader one token past the skipped end tag, not on it. For
    // "<skip/><next/>" the current token is therefore already the start of next.
    QCOMPARE(int(reader.tokenType()), tokenAfter);
    if (reader.isCharacters()) {
        QCOMPARE(reader.text().toString(), nameOrTextAfter);
    } else if (tokenAfter == QXmlStreamReader::Invalid) {
        // The input ran out inside the element, so there is no name to compare; what matters is
        // that the reader reports its end and a caller's loop can stop.
        QVERIFY(reader.atEnd());
    } else {
        QCOMPARE(reader.name().toString(), nameOrTextAfter);
    }
}

void TestSharedFunctions::skipUnknownElementDeepNesting()
{
    // Far deeper than a call per level could take on the stack.
    const int depth = 300000;
    QString xml = QStringLiteral("<root><skip>");
    // Each level adds "<a>" and "</a>", 7 characters, so 300000 levels take 2100000; the 64 spare
    // cover the 33 characters of the wrapping tags.
    xml.reserve(depth * 7 + 64);
    for (int i = 0; i < depth; ++i) {
        xml += QLatin1String("<a>");
    }
    for (int i = 0; i < depth; ++i) {
        xml += QLatin1String("</a>");
    }
    xml += QLatin1String("</skip><next/></root>");

    QXmlStreamReader reader(xml);
    // The first step enters root, the second lands on skip, the position the function is to be
    // called from.
    reader.readNextStartElement();
    reader.readNextStartElement();
    QCOMPARE(reader.name().toString(), QStringLiteral("skip"));

    ::skipUnknownElement(&reader);

    QVERIFY(reader.isStartElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("next"));
}

void TestSharedFunctions::readChildElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("entry");
    // Names in the exact order the child reader must be called with. The next column is the
    // element the reader must stand on afterwards, or "error" when the XML is broken.
    QTest::addColumn<QStringList>("handed");
    QTest::addColumn<QString>("after");

    // The walk is over the children of the first child of <root>. The first
    // letter of a name says what the child reader does: r reads the child
    // whole, s skips it, e enters it, k leaves the reader where it was, i
    // steps past its start tag only; anything else is skipped.
    const QString start = QStringLiteral("start tag");
    const QString named = QStringLiteral("inside, named");
    const QString unnamed = QStringLiteral("inside");
    // r2 is missing from the expected names because its parent s1 is skipped whole; the text,
    // comment and processing instruction are passed over without a call.
    QTest::newRow("in order, past the end tag")
        << "<root><p><r1/><s1><r2/></s1>text<!--c--><?pi x?><r3>t</r3></p><after/></root>" << start
        << QStringList{"r1", "s1", "r3"} << "after";
    // k1 claims to have read its child but has not moved. The walk must notice and pass the child
    // itself: r9 inside it is not handed out, and k1 is not handed out twice.
    QTest::newRow("child reader that does not move")
        << "<root><p><k1><r9/></k1><k2/><r1/></p><after/></root>" << start << QStringList{"k1", "k2", "r1"}
        << "after";
    // The walked element and some entered ones are all called e, so the end of the walk cannot be
    // found by name alone: an inner </e> must not finish it.
    QTest::newRow("entered children, same names inside")
        << "<root><e><e1><e/><r1/><e2><e></e><p/></e2></e1><r2/></e><after/></root>" << start
        << QStringList{"e1", "e", "r1", "e2", "e", "p", "r2"} << "after";
    // After i1 the reader already stands on r1, inside i1. The walk goes on from there, so r1 and
    // i2 are handed out, and the later </i1> must not be taken for the end of p.
    QTest::newRow("stepped past the start tag")
        << "<root><p><i1><r1/><i2/></i1><r2/></p><after/></root>" << start << QStringList{"i1", "r1", "i2", "r2"}
        << "after";
    // The </p> arrives while e1 is still open, which the reader reports as an error. The children
    // met before it are still handed out, and the walk must then stop.
    QTest::newRow("mismatched end tag") << "<root><p><r1/><e1><r2/></p><after/></root>" << start
                                        << QStringList{"r1", "e1", "r2"} << "error";
    QTest::newRow("cut off") << "<root><p><r1/><e1><s1>" << start << QStringList{"r1", "e1", "s1"} << "error";
    QTest::newRow("inside, named") << "<root><p><e1><r1/></e1><i1/><r2/></p><after/></root>" << named
                                   << QStringList{"e1", "r1", "i1", "r2"} << "after";
    // The blank after <p> makes the walk start on a text token, while in the named row above it
    // starts directly on a child's start tag.
    QTest::newRow("inside, unnamed") << "<root><p> <e1><r1/></e1><s1/></p><after/></root>" << unnamed
                                     << QStringList{"e1", "r1", "s1"} << "after";
    // Stepping inside an empty p lands on its own end tag, so the walk must finish at once and
    // still move on to after.
    QTest::newRow("inside, on the end tag") << "<root><p></p><after/></root>" << unnamed << QStringList()
                                            << "after";
    QTest::newRow("no children") << "<root><p/><after/></root>" << start << QStringList() << "after";

    // Far deeper than a call per level could take on the stack.
    const int depth = 100000;
    QString deep = QStringLiteral("<root><p>");
    for (int i = 0; i < depth; ++i)
        deep += QLatin1String("<e>");
    deep += QLatin1String("<r/>");
    for (int i = 0; i < depth; ++i)
        deep += QLatin1String("</e>");
    deep += QLatin1String("</p><after/></root>");
    // One "e" per level and the innermost "r" make 100001 expected names.
    QStringList deepHanded = QVector<QString>(depth, QStringLiteral("e")).toList();
    deepHanded << QStringLiteral("r");
    QTest::newRow("deeply entered") << deep << start << deepHanded << "after";
}

void TestSharedFunctions::readChildElements()
{
    QFETCH(QString, xml);
    QFETCH(QString, entry);
    QFETCH(QStringList, handed);
    QFETCH(QString, after);

    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    reader.readNextStartElement();
    // Copied into a QString because name() only refers to the reader's own buffer, which changes
    // once the reader moves.
    const QString walked = reader.name().toString();
    QStringList seen;
    // Stands in for a real child reader: it records every name, then moves the reader, or leaves
    // it, as the first letter tells. The captured seen list is compared after the walk.
    auto read = [&](const QStringRef& name) {
        seen.append(name.toString());
        if (seen.size() > handed.size())
            return XmlChild::Skip; // a walk that stalls fails instead of spinning
        // An empty name has no first character to look at, so it is mapped to 0 and falls to the
        // default.
        switch (name.isEmpty() ? 0 : name.at(0).unicode()) {
        case 'r':
            // skipCurrentElement stops on the child's end tag; the extra readNext moves past it,
            // so the walk finds the reader beyond the child.
            reader.skipCurrentElement();
            reader.readNext();
            return XmlChild::Read;
        case 'e':
            return XmlChild::Enter;
        case 'k':
            return XmlChild::Read;
        case 'i':
            reader.readNext();
            return XmlChild::Read;
        default:
            return XmlChild::Skip;
        }
    };
    if (entry == QLatin1String("start tag")) {
        ::readChildElements(&reader, read);
    } else {
        // Moves from the start tag of p to the first token inside it, which may be a child, text
        // or the end tag of p.
        reader.readNext();
        if (entry == QLatin1String("inside, named"))
            readChildElementsInside(&reader, walked, read);
        else
            ::readChildElements(&reader, read);
    }

    QCOMPARE(seen, handed);
    while (reader.isWhitespace())
        reader.readNext();
    // The error is looked at first, since after broken XML the reader's name says nothing about
    // where the walk ended.
    QCOMPARE(reader.hasError() ? QStringLiteral("error") : reader.name().toString(), after);
}

// Six decimals, then trailing zeros and a bare point removed: 2.0 is written 2.000000 and cut to
// "2". The cut must stop at the point, or 100 would shrink to "1".
void TestSharedFunctions::qrealToString_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1.5") << 1.5 << "1.5";
    QTest::newRow("2.0") << 2.0 << "2";
    QTest::newRow("rounded to six decimals") << 0.1234567 << "0.123457";
    QTest::newRow("negative") << -0.25 << "-0.25";
    QTest::newRow("zeros before the point kept") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("below six decimals") << 0.0000004 << "0";
    QTest::newRow("large") << 123456789.5 << "123456789.5";
}

void TestSharedFunctions::qrealToString()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::qrealToString(value), expected);
}

// The byte form must give qrealToString's text, exact halves and carries included.
void TestSharedFunctions::appendRealText_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("negative zero") << -0.0;
    // 0.0078125 is 1/128 and exact in binary, so its seventh decimal is a true tie: the result
    // depends on the tie rule, not on a representation error.
    QTest::newRow("exact half at the seventh place") << 0.0078125;
    QTest::newRow("negative exact half") << -0.0078125;
    // Rounding at six decimals carries through every digit, giving 10 with one more digit before
    // the point than the input had.
    QTest::newRow("carry into a new digit") << 9.9999996;
    QTest::newRow("negative carry into a new digit") << -9.9999996;
    QTest::newRow("carry to one") << 0.9999996;
    QTest::newRow("negative rounding to zero") << -0.0000001;
    QTest::newRow("negative rounding away from zero") << -0.0000006;
    // The digits after the sixth place are 51, just over a half, so this must round up to
    // 0.123457; looking for a seventh digit of 5 is not enough to call it a tie.
    QTest::newRow("seventh digit five, not a half") << 0.12345651;
    QTest::newRow("large") << 123456789.5;
    QTest::newRow("beyond the fast range") << 1e16;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
}

void TestSharedFunctions::appendRealText()
{
    QFETCH(double, value);
    // Starts with text in the buffer, so a call that overwrote instead of appending would fail.
    QByteArray out("x=");
    ::appendRealText(out, value);
    QCOMPARE(QString::fromLatin1(out), QStringLiteral("x=") + ::qrealToString(value));
}

void TestSharedFunctions::appendRealTextSweep()
{
    // Dyadic fractions hit exact halves; the others most rounding paths.
    for (int i = -100000; i <= 100000; i += 7) {
        for (double value : {i / 128.0, i / 4096.0, i * 0.0012345678, i * 1e-7, i * 10.000001}) {
            QByteArray out;
            ::appendRealText(out, value);
            // Seventeen significant digits identify a double exactly, so the failing value can be
            // rebuilt from the message. QFAIL returns, so the first mismatch ends the sweep.
            if (QString::fromLatin1(out) != ::qrealToString(value))
                QFAIL(qPrintable(QString::number(value, 'g', 17) + QLatin1String(": ") + QString::fromLatin1(out)));
        }
    }
}

void TestSharedFunctions::paddedNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one digit") << 7 << "_007";
    QTest::newRow("two digits") << 42 << "_042";
    QTest::newRow("three digits") << 999 << "_999";
    QTest::newRow("longer not cut") << 1234 << "_1234";
    // The sign counts towards the width: "-5" is two characters, so one zero goes in front of it,
    // giving "0-5".
    QTest::newRow("negative") << -5 << "_0-5";
}

void TestSharedFunctions::paddedNumber()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(::paddedNumber(number, 3, QStringLiteral("_")), expected);
}

// A free name comes back as it is. A taken one gets "_000" or the next free number, unless it
// already ends in an underscore and three ASCII digits; then counting goes on from that number, as
// walk_005 to walk_006.
void TestSharedFunctions::uniqueName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty list") << "walk" << QStringList() << "walk";
    QTest::newRow("numbered, empty list") << "walk_005" << QStringList() << "walk_005";
    QTest::newRow("free") << "walk" << QStringList{ "run", "walk_000" } << "walk";
    QTest::newRow("taken") << "walk" << QStringList{ "walk" } << "walk_000";
    QTest::newRow("first free number") << "walk" << QStringList{ "walk", "walk_000", "walk_001" }
                                       << "walk_002";
    QTest::newRow("any order") << "arm" << QStringList{ "arm_001", "arm", "arm_000" } << "arm_002";
    QTest::newRow("counts on") << "walk_005" << QStringList{ "walk_005" } << "walk_006";
    QTest::newRow("counts on, carry") << "arm_009" << QStringList{ "arm_009" } << "arm_010";
    QTest::newRow("numbered, free") << "walk_005" << QStringList{ "walk" } << "walk_005";
    // Three digits are a minimum for the written number, not a limit, so 999 is followed by 1000
    // rather than wrapping round.
    QTest::newRow("past 999") << "walk_999" << QStringList{ "walk_999" } << "walk_1000";
    QTest::newRow("letters") << "walk_abc" << QStringList{ "walk_abc" } << "walk_abc_000";
    // "0x1" is three characters long but not three digits; a lenient number parser could accept
    // it, and the name would then count on from the wrong place.
    QTest::newRow("hex-like") << "arm_0x1" << QStringList{ "arm_0x1" } << "arm_0x1_000";
    QTest::newRow("two digits") << "arm_4" << QStringList{ "arm_4" } << "arm_4_000";
    QTest::newRow("case-sensitive") << "Walk" << QStringList{ "walk" } << "Walk";
    QTest::newRow("only a counter") << "_007" << QStringList{ "_007" } << "_008";
    QTest::newRow("too short") << "_07" << QStringList{ "_07" } << "_07_000";

    // A sign, a space or a non-ASCII digit is no counter.
    QTest::newRow("minus, free") << "walk_-12" << QStringList() << "walk_-12";
    QTest::newRow("minus, taken") << "walk_-12" << QStringList{ "walk_-12" } << "walk_-12_000";
    QTest::newRow("plus, free") << "walk_+12" << QStringList{ "walk" } << "walk_+12";
    QTest::newRow("plus, taken") << "walk_+12" << QStringList{ "walk_+12" } << "walk_+12_000";
    QTest::newRow("space, taken") << "walk_ 12" << QStringList{ "walk_ 12" } << "walk_ 12_000";
    QTest::newRow("arabic digits, taken")
        << QString::fromUtf8("walk_\u0661\u0662\u0663") << QStringList{ QString::fromUtf8("walk_\u0661\u0662\u0663") }
        << QString::fromUtf8("walk_\u0661\u0662\u0663_000");
}

void TestSharedFunctions::uniqueName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, names);
    QFETCH(QString, expected);

    const QString result = ::uniqueName(name, names.toVector());
    QCOMPARE(result, expected);
    QVERIFY(!names.contains(result));
    // The set overload must give the same answer as the list one, whatever order the set holds the
    // names in.
    QCOMPARE(::uniqueName(name, QSet<QString>(names.constBegin(), names.constEnd())), expected);
}

// True means the shorter way round goes up in angle. From 350 to 10 the difference is -340, which
// is 20 after adding a turn, so true; from 10 to 350 it is 340, or -20, so false. Equal angles,
// also whole turns apart, give false.
void TestSharedFunctions::clockwise_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("expected");

    QTest::newRow("10 to 20") << 10.0 << 20.0 << true;
    QTest::newRow("20 to 10") << 20.0 << 10.0 << false;
    QTest::newRow("350 to 10, across 360") << 350.0 << 10.0 << true;
    QTest::newRow("10 to 350, across 0") << 10.0 << 350.0 << false;
    // At exactly half a turn both ways are equally long, so the sign of the plain difference
    // decides: 0 to 180 is true, 180 to 0 false. The same holds for 540, which is half a turn
    // after a full one.
    QTest::newRow("half turn up") << 0.0 << 180.0 << true;
    QTest::newRow("half turn down") << 180.0 << 0.0 << false;
    QTest::newRow("same angle") << 45.0 << 45.0 << false;
    QTest::newRow("full turn") << 0.0 << 360.0 << false;
    QTest::newRow("negative angles") << -10.0 << 10.0 << true;
    QTest::newRow("negative across") << 10.0 << -340.0 << true;
    QTest::newRow("same angle, a turn apart") << 10.0 << -350.0 << false;
    QTest::newRow("-190 to 170") << -190.0 << 170.0 << false;
    QTest::newRow("one and a half turns up") << 0.0 << 540.0 << true;
    QTest::newRow("one and a half turns down") << 540.0 << 0.0 << false;
    QTest::newRow("one and a half turns down, from 720") << 720.0 << 180.0 << false;
    QTest::newRow("several turns apart") << 10.0 << 1090.5 << true;
    QTest::newRow("fractions") << 350.5 << 10.25 << true;

    // Would loop for ages turning by 360 at a time.
    const double turns = 360.0 * 1099511627776.0; // 2^40 turns, exact
    QTest::newRow("huge, ahead") << 0.0 << turns + 10.0 << true;
    QTest::newRow("huge, behind") << 0.0 << turns - 10.0 << false;
    QTest::newRow("huge from") << turns + 350.0 << 0.0 << true;

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No direction exists for a NaN or infinite angle, so the answer is false, and the call must
    // not loop or pass the NaN on as true.
    QTest::newRow("nan to") << 0.0 << nan << false;
    QTest::newRow("nan from") << nan << 0.0 << false;
    QTest::newRow("inf to") << 0.0 << inf << false;
    QTest::newRow("-inf from") << -inf << 0.0 << false;
    QTest::newRow("inf both") << inf << inf << false;
}

void TestSharedFunctions::clockwise()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, expected);
    QCOMPARE(::clockwise(from, to), expected);
}

void TestSharedFunctions::clockwiseExtremeAngles()
{
    // The difference overflows; the call must still end, and both
    // directions cannot turn clockwise at once.
    const double max = std::numeric_limits<double>::max();
    const double lowest = std::numeric_limits<double>::lowest();
    // Only the first two pairs overflow to infinity. The others stay finite, but doubles that
    // large lie far more than 360 apart, so no particular direction is expected: both calls may be
    // false, just not both true.
    const double pairs[][2] = { { max, lowest }, { lowest, max }, { 1e300, -1e300 }, { max, 1.0 } };
    for (const auto& pair : pairs) {
        QVERIFY(!(::clockwise(pair[0], pair[1]) && ::clockwise(pair[1], pair[0])));
    }
}

// The class sits in a .cpp file, so its moc output has to be included after it; without that
// include the Q_OBJECT members have no definitions and the test does not link.
QTEST_MAIN(TestSharedFunctions)
#include "tst_sharedfunctions.moc"
