#include <QtTest>
#include <QUndoStack>

#include "document/kelxdata.h"
#include "document/readcheckpoint.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/timeline.h"
#include "support/largeproject.h"
#include "support/testsupport.h"

namespace {

// Counts the passes of a read and stops it at the pass given (never with -1).
struct CountingCheckpoint : ReadCheckpoint
{
    explicit CountingCheckpoint(int stopAt) : stopAt(stopAt) { ReadCheckpoint::setCurrent(this); }
    ~CountingCheckpoint() override { ReadCheckpoint::setCurrent(nullptr); }
    bool pass(qint64) override
    {
        if (stopped)
            return false;
        stopped = ++passes == stopAt;
        return !stopped;
    }
    int stopAt;
    int passes = 0;
    bool stopped = false;
};

int keysOf(KelxData* document)
{
    Animation* animation = document->entityCount() == 1 ? document->entity(0)->animation(0) : nullptr;
    int keys = 0;
    for (int t = 0; animation && t < animation->timelineCount(); ++t)
        keys += animation->timeline(t)->keyCount();
    return keys;
}

}

// A project's read passes its thread's checkpoint between elements, in both forms, often
// enough that no stretch between passes grows with the project; a checkpoint that stops
// the read leaves the document empty, as a file that cannot be read leaves it.
class TestReadCheckpoint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelxData apart;
        QVERIFY(apart.openFile(project.path()));
        json = project.path();
        json.replace(QStringLiteral(".kelx"), QStringLiteral(".kelj"));
        QVERIFY(apart.saveFile(apart.filePath(), json, false, false));
    }

    void stops_data()
    {
        QTest::addColumn<bool>("inJson");
        QTest::addColumn<int>("stopAt");
        QTest::newRow("kelx, read through") << false << -1;
        QTest::newRow("kelx, at the first pass") << false << 1;
        QTest::newRow("kelx, among the keys") << false << SPRITES * KEYS / 2;
        QTest::newRow("kelj, read through") << true << -1;
        QTest::newRow("kelj, at the first pass") << true << 1;
        QTest::newRow("kelj, among the keys") << true << SPRITES * KEYS / 2;
    }
    void stops()
    {
        QFETCH(bool, inJson);
        QFETCH(int, stopAt);
        QUndoStack undo;
        KelxData document(&undo);
        bool read = false;
        int passes = 0;
        {
            CountingCheckpoint checkpoint(stopAt);
            read = document.openFile(inJson ? json : project.path());
            passes = checkpoint.passes;
        }
        if (stopAt < 0) {
            QVERIFY(read);
            QCOMPARE(keysOf(&document), SPRITES * KEYS);
            // Every key is a pass: a timeline of many keys hands the thread back too.
            QVERIFY2(passes >= SPRITES * KEYS, qPrintable(QString::number(passes)));
            return;
        }
        QVERIFY(!read);
        QCOMPARE(passes, stopAt);
        QCOMPARE(document.entityCount(), 0);
        QCOMPARE(document.folderCount(), 0);
        QVERIFY(document.projectFileName.isEmpty());
        QVERIFY(document.filePath().isEmpty());
        // The next read, with no checkpoint, reads it whole.
        QVERIFY(document.openFile(inJson ? json : project.path()));
        QCOMPARE(keysOf(&document), SPRITES * KEYS);
    }

private:
    static constexpr int SPRITES = 30;
    static constexpr int KEYS = 20;
    const LargeProject project{SPRITES, KEYS};
    QString json;
};

QTEST_MAIN(TestReadCheckpoint)
#include "tst_readcheckpoint.moc"
