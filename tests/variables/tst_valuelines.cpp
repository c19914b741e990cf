/*
 * Tests the single key lines and their keys: type names and ids, uids and copies, the value at a
 * time, temporary keys, and inserting, replacing and moving keys. Lines are filled directly, with
 * an empty ValueLineHolder passed along because setters ignore calls that come without one. Table
 * rows state a value for a time, and -7 in the int rows marks where the line fell back to the
 * caller's default. Key uids and the global uid counter are compared to tell a key that was kept
 * from one that was made anew.
 */
#include <QtTest>

#include <memory>

#include "variables/valinfo.h"
#include "variables/valuelineholder.h"

namespace {

// The value is a double so that one table type serves both int and float lines; intLine cuts it to
// an int.
struct KeySpec
{
    int time;
    double value;
};

// The curve goes on the first key because a key's curve shapes the stretch from it to the next
// key. With an instant curve the line holds the first value until the second key is reached.
IntLine intLine(const QVector<KeySpec>& keys, const TweenInfo& firstCurve = TweenInfo())
{
    ValueLineHolder pass;
    IntLine line(1);
    for (int i = 0; i < keys.size(); ++i) {
        IntKey key(int(keys.at(i).value));
        key.setTime(keys.at(i).time, &pass);
        if (i == 0)
            key.setCurve(firstCurve);
        // The large length keeps the range check out of the way, so rows can use any time up to a
        // million.
        line.setKey(&key, &pass, 1000000);
    }
    return line;
}

FloatLine floatLine(const QVector<KeySpec>& keys)
{
    ValueLineHolder pass;
    FloatLine line(2);
    for (const KeySpec& spec : keys) {
        FloatKey key(spec.value);
        key.setTime(spec.time, &pass);
        line.setKey(&key, &pass, 1000000);
    }
    return line;
}

QVector<int> times(const ValLine& line)
{
    QVector<int> found;
    for (int i = 0; i < line.keyCount(); ++i)
        found << line.valKey(i)->time();
    return found;
}

}

// Needed for key lists as QTest columns, which are stored by meta type.
Q_DECLARE_METATYPE(QVector<KeySpec>)

