#include <QtTest>

#include <random>

#include "packing/maxrectsbinpack.h"

using rbp::MaxRectsBinPack;
using rbp::Rect;

Q_DECLARE_METATYPE(rbp::MaxRectsBinPack::FreeRectChoiceHeuristic)

namespace {

QString text(const Rect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

bool overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The free list kept the plain way: every free rectangle the placed one
// overlaps is split and erased where it stands, then all pairs are pruned.
std::vector<Rect> plainFreeListAfter(std::vector<Rect> free, const Rect& placed)
{
    const size_t count = free.size();
    size_t i = 0;
    for (size_t walked = 0; walked < count; ++walked) {
        const Rect f = free[i];
        if (!overlap(f, placed)) {
            ++i;
            continue;
        }
        if (placed.y > f.y)
            free.push_back({f.x, f.y, f.width, placed.y - f.y});
        if (placed.y + placed.height < f.y + f.height)
            free.push_back({f.x, placed.y + placed.height, f.width, f.y + f.height - placed.y - placed.height});
        if (placed.x > f.x)
            free.push_back({f.x, f.y, placed.x - f.x, f.height});
        if (placed.x + placed.width < f.x + f.width)
            free.push_back({placed.x + placed.width, f.y, f.x + f.width - placed.x - placed.width, f.height});
        free.erase(free.begin() + i);
    }
    for (size_t a = 0; a < free.size(); ++a) {
        for (size_t b = a + 1; b < free.size(); ++b) {
            if (rbp::IsContainedIn(free[a], free[b])) {
                free.erase(free.begin() + a);
                b = a;
                continue;
            }
            if (rbp::IsContainedIn(free[b], free[a]))
                free.erase(free.begin() + b--);
        }
    }
    return free;
}

QStringList texts(const std::vector<Rect>& rects)
{
    QStringList all;
    for (const Rect& r : rects)
        all << text(r);
    return all;
}

void addRules()
{
    QTest::addColumn<MaxRectsBinPack::FreeRectChoiceHeuristic>("rule");
    QTest::newRow("short side") << MaxRectsBinPack::BestShortSideFit;
    QTest::newRow("long side") << MaxRectsBinPack::BestLongSideFit;
    QTest::newRow("area") << MaxRectsBinPack::BestAreaFit;
    QTest::newRow("bottom left") << MaxRectsBinPack::BottomLeft;
    QTest::newRow("contact point") << MaxRectsBinPack::ContactPoint;
}

}

class TestMaxRectsBinPack : public QObject
{
    Q_OBJECT

private slots:
    void exactSizeFillsTheBin_data() { addRules(); }
    void exactSizeFillsTheBin()
    {
        QFETCH(MaxRectsBinPack::FreeRectChoiceHeuristic, rule);
        MaxRectsBinPack bin(64, 32);
        QCOMPARE(text(bin.Insert(64, 32, rule, true)), QStringLiteral("0,0 64x32"));
        QVERIFY(bin.freeRectangles().empty());
        QCOMPARE(bin.Occupancy(), 1.0);
        // Full: the next one fits nowhere and changes nothing.
        QCOMPARE(text(bin.Insert(1, 1, rule, true)), QStringLiteral("0,0 0x0"));
        QCOMPARE(int(bin.usedRectangles().size()), 1);
    }

    void rotation_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("placed");
        QTest::newRow("off: fits only turned, refused") << false << "0,0 0x0";
        QTest::newRow("on: comes back turned") << true << "0,0 10x30";
    }
    void rotation()
    {
        QFETCH(bool, allow);
        QFETCH(QString, placed);
        for (int rule = 0; rule < 5; ++rule) {
            MaxRectsBinPack bin(10, 40);
            QCOMPARE(text(bin.Insert(30, 10, MaxRectsBinPack::FreeRectChoiceHeuristic(rule), allow)), placed);
        }
    }

    // A 50 × 50 square in the corner of a 100 × 100 bin leaves two free
    // rectangles, below and to the right, that score alike for a second
    // square under every rule but bottom-left: the earlier one, below, wins.
    void tiesGoToTheEarlierFreeRectangle_data()
    {
        QTest::addColumn<MaxRectsBinPack::FreeRectChoiceHeuristic>("rule");
        QTest::addColumn<QString>("placed");
        QTest::newRow("short side") << MaxRectsBinPack::BestShortSideFit << "0,50 50x50";
        QTest::newRow("long side") << MaxRectsBinPack::BestLongSideFit << "0,50 50x50";
        QTest::newRow("area") << MaxRectsBinPack::BestAreaFit << "0,50 50x50";
        QTest::newRow("contact point") << MaxRectsBinPack::ContactPoint << "0,50 50x50";
        QTest::newRow("bottom left: higher wins") << MaxRectsBinPack::BottomLeft << "50,0 50x50";
    }
    void tiesGoToTheEarlierFreeRectangle()
    {
        QFETCH(MaxRectsBinPack::FreeRectChoiceHeuristic, rule);
        QFETCH(QString, placed);
        MaxRectsBinPack bin(100, 100);
        QCOMPARE(text(bin.Insert(50, 50, rule, true)), QStringLiteral("0,0 50x50"));
        QCOMPARE(int(bin.freeRectangles().size()), 2);
        QCOMPARE(text(bin.Insert(50, 50, rule, true)), placed);
    }

