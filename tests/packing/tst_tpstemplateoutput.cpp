/*
 * Turns a texture-packer template into a *.tps file for a document and compares the written text,
 * or the returned message, with what is expected. Each test builds its own Fixture, whose
 * temporary folders keep the project, the template and the output apart, then makes one call to
 * translateKelxToTemplate. An empty return means success, so the successful tests check that first
 * and then read the output back. The failure table instead spoils one part of a working setup per
 * row and checks the message and what is left on disk.
 */
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

#include "document/folder.h"
#include "document/kelxdata.h"
#include "packing/tpstemplateoutput.h"
#include "support/fifoguard.h"

namespace {

// Three places change in the output: %stps becomes the output's base name (hero.tps gives hero),
// old.tps becomes the output's own path, and the empty array is opened up to hold the file list.
// The textureFileName and end entries stay as they are, which shows that the surrounding text is
// carried over.
const char* const TEMPLATE = "<data>\n"
                             "    <key>textureFileName</key>\n"
                             "    <filename>%stps.png</filename>\n"
                             "    <key>name</key><string>%stps</string>\n"
                             "    <key>fileName</key>\n"
                             "    <string>old.tps</string>\n"
                             "    <key>fileList</key>\n"
                             "    <array/>\n"
                             "    <key>end</key>\n"
                             "</data>\n";

struct Fixture
{
    Fixture() : document(&undo, QStringLiteral("r10"))
    {
        // The path is given without a trailing slash, but filePath() must return it with one: the
        // tests append file names straight to it.
        document.setFilePath(project.path());
        writeText(templatePath(), QString::fromLatin1(TEMPLATE));
    }

    QString templatePath() const { return templates.path() + "/t.tps"; }

    // QVERIFY returns only from the function it stands in, so a failed open is recorded here while
    // the calling test runs on. The file is closed on return, so its bytes are on disk before the
    // translation reads them.
    static void writeText(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed text comparison.
    static QString readText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir project;
    QTemporaryDir templates;
    QTemporaryDir out;
    // Must stay above document, which is handed its address: members are built in this order and
    // destroyed in reverse.
    QUndoStack undo;
    KelxData document;
};

}

class TestTpsTemplateOutput : public QObject
{
    Q_OBJECT

private slots:
    // Name, own path and file list filled in; names escaped for the XML.
    void fillsTheTemplate()
    {
        Fixture f;
        f.document.file(QStringLiteral("arm & leg.png"), true);
        // A file inside a folder is listed through its top folder: body/torso.png gives the single
        // entry body, while arm & leg.png at the root is listed itself.
        f.document.file(QStringLiteral("body/torso.png"), true);
        const QString output = f.out.path() + "/hero&co.tps";
        QCOMPARE(TpsTemplateOutput::translateKelxToTemplate(&f.document, f.templatePath(), output), QString());
        const QString text = Fixture::readText(output);
        const QString root = f.document.filePath();
        // The two-argument arg() fills both markers in one pass, so a % in a temporary path is not
        // taken for a marker.
        QCOMPARE(text, QStringLiteral("<data>\n"
                                      "    <key>textureFileName</key>\n"
                                      "    <filename>hero&amp;co.png</filename>\n"
                                      "    <key>name</key><string>hero&amp;co</string>\n"
                                      "    <key>fileName</key>\n"
                                      "    <string>%1</string>\n"
                                      "    <key>fileList</key>\n"
                                      "    <array>\n"
                                      "            <filename>%2arm &amp; leg.png</filename>\n"
                                      "            <filename>%2body</filename>\n"
                                      "        </array>\n"
                                      "    <key>end</key>\n"
                                      "</data>\n")
                           .arg(QString(output).replace("&", "&amp;"), root));
    }

    // Entries below the output's folder are written relative to it.
    void entriesRelativeToTheOutput()
    {
        Fixture f;
        f.document.file(QStringLiteral("arm.png"), true);
        // Placed in the project folder itself, so the entry is arm.png without the root in front,
        // unlike the test above where the output lies elsewhere.
        const QString output = f.document.filePath() + "hero.tps";
        QCOMPARE(TpsTemplateOutput::translateKelxToTemplate(&f.document, f.templatePath(), output), QString());
        QVERIFY(Fixture::readText(output).contains("            <filename>arm.png</filename>\n"));
    }

