#include <QtTest>

#include "fuzz/picturechecks.h"
#include "fuzz/sidefilechecks.h"
#include "support/peakmemory.h"
#include "support/testsupport.h"

namespace {

// What reading a file of a few kB may add to the peak: the fixtures' images are tiny.
const qint64 PEAK_ALLOWANCE_KB = 256 * 1024;

}

// Each input the fuzz targets of the side-file readers and of the picture
// header reader found a fault with, kept under fixtures/fuzz/<reader>/, read
// again through the same reader in a fresh project folder: no crash, no great
// allocation, and the reader leaves a sane state.
class TestSideFileFuzzCases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void inputs_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("input");
        for (const QString& reader : {QStringLiteral("kelm"), QStringLiteral("atlas"), QStringLiteral("palette"),
                                      QStringLiteral("picture")}) {
            const QDir folder(TestSupport::fixturePath(QStringLiteral("fuzz/") + reader));
            for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(reader + QLatin1Char('/') + name)) << reader << folder.filePath(name);
        }
    }
    void inputs()
    {
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QTemporaryDir folder;
        const QString project = folder.path() + QLatin1Char('/');
        const QByteArray bytes = TestSupport::fileBytes(input);
        QVERIFY(!bytes.isEmpty());
        QString problem;
        const PeakMemory peak;
        if (reader == QLatin1String("kelm")) {
            SideFileChecks::writeStackProject(project);
            QVERIFY(SideFileChecks::writeBytes(SideFileChecks::stackPath(project), bytes));
            problem = SideFileChecks::stackFileProblem(project);
        } else if (reader == QLatin1String("atlas")) {
            SideFileChecks::writeAtlasProject(project);
            QVERIFY(SideFileChecks::writeBytes(SideFileChecks::atlasPath(project), bytes));
            problem = SideFileChecks::atlasProblem(project);
        } else if (reader == QLatin1String("picture")) {
            problem = PictureChecks::pictureProblem(project, bytes);
        } else {
            SideFileChecks::writePaletteProject(project);
            QVERIFY(SideFileChecks::writeBytes(SideFileChecks::palettePath(project), bytes));
            problem = SideFileChecks::paletteProblem(project);
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < PEAK_ALLOWANCE_KB,
                     qPrintable(QStringLiteral("the peak grew by %1 MB").arg(peak.growthKb() / 1024)));
    }
};

QTEST_MAIN(TestSideFileFuzzCases)
#include "tst_sidefilefuzzcases.moc"