class TestValueLines : public QObject
{
    Q_OBJECT

private slots:
    void typeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readBack");
        // The names don't always lead back to the same code: VAR_ANY has none of its own and is
        // written as "invalid", which reads back as 1. Codes outside the range, 7 and -1, do the
        // same.
        QTest::newRow("any") << 0 << "invalid" << 1;
        QTest::newRow("invalid") << 1 << "invalid" << 1;
        QTest::newRow("cluster") << 2 << "cluster" << 2;
        QTest::newRow("string") << 3 << "string" << 3;
        QTest::newRow("int") << 4 << "int" << 4;
        QTest::newRow("float") << 5 << "float" << 5;
        QTest::newRow("tag") << 6 << "tag" << 6;
        QTest::newRow("past the end") << 7 << "invalid" << 1;
        QTest::newRow("negative") << -1 << "invalid" << 1;
    }

    void typeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(int, readBack);
        QCOMPARE(varTypeToString(VarType(code)), name);
        QCOMPARE(int(varTypeFromString(name)), readBack);
    }

    void identifiers()
    {
        // Names are matched with case, and unknown or empty ones give VAR_INVALID.
        QCOMPARE(varTypeFromString(QStringLiteral("Int")), VAR_INVALID);
        QCOMPARE(varTypeFromString(QString()), VAR_INVALID);
        const LineTimeId empty;
        QCOMPARE(empty.type, VAR_INVALID);
        QCOMPARE(empty.id, -32000);
        QCOMPARE(empty.time, -1);

        ValueLineHolder holder;
        // A LineId can be made from a line or from a definition. The tag and cluster lines exist
        // once per holder and carry -32000 as their id.
        QCOMPARE(LineId(holder.tagLine), LineId(VAR_TAG, -32000));
        QCOMPARE(LineId(holder.clusterLine), LineId(VAR_CLUSTER, -32000));
        QCOMPARE(LineId(StringLine(7)), LineId(VAR_STRING, 7));
        QCOMPARE(LineId(ValInfo(QStringLiteral("speed"), 1.0, VAR_FLOAT, 12)), LineId(VAR_FLOAT, 12));
        QCOMPARE(LineTimeId(LineId(VAR_INT, 3), 40).lineId(), LineId(VAR_INT, 3));
        QVERIFY(LineId(VAR_INT, 3) != LineId(VAR_FLOAT, 3));
    }

    void keyUidsAndCopies()
    {
        ValueLineHolder pass;
        // The counter holds the next uid to be given out. It is read before the first key, as
        // constructing a key draws one.
        const int start = ValKey::currentUniqueId;
        IntKey key(5);
        QCOMPARE(key.uid(), start);
        QCOMPARE(ValKey::currentUniqueId, start + 1);

        // clone(false) is the same key again, with its uid; clone(true) is a new key that draws
        // the next uid.
        std::unique_ptr<ValKey> same(key.clone(false));
        QCOMPARE(same->uid(), key.uid());
        QCOMPARE(ValKey::currentUniqueId, start + 1);
        std::unique_ptr<ValKey> fresh(key.clone(true));
        QCOMPARE(fresh->uid(), start + 1);
        QCOMPARE(ValKey::currentUniqueId, start + 2);
        QCOMPARE(fresh->valAsVariant(), QVariant(5));

        // Keying copies keys in without drawing uids.
        IntLine line(1);
        // The times come out of order on purpose of the check below: the line sorts by time, so
        // the later key at 50 has to end up at index 0.
        for (int time : {300, 100, 200}) {
            IntKey at(time);
            at.setTime(time, &pass);
            line.setKey(&at, &pass, 1000);
        }
        const int afterKeying = ValKey::currentUniqueId;
        IntKey late(9);
        late.setTime(50, &pass);
        line.setKey(&late, &pass, 1000);
        // The one uid drawn belongs to the constructor of the late key; setKey copies it in under
        // that uid.
        QCOMPARE(ValKey::currentUniqueId, afterKeying + 1);
        QCOMPARE(line.valKey(0)->uid(), late.uid());

        // A value change leaves time, uid and curve alone.
        IntKey changed(1);
        changed.setCurve(TweenInfo::instantInfo());
        changed.setTime(70, &pass);
        const int uid = changed.uid();
        // Text that is no number turns into 0 and is not refused.
        changed.setValToVariant(QStringLiteral("not a number"));
        QCOMPARE(changed.value(), 0);
        QCOMPARE(changed.time(), 70);
        QCOMPARE(changed.uid(), uid);
        QVERIFY(changed.curve().isInstant());
        // Without a holder the call is ignored and the time stays 70.
        changed.setTime(80, static_cast<ValueLineHolder*>(nullptr));
        QCOMPARE(changed.time(), 70);
    }

    void intValues_data()
    {
        QTest::addColumn<QVector<KeySpec> >("keys");
        QTest::addColumn<bool>("instant");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("looping");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("expected");

        const QVector<KeySpec> ramp{{0, 0}, {1000, 10}};
        QTest::newRow("exact third of the way") << ramp << false << 2000 << false << 300 << 3;
        QTest::newRow("exact 0.7") << ramp << false << 2000 << false << 700 << 7;
        QTest::newRow("exact 29 of 100") << QVector<KeySpec>{{0, 0}, {100, 100}} << false << 100 << false << 29 << 29;
        QTest::newRow("half way") << ramp << false << 2000 << false << 500 << 5;
        // Int values are cut, not rounded: 999 of 1000 on the way to 10 is 9.99 and gives 9.
        QTest::newRow("9.99 truncates") << ramp << false << 2000 << false << 999 << 9;
        QTest::newRow("after the last key") << ramp << false << 2000 << false << 1500 << 10;
        // Times above the length or below zero get the default, even though the line has keys.
        QTest::newRow("past the length") << ramp << false << 2000 << false << 2001 << -7;
        QTest::newRow("before zero") << ramp << false << 2000 << false << -1 << -7;
        QTest::newRow("instant before the key") << ramp << true << 2000 << false << 999 << 0;
        QTest::newRow("instant at the key") << ramp << true << 2000 << false << 1000 << 10;
        QTest::newRow("negative truncates toward zero")
            << QVector<KeySpec>{{0, 0}, {1000, -10}} << false << 1000 << false << 550 << -5;
        const QVector<KeySpec> inner{{100, 10}, {800, 80}};
        // Looping tweens from the last key over the end to the first: 200 from 800 to 1000 plus
        // 100 up to the first key make 300. At 900 a third is done, 80 - 70 / 3 = 56.67, cut to
        // 56.
        QTest::newRow("looping after the last key") << inner << false << 1000 << true << 900 << 56;
        // At 50 the tween is 200 + 50 = 250 of 300 along: 80 - 70 * 5 / 6 = 21.67, cut to 21.
        QTest::newRow("looping before the first key") << inner << false << 1000 << true << 50 << 21;
        QTest::newRow("no looping after the last key") << inner << false << 1000 << false << 900 << 80;
        QTest::newRow("no looping before the first key") << inner << false << 1000 << false << 50 << 10;
        // With a single key there is nothing to tween to, so its value holds at all times in the
        // animation, before it as well.
        QTest::newRow("one key, looping") << QVector<KeySpec>{{400, 4}} << false << 1000 << true << 100 << 4;
        QTest::newRow("one key") << QVector<KeySpec>{{400, 4}} << false << 1000 << false << 900 << 4;
        QTest::newRow("no keys") << QVector<KeySpec>() << false << 1000 << true << 500 << -7;
    }

    void intValues()
    {
        QFETCH(QVector<KeySpec>, keys);
        QFETCH(bool, instant);
        QFETCH(int, length);
        QFETCH(bool, looping);
        QFETCH(int, time);
        QFETCH(int, expected);
        const IntLine line = intLine(keys, instant ? TweenInfo::instantInfo() : TweenInfo());
        QCOMPARE(line.valFromTime(time, looping, -7, length), expected);
    }

    void intInterpolationKeepsWholeResults()
    {
        // Every whole result of a linear ramp must come out exactly.
        for (int span : {3, 7, 10, 49, 100, 999}) {
            // Plain truncation would fail here. As doubles, 0.29 * 100 comes out slightly below 29
            // and would be cut to 28.
            for (int step = 0; step <= 1000; ++step) {
                const int exact = span * step;
                // Steps whose exact result isn't whole are left out. For a span of 10, step 300
                // gives 3000 and is checked against 3, while step 350 gives 3500 and is skipped.
                if (exact % 1000 != 0)
                    continue;
                QCOMPARE(IntLine::interpolate(0, span, step / 1000.0), exact / 1000);
                QCOMPARE(IntLine::interpolate(0, -span, step / 1000.0), -exact / 1000);
            }
        }
        // Whatever tolerance saves the whole results must stay small enough that 9.99 is still cut
        // to 9.
        QCOMPARE(IntLine::interpolate(0, 10, 0.999), 9);
        // 2000000000 - 4000000000 * 2 is -6000000000, which doesn't fit an int; the result has to
        // stop at the smallest int.
        QCOMPARE(IntLine::interpolate(2000000000, -2000000000, 2.0), std::numeric_limits<int>::min());
    }

    void floatValues_data()
    {
        QTest::addColumn<bool>("looping");
        QTest::addColumn<int>("time");
        QTest::addColumn<double>("expected");
        // Same wrap as in the int rows, without the cut: a gap of 300 with 100 of it passed at 900
        // and 250 passed at 50.
        QTest::newRow("looping after the last key") << true << 900 << 8.0 + (1.0 - 8.0) / 3.0;
        QTest::newRow("looping before the first key") << true << 50 << 8.0 + (1.0 - 8.0) * 5.0 / 6.0;
        QTest::newRow("between keys") << true << 450 << 4.5;
        QTest::newRow("no looping before the first key") << false << 50 << 1.0;
        QTest::newRow("no looping after the last key") << false << 900 << 8.0;
    }

    void floatValues()
    {
        QFETCH(bool, looping);
        QFETCH(int, time);
        QFETCH(double, expected);
        const FloatLine line = floatLine({{100, 1.0}, {800, 8.0}});
        // qFuzzyCompare is relative and doesn't work against zero; no expected value in the table
        // is zero.
        QVERIFY(qFuzzyCompare(line.valFromTime(time, looping, -1.0, 1000), expected));
        QCOMPARE(FloatLine(3).valFromTime(time, looping, 2.5, 1000), 2.5);
    }

    void tempKeysStayInsideTheAnimation_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("string") << int(VAR_STRING);
        QTest::newRow("int") << int(VAR_INT);
        QTest::newRow("float") << int(VAR_FLOAT);
        QTest::newRow("tag") << int(VAR_TAG);
        QTest::newRow("cluster") << int(VAR_CLUSTER);
    }

    void tempKeysStayInsideTheAnimation()
    {
        QFETCH(int, type);
        ValueLineHolder holder;
        holder.stringLines.append(StringLine(1));
        holder.intLines.append(IntLine(1));
        holder.floatLines.append(FloatLine(1));
        // The holder doesn't give out the cluster line by id, so it is taken from the member. For
        // the tag line the id 1 is ignored.
        const ValLine* line = type == VAR_CLUSTER ? static_cast<const ValLine*>(&holder.clusterLine)
                                                  : holder.line(LineId(VarType(type), 1));
        QVERIFY(line);
        // The caller owns the returned key, hence the unique_ptr. The length itself is still a
        // valid time; one past it, or a negative time even with looping, gives null.
        std::unique_ptr<ValKey> atLength(line->createTempKeyFromTime(1000, false, 2.5, 1000));
        QVERIFY(atLength);
        QCOMPARE(atLength->time(), 1000);
        QCOMPARE(int(atLength->varType()), type);
        QVERIFY(!std::unique_ptr<ValKey>(line->createTempKeyFromTime(1001, false, 2.5, 1000)));
        QVERIFY(!std::unique_ptr<ValKey>(line->createTempKeyFromTime(-1, true, 2.5, 1000)));
    }

    void tempKeysWithoutKeysTakeTheDefault()
    {
        std::unique_ptr<ValKey> intKey(IntLine(1).createTempKeyFromTime(10, false, 7, 100));
        std::unique_ptr<ValKey> floatKey(FloatLine(1).createTempKeyFromTime(10, false, 2.5, 100));
        // String and tag lines don't use the default they are given: without keys they yield an
        // empty string and an empty state.
        std::unique_ptr<ValKey> stringKey(StringLine(1).createTempKeyFromTime(10, false, "unused", 100));
        std::unique_ptr<ValKey> tagKey(TagLine().createTempKeyFromTime(10, false, QVariant(), 100));
        QCOMPARE(intKey->valAsVariant(), QVariant(7));
        QCOMPARE(floatKey->valAsVariant(), QVariant(2.5));
        QCOMPARE(stringKey->valAsVariant(), QVariant(QString()));
        QVERIFY(static_cast<TagKey*>(tagKey.get())->state().isEmpty());
        QVERIFY(static_cast<TweenableKey*>(intKey.get())->curve().isLinear());
    }

    void stringTempKeyCopiesTheKeyInForce()
    {
        ValueLineHolder pass;
        StringLine line(1);
        StringKey first(QStringLiteral("first"));
        StringKey second(QStringLiteral("second"));
        second.setTime(500, &pass);
        line.setKey(&first, &pass, 1000);
        line.setKey(&second, &pass, 1000);

        // Strings can't be tweened, so the temporary key takes the text of the key in force, with
        // the requested time and a uid of its own.
        std::unique_ptr<ValKey> late(line.createTempKeyFromTime(700, false, QVariant(), 1000));
        QCOMPARE(late->time(), 700);
        QCOMPARE(late->valAsVariant().toString(), QStringLiteral("second"));
        QVERIFY(late->uid() != second.uid());
        std::unique_ptr<ValKey> early(line.createTempKeyFromTime(200, false, QVariant(), 1000));
        QCOMPARE(early->valAsVariant().toString(), QStringLiteral("first"));
    }

    void lineKeying()
    {
        ValueLineHolder pass;
        IntLine line(1);
        // Each call builds a new key with a new uid, so a hit on an occupied time is a replacement
        // and not a move.
        auto set = [&](int time, int value) {
            IntKey key(value);
            key.setTime(time, &pass);
            line.setKey(&key, &pass, 1000);
            return key.uid();
        };
        set(1000, 1);
        set(1001, 2);
        set(-1, 3);
        set(0, 4);
        QCOMPARE(times(line), QVector<int>({0, 1000}));

        set(1000, 5);
        QCOMPARE(times(line), QVector<int>({0, 1000}));
        QCOMPARE(line.valKey(1)->valAsVariant(), QVariant(5));

        // Set again under its uid the key moves; a fresh uid adds a key.
        std::unique_ptr<ValKey> moved(line.valKey(0)->clone(false));
        // The clone keeps the uid of the key at 0. Setting it at 400 therefore removes the key at
        // 0, where a key with another uid would have been added beside it.
        moved->setTime(400, &pass);
        line.setKey(moved.get(), &pass, 1000);
        QCOMPARE(times(line), QVector<int>({400, 1000}));
        std::unique_ptr<ValKey> copy(line.valKey(0)->clone(true));
        copy->setTime(600, &pass);
        line.setKey(copy.get(), &pass, 1000);
        QCOMPARE(times(line), QVector<int>({400, 600, 1000}));

        // All of these calls must be ignored: a key of another type, a missing holder, a missing
        // key, and indices just outside the three keys.
        FloatKey wrongType(1.0);
        line.setKey(&wrongType, &pass, 1000);
        IntKey noHolder(1);
        line.setKey(&noHolder, nullptr, 1000);
        line.setKey(nullptr, &pass, 1000);
        line.deleteKey(0, nullptr);
        line.deleteKey(3, &pass);
        line.deleteKey(-1, &pass);
        line.insertKey(&noHolder, 0, nullptr);
        QCOMPARE(times(line), QVector<int>({400, 600, 1000}));
        QVERIFY(!line.valKey(-1));
        QVERIFY(!line.valKey(3));

        // Gives the index a new key would take: 500 goes between 400 and 600 at 1, and 1200 goes
        // to the end at 3. An occupied time and one past the length give -1.
        QCOMPARE(line.insertionPointFromTime(500, 1000), 1);
        QCOMPARE(line.insertionPointFromTime(1200, 2000), 3);
        QCOMPARE(line.insertionPointFromTime(100, 1000), 0);
        QCOMPARE(line.insertionPointFromTime(600, 1000), -1);
        QCOMPARE(line.insertionPointFromTime(1001, 1000), -1);
        QCOMPARE(IntLine().insertionPointFromTime(5, 10), 0);
    }

    void keyInForce()
    {
        const IntLine line = intLine({{100, 1}, {500, 5}});
        QCOMPARE(line.currentKeyFromTime(300, false)->time(), 100);
        QCOMPARE(line.currentKeyFromTime(500, false)->time(), 500);
        QCOMPARE(line.currentKeyFromTime(50, true)->time(), 500);
        // Before the first key, without looping, a line answers with its first key. A tag state
        // asked at such a time is empty instead.
        QCOMPARE(line.currentKeyFromTime(50, false)->time(), 100);
        QVERIFY(!IntLine().currentKeyFromTime(50, true));
    }

    void movingAKey_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("withHolder");
        QTest::addColumn<QVector<KeySpec> >("expected");

        const QVector<KeySpec> unchanged{{100, 1}, {500, 5}, {900, 9}};
        QTest::newRow("later, past a key") << 100 << 700 << true << QVector<KeySpec>{{500, 5}, {700, 1}, {900, 9}};
        QTest::newRow("earlier, before all") << 900 << 0 << true << QVector<KeySpec>{{0, 9}, {100, 1}, {500, 5}};
        // The moved key wins: the one that stood at 500 is removed, and the value 1 is found there
        // now.
        QTest::newRow("onto another key") << 100 << 500 << true << QVector<KeySpec>{{500, 1}, {900, 9}};
        QTest::newRow("to the length") << 500 << 1000 << true << QVector<KeySpec>{{100, 1}, {900, 9}, {1000, 5}};
        // From this row on the move has no effect, each time for a different reason, and the line
        // must stay as it was.
        QTest::newRow("to its own time") << 500 << 500 << true << unchanged;
        QTest::newRow("past the length") << 100 << 1001 << true << unchanged;
        QTest::newRow("below zero") << 100 << -1 << true << unchanged;
        QTest::newRow("no key at the time") << 300 << 700 << true << unchanged;
        QTest::newRow("no holder") << 100 << 700 << false << unchanged;
    }

    // The moved key is the same key: uid, value and curve go with it.
    void movingAKey()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, withHolder);
        QFETCH(QVector<KeySpec>, expected);
        ValueLineHolder holder;
        // Only the key with value 1 gets the instant curve, which makes it possible to tell below
        // whether the curve travelled with its key.
        IntLine line = intLine({{100, 1}, {500, 5}, {900, 9}}, TweenInfo::instantInfo());
        // Null in the row that starts from a time without a key.
        const ValKey* moving = line.keyFromExactTime(from);
        const int movedUid = moving ? moving->uid() : -1;
        const QVariant movedValue = moving ? moving->valAsVariant() : QVariant();
        const int counter = ValKey::currentUniqueId;

        line.setKeyTime(LineTimeId(LineId(line), from), to, 1000, withHolder ? &holder : nullptr);
        QCOMPARE(line.keyCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const IntKey* key = static_cast<const IntKey*>(line.valKey(i));
            QCOMPARE(key->time(), expected.at(i).time);
            QCOMPARE(key->value(), int(expected.at(i).value));
            QCOMPARE(key->curve().isInstant(), key->value() == 1);
        }
        // Moving draws no uid; a move done by making a new key would raise the counter.
        QCOMPARE(ValKey::currentUniqueId, counter);
        const ValKey* atTarget = line.keyFromExactTime(to);
        // A refused move usually leaves no key at the target time, so the uid is compared just
        // where the moved value is found there.
        if (atTarget && atTarget->valAsVariant() == movedValue)
            QCOMPARE(atTarget->uid(), movedUid);
    }
};

QTEST_MAIN(TestValueLines)
#include "tst_valuelines.moc"
