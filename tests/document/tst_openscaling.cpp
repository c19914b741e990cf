#include <QtTest>

#include "document/file.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/lookupsteps.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/largeprojectforms.h"
#include "support/testsupport.h"

namespace {

const int SPRITES = 150;
const int KEYS = 8;

// The steps the document's look-ups take to open the project of the given form (or, with
// save, to save it again in that form once open), and whether each sprite's keys show the
// sprite's own picture.
qint64 openSteps(LargeProject& project, bool json, bool save, int sprites, bool* picturesRight)
{
    const QString path = largeProjectPath(project, json);
    if (path.isEmpty())
        return -1;
    KelxData document;
    const qint64 before = LookupSteps::total();
    if (!document.openFile(path))
        return -1;
    qint64 steps = LookupSteps::total() - before;
    if (save) {
        const qint64 opened = LookupSteps::total();
        const QString again = project.dir.filePath(json ? QStringLiteral("again.kelj") : QStringLiteral("again.kelx"));
        if (!document.saveFile(document.filePath(), again, false, false))
            return -1;
        steps = LookupSteps::total() - opened;
    }

    *picturesRight = false;
    Animation* animation = document.entity(0) ? document.entity(0)->animation(0) : nullptr;
    if (!animation || animation->timelineCount() != sprites)
        return steps;
    for (int t = 0; t < sprites; ++t) {
        Timeline* timeline = animation->timeline(t);
        const QString name = QStringLiteral("images/p%1.png").arg(timeline->name().mid(1));
        for (int k = 0; k < timeline->keyCount(); ++k) {
            File* file = timeline->key(k)->fileInfo().file(false);
            if (!file || file->fileName(false) != name)
                return steps;
        }
    }
    *picturesRight = true;
    return steps;
}

}

// An open's and a save's look-ups grow as the project does: four times the sprites,
// about four times the steps; a look-up that scans a list per key takes sixteen.
class TestOpenScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
    }

    void lookUpsGrowLinearly_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("save");
        QTest::newRow("open xml") << false << false;
        QTest::newRow("open json") << true << false;
        QTest::newRow("save xml") << false << true;
        QTest::newRow("save json") << true << true;
    }
    void lookUpsGrowLinearly()
    {
        QFETCH(bool, json);
        QFETCH(bool, save);
        LargeProject small(SPRITES, KEYS);
        LargeProject large(4 * SPRITES, KEYS);
        bool smallRight = false;
        bool largeRight = false;
        const qint64 smallSteps = openSteps(small, json, save, SPRITES, &smallRight);
        const qint64 largeSteps = openSteps(large, json, save, 4 * SPRITES, &largeRight);
        QVERIFY(smallRight);
        QVERIFY(largeRight);
        // At least a look-up per key.
        QVERIFY2(smallSteps >= SPRITES * KEYS, qPrintable(QString::number(smallSteps)));
        QVERIFY2(double(largeSteps) / double(smallSteps) < 4.5,
                 qPrintable(QStringLiteral("%1 steps, then %2").arg(smallSteps).arg(largeSteps)));
    }
};

QTEST_MAIN(TestOpenScaling)
#include "tst_openscaling.moc"
