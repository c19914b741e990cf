/*
 * Checks the cluster line, which records for each time which value lines have a key there, and the
 * ValueLineHolder edits that must keep it in step. One test drives a ClusterLine directly through
 * adding and removing references. The other applies thousands of random edits to the holder of an
 * Animation and mirrors each in an Expected map. After an edit, holderFault examines the holder
 * itself and contents turns it into the same map form for comparison with the model.
 */
#include <QtTest>

#include <memory>

#include "variables/keytimechangeinstructionset.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"
#include "variablestestdata.h"

using namespace VariablesTestData;

namespace {

const LineId A(VAR_INT, 7);
const LineId B(VAR_STRING, 2);

// Times are listed in line order, so comparing the result also checks that the keys are sorted.
QVector<int> clusterTimes(const ClusterLine& line)
{
    QVector<int> times;
    for (int i = 0; i < line.keyCount(); ++i)
        times << line.valKey(i)->time();
    return times;
}

// What the holder should hold: per line, time to value text.
using Expected = QMap<QPair<int, int>, QMap<int, QString> >;

// Type and id identify a line in the model because its index can change when the holder is
// refitted to another collection.
QPair<int, int> lineKey(const ValLine& line)
{
    return qMakePair(int(line.varType()), line.id());
}

// The same two flags go to valLineCount and line, so that an index means the same line in both. A
// line without keys still gets an entry, with an empty map.
Expected contents(const ValueLineHolder& holder)
{
    Expected found;
    for (int i = 0; i < holder.valLineCount(false, true); ++i) {
        const ValLine* line = holder.line(i, false, true);
        QMap<int, QString>& keys = found[lineKey(*line)];
        for (int k = 0; k < line->keyCount(); ++k)
            keys.insert(line->valKey(k)->time(), keyText(line->valKey(k)));
    }
    return found;
}

// The caller owns the returned key. Different values give different texts for the string, int and
// float types, so a stale key is noticed; tag states repeat after 15 values.
ValKey* newKey(VarType type, int value)
{
    switch (type) {
    case VAR_STRING: return new StringKey(QString::number(value));
    case VAR_INT: return new IntKey(value);
    case VAR_FLOAT: return new FloatKey(value + 0.5);
    default: {
        TagKey* key = new TagKey();
        ValueLineHolder pass;
        key->setTagState({value % 3, value % 5}, &pass);
        return key;
    }
    }
}

}

class TestCluster : public QObject
{
    Q_OBJECT

private slots:
    void keysAndChildren()
    {
        ValueLineHolder pass;
        ClusterLine line;
        // Adding the same line twice at one time leaves one reference, while B joins the existing
        // key instead of making a second one.
        line.addKeyToCluster(A, 500, 1000, &pass);
        line.addKeyToCluster(A, 500, 1000, &pass);
        line.addKeyToCluster(B, 500, 1000, &pass);
        QCOMPARE(line.keyCount(), 1);
        QCOMPARE(line.cluster(0)->childLineIds(), QVector<LineId>({A, B}));
        // Index -1 means the last child. An index past the end, or -1 on a key without children,
        // gives a default LineId.
        QCOMPARE(line.cluster(0)->childLineId(-1), B);
        QCOMPARE(line.cluster(0)->childLineId(2), LineId());
        QCOMPARE(ClusterKey().childLineId(-1), LineId());

        // Two refused additions: 1001 lies past the length of 1000, and a null holder blocks the
        // edit. The length itself is a valid time, as the next addition shows.
        line.addKeyToCluster(A, 1001, 1000, &pass);
        line.addKeyToCluster(A, 300, 1000, nullptr);
        QCOMPARE(clusterTimes(line), QVector<int>({500}));
        line.addKeyToCluster(A, 1000, 1000, &pass);
        line.addKeyToCluster(A, 700, 1000, &pass);
        line.addKeyToCluster(A, 300, 1000, &pass);
        QCOMPARE(clusterTimes(line), QVector<int>({300, 500, 700, 1000}));
        QVERIFY(line.cluster(0)->uid() != line.cluster(2)->uid());

        // Removing A leaves B, so the key at 500 stays. Removing at 400, where there is no key, or
        // with a null holder changes nothing. Only when B goes as well does the key disappear.
        line.deleteKeyFromCluster(LineTimeId(A, 500), &pass);
        QCOMPARE(line.cluster(1)->childLineIds(), QVector<LineId>({B}));
        line.deleteKeyFromCluster(LineTimeId(B, 400), &pass);
        line.deleteKeyFromCluster(LineTimeId(B, 500), nullptr);
        QCOMPARE(line.keyCount(), 4);
        line.deleteKeyFromCluster(LineTimeId(B, 500), &pass);
        QCOMPARE(clusterTimes(line), QVector<int>({300, 700, 1000}));

        // The key at 1000 now refers to both lines, those at 300 and 700 to A alone. Dropping A
        // therefore removes two keys and leaves the one at 1000 with B.
        line.addKeyToCluster(B, 1000, 1000, &pass);
        line.deleteReferencesToLine(A, nullptr);
        QCOMPARE(line.keyCount(), 3);
        line.deleteReferencesToLine(A, &pass);
        QCOMPARE(clusterTimes(line), QVector<int>({1000}));
        QCOMPARE(line.cluster(0)->childLineIds(), QVector<LineId>({B}));
        QVERIFY(!line.cluster(-1));
        QVERIFY(!line.valKey(line.keyCount()));
        line.deleteKey(0, nullptr);
        QCOMPARE(line.keyCount(), 1);
    }