    void contactScoreCountsEachEdgeOnce()
    {
        MaxRectsBinPack bin(64, 64);
        // Both side edges touched by a full-width row: its height once, its width once.
        QCOMPARE(bin.ContactPointScoreNode(0, 0, 64, 10), 10 + 64);
        QCOMPARE(rbp::CommonIntervalLength(0, 10, 10, 20), 0);
        QCOMPARE(rbp::CommonIntervalLength(0, 10, 5, 20), 5);
    }

    void emptyBinHasNoOccupancy()
    {
        MaxRectsBinPack bin(0, 0);
        QCOMPARE(bin.Occupancy(), 0.0);
    }

    // Sides on a coarse grid make many identical and nested pieces; after
    // every insertion the free list, order included, is the plain one, so
    // the next placement is the same too.
    void freeListMatchesPlainSplitAndPrune_data() { addRules(); }
    void freeListMatchesPlainSplitAndPrune()
    {
        QFETCH(MaxRectsBinPack::FreeRectChoiceHeuristic, rule);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> side(1, 6);
        MaxRectsBinPack bin(160, 120);
        int placedCount = 0;
        for (int i = 0; i < 200; ++i) {
            const std::vector<Rect> before = bin.freeRectangles();
            const int w = side(random) * 8;
            const int h = side(random) * 8;
            const Rect placed = bin.Insert(w, h, rule, i % 3 != 0);
            if (placed.height == 0) {
                QCOMPARE(texts(bin.freeRectangles()), texts(before));
                continue;
            }
            ++placedCount;
            QCOMPARE(texts(bin.freeRectangles()), texts(plainFreeListAfter(before, placed)));
        }
        QVERIFY(placedCount > 20);
    }

    // Many seeded insertions: placed rectangles stay inside and apart, free
    // rectangles stay inside, clear of them and not inside one another.
    void seededRunKeepsTheInvariants_data() { addRules(); }
    void seededRunKeepsTheInvariants()
    {
        QFETCH(MaxRectsBinPack::FreeRectChoiceHeuristic, rule);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> side(1, 40);
        MaxRectsBinPack bin(256, 200);
        qint64 area = 0;
        for (int i = 0; i < 300; ++i) {
            const int w = side(random);
            const int h = side(random);
            const Rect placed = bin.Insert(w, h, rule, i % 2 == 0);
            if (placed.height == 0)
                continue;
            QVERIFY((placed.width == w && placed.height == h) || (placed.width == h && placed.height == w));
            area += qint64(w) * h;
        }
        const auto& used = bin.usedRectangles();
        const auto& free = bin.freeRectangles();
        const Rect whole{0, 0, 256, 200};
        for (size_t i = 0; i < used.size(); ++i) {
            QVERIFY(rbp::IsContainedIn(used[i], whole));
            for (size_t j = i + 1; j < used.size(); ++j)
                QVERIFY2(!overlap(used[i], used[j]), qPrintable(text(used[i]) + " / " + text(used[j])));
        }
        for (size_t i = 0; i < free.size(); ++i) {
            QVERIFY(rbp::IsContainedIn(free[i], whole));
            for (const Rect& u : used)
                QVERIFY(!overlap(free[i], u));
            for (size_t j = 0; j < free.size(); ++j)
                QVERIFY(i == j || !rbp::IsContainedIn(free[i], free[j]));
        }
        QCOMPARE(bin.Occupancy(), double(area) / (256.0 * 200.0));
    }

    // The contact rule takes, of every free rectangle and turn in order, the first with
    // the highest score ContactPointScoreNode gives (the one that walks every used
    // rectangle). Sides from a few values line edges up, so that most placements touch
    // several used rectangles, on both sides of each line and at the bin's edges.
    void contactRuleTakesTheBestPlainScore_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("turns");
        QTest::newRow("upright") << 3 << false;
        QTest::newRow("turning") << 11 << true;
    }
    void contactRuleTakesTheBestPlainScore()
    {
        QFETCH(int, seed);
        QFETCH(bool, turns);
        std::mt19937 random{unsigned(seed)};
        std::uniform_int_distribution<int> step(1, 4);
        MaxRectsBinPack bin(160, 120);
        int placedCount = 0;
        for (int i = 0; i < 200; ++i) {
            const int w = 8 * step(random);
            const int h = 8 * step(random);
            Rect best;
            int bestScore = -1;
            for (const Rect& free : bin.freeRectangles()) {
                for (const bool turned : {false, true}) {
                    const int pw = turned ? h : w;
                    const int ph = turned ? w : h;
                    if ((turned && !turns) || free.width < pw || free.height < ph)
                        continue;
                    const int score = bin.ContactPointScoreNode(free.x, free.y, pw, ph);
                    if (score > bestScore) {
                        bestScore = score;
                        best = Rect{free.x, free.y, pw, ph};
                    }
                }
            }
            const Rect placed = bin.Insert(w, h, MaxRectsBinPack::ContactPoint, turns);
            QCOMPARE(text(placed), text(best));
            placedCount += placed.height != 0;
        }
        QVERIFY(placedCount > 40);
    }
};

QTEST_GUILESS_MAIN(TestMaxRectsBinPack)
#include "tst_maxrectsbinpack.moc"