    void backslashPath()
    {
        Fixture f;
        QString output = f.out.path() + "/hero.tps";
        // Where "/" separates folders, a backslash is an ordinary character in a file name; taken
        // literally, this would name a single odd file in the working directory.
        output.replace('/', '\\');
        // Read as "/" separators: the name is hero and the file is written there.
        const QString message = TpsTemplateOutput::translateKelxToTemplate(
            &f.document, QString(f.templatePath()).replace('/', '\\'), output);
        QCOMPARE(message, QString());
        const QString text = Fixture::readText(f.out.path() + "/hero.tps");
        QVERIFY(text.contains("<string>hero</string>"));
        QVERIFY(text.contains("<string>" + f.out.path() + "/hero.tps</string>"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        // Holds %1 for the template, %2 for the output and %3 for the output's folder, since the
        // temporary paths exist only once the test has its Fixture.
        QTest::addColumn<QString>("message");
        QTest::newRow("no template") << "template"
                                     << "*.tps file generation failed.  Missing *.tps template file.";
        QTest::newRow("sheet folder") << "sheet"
                                      << "*.tps file generation failed. Generating spritesheets from projects already "
                                         "using spritesheets is not yet supported";
        QTest::newRow("output folder missing") << "output"
                                               << "*.tps file generation failed. The output file %2 cannot be "
                                                  "written: the folder %3 does not exist";
        // Opening a pipe with no writer can block and /dev/zero never ends, so both must be
        // refused by their kind, before any read.
        QTest::newRow("template is a pipe") << "pipe"
                                            << "*.tps file generation failed. The template %1 cannot be read: "
                                               "not a regular file";
        QTest::newRow("template links to /dev/zero") << "zero"
                                                     << "*.tps file generation failed. The template %1 cannot be "
                                                        "read: not a regular file";
        QTest::newRow("template too large") << "large"
                                            << "*.tps file generation failed. The template %1 cannot be read: the "
                                               "file is larger than 4 MB, the most a *.tps template may be";
        // A link at the output's name is never written through: its target keeps its bytes.
        QTest::newRow("output is a link") << "link"
                                          << "*.tps file generation failed. The output file %2 cannot be written: "
                                             "%2 is a link; nothing is written through it";
        QTest::newRow("output is read-only") << "read-only"
                                             << "*.tps file generation failed. The output file %2 cannot be "
                                                "written: the file is read-only";
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Fixture f;
        // Both paths start out valid; each kind below changes just what its row is about.
        QString templatePath = f.templatePath();
        QString output = f.out.path() + "/hero.tps";
        if (kind == "template")
            templatePath = f.templates.path() + "/none.tps";
        if (kind == "sheet")
            f.document.appendFolder(new Folder(QStringLiteral("<sheets/hero.json>"), false));
        if (kind == "output")
            output = f.out.path() + "/missing/hero.tps";
        const QString elsewhere = f.templates.path() + "/elsewhere.tps";
        if (kind == "link") {
            Fixture::writeText(elsewhere, "kept");
            // The link sits at the output's name and points to elsewhere, whose content is
            // compared at the end.
            QVERIFY(QFile::link(elsewhere, output));
        }
        if (kind == "read-only") {
            Fixture::writeText(output, "kept");
            QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner));
        }
        // Behind a link, as the template folder's listing lets through.
        std::unique_ptr<FifoGuard> pipe;
        // The guard is declared outside this block so that it lives through the translation. The
        // message names special.tps, the link, and not what it points to.
        if (kind == "pipe" || kind == "zero") {
            templatePath = f.templates.path() + "/special.tps";
            if (kind == "pipe") {
                pipe = std::make_unique<FifoGuard>(f.templates.path() + "/pipe");
                QVERIFY(pipe->isMade());
            }
            QVERIFY(QFile::link(kind == "pipe" ? f.templates.path() + "/pipe" : "/dev/zero", templatePath));
        }
        // One byte over the limit, the smallest size that must be refused.
        if (kind == "large")
            QVERIFY(QFile::resize(templatePath, TpsTemplateOutput::MaxTemplateBytes + 1));
        // replace() fills both %2 of the link row and leaves rows without a marker untouched,
        // where arg() would warn.
        message.replace("%1", templatePath);
        message.replace("%2", output);
        message.replace("%3", QFileInfo(output).absolutePath());
        QCOMPARE(TpsTemplateOutput::translateKelxToTemplate(&f.document, templatePath, output), message);
        // A refused write must change nothing: files that were there keep their bytes, and in the
        // other rows no output appears, not even a partial one.
        if (kind == "link")
            QCOMPARE(Fixture::readText(elsewhere), QStringLiteral("kept"));
        else if (kind == "read-only")
            QCOMPARE(Fixture::readText(output), QStringLiteral("kept"));
        else
            QVERIFY(!QFile::exists(output));
    }
};

// Runs on a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestTpsTemplateOutput)
#include "tst_tpstemplateoutput.moc"
