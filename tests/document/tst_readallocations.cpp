#include <QtTest>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "support/largeprojectforms.h"
#include "support/testsupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define COUNTS_BLOCKS 1
// The address sanitizer's runtime calls these for every block taken or given back.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*taken)(const volatile void*, size_t),
                                                         void (*given)(const volatile void*));
#endif

namespace {

// Heap blocks taken by the thread that counts; the picture workers' are not the read's.
thread_local bool counting = false;
qint64 blocks = 0;

#ifdef COUNTS_BLOCKS
void countBlock(const volatile void*, size_t)
{
    if (counting)
        ++blocks;
}

void noteFree(const volatile void*) {}
#endif

// The heap blocks the open of the project in the given form took on this thread, and whether
// every sprite's keys came in.
qint64 openBlocks(LargeProject& project, bool json, int sprites, int keys, bool* complete)
{
    *complete = false;
    const QString path = largeProjectPath(project, json);
    if (path.isEmpty())
        return -1;
    KelxData document;
    blocks = 0;
    counting = true;
    const bool opened = document.openFile(path);
    counting = false;
    if (!opened)
        return -1;
    Animation* animation = document.entity(0) ? document.entity(0)->animation(0) : nullptr;
    if (!animation || animation->timelineCount() != sprites)
        return blocks;
    for (int t = 0; t < sprites; ++t) {
        if (animation->timeline(t)->keyCount() != keys)
            return blocks;
    }
    *complete = true;
    return blocks;
}

}

// What an open takes from the heap grows as the project does, in both forms: four times the
// sprites, or four times the keys, about four times the blocks; and each key read takes but a
// few (the key, its picture's two addresses, its share of the containers).
class TestReadAllocations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef COUNTS_BLOCKS
        QSKIP("the heap is counted through the address sanitizer's hooks");
#else
        __sanitizer_install_malloc_and_free_hooks(countBlock, noteFree);
#endif
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
    }

    void blocksGrowWithTheProject_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("sprites");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("spriteGrowth");
        QTest::addColumn<int>("keyGrowth");
        QTest::newRow("xml, more sprites") << false << 60 << 10 << 4 << 1;
        QTest::newRow("xml, more keys") << false << 60 << 10 << 1 << 4;
        QTest::newRow("json, more sprites") << true << 60 << 10 << 4 << 1;
        QTest::newRow("json, more keys") << true << 60 << 10 << 1 << 4;
    }
    void blocksGrowWithTheProject()
    {
        QFETCH(bool, json);
        QFETCH(int, sprites);
        QFETCH(int, keys);
        QFETCH(int, spriteGrowth);
        QFETCH(int, keyGrowth);
        LargeProject small(sprites, keys);
        LargeProject large(sprites * spriteGrowth, keys * keyGrowth);
        bool smallComplete = false;
        bool largeComplete = false;
        const qint64 smallBlocks = openBlocks(small, json, sprites, keys, &smallComplete);
        const qint64 largeBlocks =
            openBlocks(large, json, sprites * spriteGrowth, keys * keyGrowth, &largeComplete);
        QVERIFY(smallComplete);
        QVERIFY(largeComplete);
        const qint64 addedKeys = qint64(sprites) * keys * (spriteGrowth * keyGrowth - 1);
        const double perAddedKey = double(largeBlocks - smallBlocks) / double(addedKeys);
        const QByteArray told = QStringLiteral("%1 blocks, then %2: %3 a key added")
                                    .arg(smallBlocks)
                                    .arg(largeBlocks)
                                    .arg(perAddedKey)
                                    .toUtf8();
        QVERIFY2(double(largeBlocks) / double(smallBlocks) < 1.15 * spriteGrowth * keyGrowth, told.constData());
        // A key takes itself and its picture's two addresses; more sprites bring their files,
        // timelines and pictures along.
        const double bound = keyGrowth > 1 ? 4.0 : 16.0;
        QVERIFY2(perAddedKey <= bound, told.constData());
    }
};

QTEST_MAIN(TestReadAllocations)
#include "tst_readallocations.moc"
