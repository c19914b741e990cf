#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "support/projectiohelpers.h"
#include "support/testsupport.h"

namespace {

QString examplePath()
{
    return QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example/walker.kelx");
}

}

// The example project that opens at the first start.
class TestExampleProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Our reader opens it and our writer gives back the same bytes.
    void resavesUnchanged()
    {
        QUndoStack stack;
        KelvaneWindow host;
        KelxData document(&stack, QStringLiteral("r10"), &host);
        KelvaneWindow::kelx = &document;
        QVERIFY(document.openFile(examplePath()));
        QCOMPARE(document.entityCount(), 1);
        QCOMPARE(document.entity(0)->animationCount(), 2);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("walker.kelx"));
        QVERIFY(document.saveFile(dir.path(), copy, false, false));
        // The generator's output is stored in the writer's own form once.
        if (qEnvironmentVariableIsSet("KELVANE_UPDATE_EXAMPLE")) {
            QFile::remove(examplePath());
            QFile::copy(copy, examplePath());
        }
        QCOMPARE(fileBytes(copy), fileBytes(examplePath()));
        document.clear();
        KelvaneWindow::kelx = nullptr;
    }
};

QTEST_MAIN(TestExampleProject)
#include "tst_exampleproject.moc"
