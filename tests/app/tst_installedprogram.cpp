/*
 * Starts the built program as a separate process in a temporary home and judges it from outside,
 * by its exit code, error output, stored settings and a screenshot. Each data row first puts the
 * program into that home, either through the install step or as a bare copy, and then both share
 * one run and the same checks. The temporary home holds the program, its settings, its data and
 * the screenshot, so the rows share nothing.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "programenvironment.h"

namespace {

// Counts the pixels whose red, green and blue each differ from the colour by at most 7; alpha is
// ignored. For 70, 130, 200 that takes red 63 to 77, green 123 to 137 and blue 193 to 207. A null
// image has no rows and gives 0.
int countNear(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) < 8 && qAbs(qGreen(p) - qGreen(colour)) < 8
                && qAbs(qBlue(p) - qBlue(colour)) < 8)
                ++count;
        }
    }
    return count;
}

// Runs a program under a fresh home with no project named; answers its error output.
QString runFirstStart(const QString& program, const QTemporaryDir& home, const QString& screenshot, int* exitCode)
{
    QProcessEnvironment env = programEnvironment(home, screenshot);
    // The example's copy is later looked for under this data folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    // Started from the home, so a relative path cannot reach the source or build tree.
    process.setWorkingDirectory(home.path());
    process.start(program, QStringList{});
    // On this return exitCode is left as it was; the caller's starting value of -1 then fails the
    // test with this text.
    if (!process.waitForStarted() || !process.waitForFinished(180000))
        return QStringLiteral("the program did not run to its end");
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardError());
}

}

// The built program away from the source tree: installed under a prefix, or copied alone
// into a folder of its own. Either finds the example at its first start and shows it.
class TestInstalledProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstStartOpensTheExample_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed under a prefix") << true;
        QTest::newRow("copied alone") << false;
    }
    void firstStartOpensTheExample()
    {
        QFETCH(bool, installed);
        const QString build = QDir::cleanPath(QStringLiteral(KELVANE_BUILD_DIR));
        const QString built = build + QStringLiteral("/kelvane");
        if (!QFile::exists(built))
            QSKIP("the program is not built");
        QTemporaryDir home;
        const QString source = QDir::cleanPath(QStringLiteral(KELVANE_FIXTURES_DIR "/../.."));
        // The added slash keeps a sibling from matching: /a/src-old does not start with /a/src/.
        QVERIFY(!home.path().startsWith(source + QLatin1Char('/')));
        QVERIFY(!home.path().startsWith(build + QLatin1Char('/')));

        QString program;
        if (installed) {
            const QString prefix = home.filePath(QStringLiteral("prefix"));
            QProcess install;
            install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix});
            QVERIFY(install.waitForFinished(120000));
            QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
            program = prefix + QStringLiteral("/bin/kelvane");
            QVERIFY(QFile::exists(prefix + QStringLiteral("/share/kelvane/example/walker.kelx")));
            QVERIFY(QFile::exists(prefix + QStringLiteral("/share/kelvane/example/images")));
            // The manual goes beside the program, where the Help dock reads it.
            for (const char* file : {"KelvaneHelp.qhc", "KelvaneHelp.qch", "docs/index.htm"})
                QVERIFY2(QFile::exists(prefix + QStringLiteral("/bin/") + QLatin1String(file)), file);
        } else {
            program = home.filePath(QStringLiteral("alone/kelvane"));
            // QFile::copy makes no folders, so this one must exist first; the copy keeps the
            // executable permission checked below.
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("alone"))));
            QVERIFY(QFile::copy(built, program));
        }
        QVERIFY(QFileInfo(program).isExecutable());

        const QString screenshot = home.filePath(QStringLiteral("shot.png"));
        int exitCode = -1;
        const QString errors = runFirstStart(program, home, screenshot, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(errors.right(4000)));
        // Fails the test even when the program ended with exit code 0.
        QVERIFY2(!errors.contains(QStringLiteral("not found")), qPrintable(errors.right(4000)));
        // The example opened is the user's copy in the data folder.
        QSettings store(home.filePath(QStringLiteral("config/Ostrovane/Kelvane.conf")), QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("recentFiles")).toStringList(),
                 QStringList{home.filePath(QStringLiteral("data/Ostrovane/Kelvane/example/walker.kelx"))});
        // The character's shirt is on the canvas.
        const QImage shot(screenshot);
        QVERIFY2(!shot.isNull(), "no screenshot");
        QVERIFY(countNear(shot, qRgb(70, 130, 200)) > 200);
    }
};

// No GUI application is needed here: QImage works without one, and the windows belong to the child
// process.
QTEST_GUILESS_MAIN(TestInstalledProgram)
#include "tst_installedprogram.moc"