    // Random sequences of every holder edit, each checked against a plain
    // map of what the lines should hold and against the cluster invariant.
    void invariantsHoldUnderRandomEdits()
    {
        const int length = 60;
        ValInfoCollection all;
        all.addValInfoWithoutUndo(QStringLiteral("s1"), QVariant(), VAR_STRING, 1001);
        all.addValInfoWithoutUndo(QStringLiteral("i1"), QVariant(), VAR_INT, 1002);
        all.addValInfoWithoutUndo(QStringLiteral("s2"), QVariant(), VAR_STRING, 1003);
        all.addValInfoWithoutUndo(QStringLiteral("f1"), QVariant(), VAR_FLOAT, 1004);
        all.addValInfoWithoutUndo(QStringLiteral("i2"), QVariant(), VAR_INT, 1005);
        // Holds two of the five lines in the opposite order, so refitting has to match lines by id
        // and not by position.
        ValInfoCollection some;
        some.addValInfoWithoutUndo(QStringLiteral("i2"), QVariant(), VAR_INT, 1005);
        some.addValInfoWithoutUndo(QStringLiteral("s2"), QVariant(), VAR_STRING, 1003);

        Animation animation;
        ValueLineHolder& holder = *animation.valueLines();
        holder.setValsToCollection(all);
        Expected expected = contents(holder);
        // The fixed seed makes a failure come back at the same step. Adding or removing a draw
        // anywhere in the loop changes all that follows it.
        QRandomGenerator random(20240611);

        for (int step = 0; step < 3000; ++step) {
            // Taken anew at each step, since refitting changes the number of lines.
            const int lineCount = holder.valLineCount(false, true);
            const int index = random.bounded(lineCount);
            const LineId id = holder.lineIdFromIndex(index, false, true);
            const QPair<int, int> name = qMakePair(int(id.type), id.id);
            // Draws -3 to 63, so some times fall outside the valid range of 0 to 60, both ends
            // included.
            const int time = random.bounded(-3, length + 4);
            const int operation = random.bounded(100);
            QString what;

            if (operation < 40) {
                what = QStringLiteral("set %1/%2 at %3").arg(id.type).arg(id.id).arg(time);
                std::unique_ptr<ValKey> key(newKey(id.type, step));
                key->setTime(time, &holder);
                // The test keeps ownership of the key and reads it again below. A time out of
                // range must leave the line as it was.
                holder.setKey(id, key.get(), length);
                if (time >= 0 && time <= length)
                    expected[name].insert(time, keyText(key.get()));
            } else if (operation < 55) {
                const ValLine* line = holder.line(index, false, true);
                if (line->keyCount() == 0)
                    continue;
                // setKey must recognise the clone as a key already on the line and move it, where
                // a new key would be added beside the old one.
                std::unique_ptr<ValKey> moved(line->valKey(random.bounded(line->keyCount()))->clone(false));
                const int oldTime = moved->time();
                what = QStringLiteral("move %1/%2 from %3 to %4").arg(id.type).arg(id.id).arg(oldTime).arg(time);
                moved->setTime(time, &holder);
                // Ids are unique among the value lines, so the id alone must find the line. Tag
                // lines are addressed with their type.
                const LineId byAnyType(VAR_ANY, id.id);
                holder.setKey(id.type == VAR_TAG ? id : byAnyType, moved.get(), length);
                // A move out of range is refused and the key stays at its old time. Removing
                // before inserting keeps the entry when both times are equal.
                if (time >= 0 && time <= length) {
                    expected[name].remove(oldTime);
                    expected[name].insert(time, keyText(moved.get()));
                }
            } else if (operation < 75) {
                what = QStringLiteral("delete %1/%2 at %3").arg(id.type).arg(id.id).arg(time);
                // The time may be out of range or have no key; then neither the holder nor the map
                // changes.
                holder.deleteKey(LineTimeId(id, time));
                expected[name].remove(time);
            } else if (operation < 80) {
                what = QStringLiteral("refit to some");
                holder.setValsToCollection(some);
                for (auto it = expected.begin(); it != expected.end();) {
                    // Tag lines survive whatever the collection holds; other lines are dropped
                    // with their keys.
                    const bool kept = it.key().first == VAR_TAG || some.indexFromId(it.key().second) >= 0;
                    it = kept ? it + 1 : expected.erase(it);
                }
            } else if (operation < 85) {
                what = QStringLiteral("refit to all");
                // Lines that come back are empty. The model needs no new entries, as the final
                // comparison reads a missing line as an empty map.
                holder.setValsToCollection(all);
            } else if (operation < 88) {
                what = QStringLiteral("offset there and back");
                // Times up to 60 reach 97 in between, so shifting must not drop keys beyond the
                // length. The cluster line has to agree at the shifted times too, hence the check
                // halfway.
                holder.offsetAllKeys(37);
                QVERIFY2(holderFault(holder).isEmpty(), qPrintable(holderFault(holder)));
                holder.offsetAllKeys(-37);
            } else if (operation < 90) {
                what = QStringLiteral("clear");
                holder.clearAllKeys();
                for (auto& keys : expected)
                    keys.clear();
            } else if (operation < 95) {
                what = QStringLiteral("move lines");
                KeyTimeChangeInstructionSet moves;
                Expected moved = contents(holder);
                for (int i = 0; i < lineCount; ++i) {
                    const ValLine* line = holder.line(i, false, true);
                    QMap<int, QString>& keys = moved[lineKey(*line)];
                    QVector<QPair<int, QString> > arriving;
                    for (int k = 0; k < line->keyCount(); ++k) {
                        // A key left out of the set stays where it is.
                        if (random.bounded(4) == 0)
                            continue;
                        const int oldTime = line->valKey(k)->time();
                        const int newTime = random.bounded(-2, length + 3);
                        moves.appendChange(i, oldTime, newTime);
                        if (newTime == oldTime)
                            continue;
                        // Old times are removed in this pass and new ones inserted after it. With
                        // moves 10 to 20 and 20 to 30, inserting at once would let the second move
                        // delete the key that had just arrived at 20. Unlike a single move, one
                        // that ends out of range removes the key.
                        keys.remove(oldTime);
                        if (newTime >= 0 && newTime <= length)
                            arriving.append(qMakePair(newTime, keyText(line->valKey(k))));
                    }
                    for (const QPair<int, QString>& key : arriving)
                        keys.insert(key.first, key.second);
                }
                holder.setLinesToMovedLinesCommand(moves, length, &animation, false);
                // A key moved onto another's time replaces it; of two moved onto one time the one set last stays.
                const Expected actual = contents(holder);
                // Only times are compared here. Which text remains after a collision depends on
                // the order in which keys are set, so the model then takes the texts from the
                // holder.
                for (auto it = moved.begin(); it != moved.end(); ++it)
                    QCOMPARE(actual.value(it.key()).keys(), it.value().keys());
                expected = actual;
            } else {
                what = QStringLiteral("paste a part of itself");
                // One list of times per line, in the holder's index order; a line with nothing
                // picked keeps an empty list.
                QVector<QVector<int> > picked(lineCount);
                for (int i = 0; i < lineCount; ++i) {
                    const ValLine* line = holder.line(i, false, true);
                    for (int k = 0; k < line->keyCount(); ++k) {
                        if (random.bounded(2) == 0)
                            picked[i] << line->valKey(k)->time();
                    }
                }
                const ValueLineHolder part = holder.copyOfSpecified(picked, length);
                QVERIFY2(holderFault(part).isEmpty(), qPrintable(holderFault(part)));
                const int offset = random.bounded(-10, 11);
                holder.pasteAtOffsetCommand(&part, offset, length, &animation, false);
                for (int i = 0; i < lineCount; ++i) {
                    const ValLine* line = part.line(i, false, true);
                    for (int k = 0; k < line->keyCount(); ++k) {
                        // Pasted keys replace those already at their time, and keys shifted out of
                        // range are dropped: with offset 10, a key at 55 would land on 65, past
                        // 60.
                        const int pastedTime = line->valKey(k)->time() + offset;
                        if (pastedTime >= 0 && pastedTime <= length)
                            expected[lineKey(*line)].insert(pastedTime, keyText(line->valKey(k)));
                    }
                }
            }

            // Checked before the contents, so a broken invariant is reported as such, with the
            // step and the edit that caused it.
            const QString fault = holderFault(holder);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1 (%2): %3").arg(step).arg(what, fault)));
            const Expected actual = contents(holder);
            for (auto it = actual.begin(); it != actual.end(); ++it) {
                if (expected.value(it.key()) != it.value())
                    QFAIL(qPrintable(QStringLiteral("step %1 (%2): %3").arg(step).arg(what, describe(holder))));
            }
        }
    }
};

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
