/*
 * Drives GenerateTexturePackerFileDialog like a user: opens it in a started editor, fills its
 * fields, clicks OK and checks the .tps file, the messages and the packer run that follow. Started
 * builds the editor on temporary folders with a shell script as the packer, ScriptedPrompts
 * records message boxes and file choosers, and UrlCatcher records opened folders. The script is
 * steered by FAKE_ environment variables, so they must be set before the click, and it leaves its
 * arguments in a file that is read afterwards. The variables and log windows belong to the whole
 * process, so cleanup resets them after each test.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/kelxdata.h"
#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"
#include "packing/ui/generatetexturepackerfiledialog.h"
#include "packing/ui/texturepackerbusyform.h"
#include "packing/ui/texturepackererrordialog.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"

namespace {

// The smallest template these tests need: the empty string after the fileName key is the place
// where the output path is expected once the dialog has written its .tps.
const char* const TEMPLATE = "<data>\n<key>fileName</key>\n<string></string>\n<key>fileList</key>\n<array/>\n"
                             "<key>end</key>\n</data>\n";

// Records the folders the desktop is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt calls the slot by its name, "open", so it must stay a slot with that name. The handler
    // holds for the whole process and takes the place of the desktop's file manager until the
    // destructor gives the scheme back.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

// A failed open marks the test as failed and leaves this function, not its caller. The execute
// permission is added to those the file already has, and a script needs it to be started as a
// program.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A stand-in for TexturePacker: records its arguments, prints what
// FAKE_OUT and FAKE_ERR hold, writes a sheet beside the .tps, ends with
// FAKE_CODE or crashes when FAKE_CRASH is set.
QByteArray fakePacker(const QString& record)
{
    // The first line recorded is the argument count, then one argument per line, so a path with a
    // space that arrived whole still counts as 1. "${1%.tps}.png" turns "my hero.tps" into "my
    // hero.png". The sheet is touched before the crash, so it exists in that case too, and the
    // signal goes to the shell itself so that the run ends as a crash and not with an exit code.
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + "'\n"
           "printf '%s' \"$FAKE_OUT\"\n"
           "printf '%s' \"$FAKE_ERR\" >&2\n"
           "touch \"${1%.tps}.png\"\n"
           "if [ -n \"$FAKE_CRASH\" ]; then kill -SEGV $$; fi\n"
           "exit ${FAKE_CODE:-0}\n";
}

// A named pipe whose reading end is opened again and again while it lives, so
// that a writer that opens it goes on instead of waiting for ever.
class DrainedPipe
{
public:
    explicit DrainedPipe(const QString& path) : name(QFile::encodeName(path))
    {
        made = mkfifo(name.constData(), 0600) == 0;
        // Opening a pipe for writing blocks until a reader opens it. O_NONBLOCK lets this reading
        // end open at once without a writer, so the thread comes back to look at the stop flag
        // about every 2 ms.
        drain = QThread::create([this] {
            while (!stopping.loadAcquire()) {
                const int end = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
                if (end >= 0)
                    ::close(end);
                QThread::msleep(2);
            }
        });
        drain->start();
    }
    ~DrainedPipe()
    {
        // The flag has to be set before the wait, or the loop would never end, and the wait has to
        // come before the delete, because Qt aborts when a running QThread is destroyed.
        stopping.storeRelease(1);
        drain->wait();
        delete drain;
    }
    DrainedPipe(const DrainedPipe&) = delete;
    DrainedPipe& operator=(const DrainedPipe&) = delete;
    bool isMade() const { return made; }

private:
    const QByteArray name;
    bool made = false;
    QThread* drain = nullptr;
    QAtomicInt stopping{0};
};

QPushButton* okButton(GenerateTexturePackerFileDialog* dialog)
{
    return dialog->ui.buttonBox->button(QDialogButtonBox::Ok);
}

// Log windows are found among the application's top-level widgets because the tests hold no
// pointer to them and they can outlive the dialog that led to them. Hidden ones are found as well.
QList<TexturePackerErrorDialog*> logDialogs()
{
    QList<TexturePackerErrorDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* log = qobject_cast<TexturePackerErrorDialog*>(widget))
            found << log;
    }
    return found;
}

}

class TestGenerateTexturePackerFileDialog : public QObject
{
    Q_OBJECT

private:
    // A saved project in a temporary folder, opened by a full start whose
    // settings name the fake packer.
    struct Started
    {
        // The setting names the packer before the script is written in the body below; that is
        // enough, as the script has to exist only when a dialog looks for it. The project file
        // name hero.kelx is what makes the dialog propose hero.tps.
        Started()
            : start({QStringLiteral("none")},
                    {{QStringLiteral("texturePackerPath"), QString(tools.path() + "/TexturePacker")}})
        {
            writeFile(tools.path() + "/TexturePacker", fakePacker(tools.path() + "/args"), true);
            writeFile(templates.path() + "/b.tps", TEMPLATE);
            writeFile(templates.path() + "/A.tps", TEMPLATE);
            writeFile(templates.path() + "/notes.txt", "no");
            document()->setFilePath(project.path());
            document()->projectFileName = project.path() + "/hero.kelx";
        }
        KelxData* document() { return KelvaneWindow::kelx; }
        // Nobody deletes the returned dialog: it goes by itself after closing. Tests therefore
        // hold it in a QPointer and wait until that turns null.
        GenerateTexturePackerFileDialog* open()
        {
            auto* dialog = new GenerateTexturePackerFileDialog(start.window, document(), templates.path());
            dialog->show();
            return dialog;
        }
        // Gives the count and then the arguments, for example "1" and the .tps path. An empty list
        // means that the packer never ran. Skipping empty parts drops the piece after the last
        // line break.
        QStringList arguments()
        {
            QFile file(tools.path() + "/args");
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                                  : QStringList();
        }
        // The order of these members matters. tools must be built before start, whose arguments
        // use its path, and as destruction runs backwards the editor is gone before the folders
        // are removed.
        QTemporaryDir tools;
        QTemporaryDir templates;
        QTemporaryDir project;
        EditorStart start;
    };

private slots:
    // QTest calls this after each test function and each data row. A log window or variable left
    // over would otherwise change the log count or the fake packer's behaviour in the next row.
    void cleanup()
    {
        for (auto* log : logDialogs())
            delete log;
        qunsetenv("FAKE_OUT");
        qunsetenv("FAKE_ERR");
        qunsetenv("FAKE_CODE");
        qunsetenv("FAKE_CRASH");
    }

    void writesTheTpsAndCloses()
    {
        Started started;
        ScriptedPrompts prompts;
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        QVERIFY(dialog->isModal());
        // Three files are in the template folder, but notes.txt is not offered, and A.tps comes
        // first although b.tps was written before it.
        QCOMPARE(dialog->ui.templateComboBox->count(), 2);
        QCOMPARE(dialog->ui.templateComboBox->itemText(0), QStringLiteral("A.tps"));
        QCOMPARE(dialog->ui.fileNameLabel->text(), started.project.path() + "/hero.tps");
        QVERIFY(!dialog->ui.packNowCheckBox->isChecked());
        QVERIFY(dialog->ui.packNowFrame->isHidden());
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(prompts.warnings.isEmpty());
        QTRY_VERIFY(!dialog);
        QFile tps(started.project.path() + "/hero.tps");
        QVERIFY(tps.open(QIODevice::ReadOnly));
        QVERIFY(tps.readAll().contains("<string>" + started.project.path().toUtf8() + "/hero.tps</string>"));
        QVERIFY(started.arguments().isEmpty());
    }

    // An existing output file is not emptied by the check; an unusable name
    // keeps the dialog open and says why.
    void unusableNameKeepsTheDialogOpen()
    {
        Started started;
        ScriptedPrompts prompts;
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        const QString existing = started.project.path() + "/kept.tps";
        writeFile(existing, "kept");
        QVERIFY(GenerateTexturePackerFileDialog::fileValid(existing));
        // "kept" is 4 bytes long. Had the check opened the file with plain WriteOnly, the size
        // would now be 0.
        QCOMPARE(QFileInfo(existing).size(), 4);

        dialog->ui.fileNameLabel->setText(started.project.path() + "/missing/out.tps");
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        // The chooser was asked and cancelled.
        QCOMPARE(prompts.saveDialogs.size(), 1);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->ui.fileErrorLabel->isHidden());
        QVERIFY(!dialog->ui.fileErrorLabel->text().isEmpty());
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    // The output name is judged by its name alone, as the writer will take
    // it: nothing is opened or made.
    void outputNameIsNotOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("valid");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("regular") << "regular" << true;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("dangling link") << "dangling link" << false;
        QTest::newRow("link to a file") << "link to a file" << false;
        QTest::newRow("in a missing folder") << "in a missing folder" << false;
    }
    void outputNameIsNotOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, valid);
        QTemporaryDir folder;
        QTemporaryDir outside;
        QString name = folder.filePath("out.tps");
        const QString target = outside.filePath("made.tps");
        // Declared after the folder, so the draining thread ends before the folder with the pipe
        // in it is removed.
        std::unique_ptr<DrainedPipe> pipe;
        if (kind == "regular") {
            writeFile(name, "kept");
        } else if (kind == "pipe") {
            pipe.reset(new DrainedPipe(name));
            QVERIFY(pipe->isMade());
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(name));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(target, name));
        } else if (kind == "link to a file") {
            writeFile(target, "kept");
            QVERIFY(QFile::link(target, name));
        } else if (kind == "in a missing folder") {
            name = folder.filePath("missing/out.tps");
        }
        QCOMPARE(GenerateTexturePackerFileDialog::fileValid(name), valid);
        // Only the "link to a file" row makes the target itself. In the "dangling link" row this
        // shows that the check did not create a file through the link.
        QCOMPARE(QFileInfo::exists(target), kind == "link to a file");
        const bool named = kind != "missing" && kind != "in a missing folder";
        // isSymLink is needed beside exists, which follows links and so answers false for a
        // dangling one. For the two missing rows the name must still be absent after the check.
        QCOMPARE(QFileInfo(name).exists() || QFileInfo(name).isSymLink(), named);
        if (kind == "regular" || kind == "link to a file")
            QCOMPARE(QFileInfo(target).size() + QFileInfo(name).size(), kind == "regular" ? 4 : 8);
    }

    // OK with a pipe or a dangling link at the proposed name: the chooser is
    // asked, the window was never held and nothing was made outside.
    void proposedNameThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("pipe") << false;
        QTest::newRow("dangling link") << true;
    }
    void proposedNameThatCannotBeWritten()
    {
        QFETCH(bool, link);
        Started started;
        ScriptedPrompts prompts;
        QTemporaryDir outside;
        const QString proposed = started.project.path() + "/hero.tps";
        const QString target = outside.filePath("hero.tps");
        std::unique_ptr<DrainedPipe> pipe;
        // The obstacle is put in place before the dialog opens, so that the name the dialog
        // proposes by itself is the one that cannot be written.
        if (link) {
            QVERIFY(QFile::link(target, proposed));
        } else {
            pipe.reset(new DrainedPipe(proposed));
            QVERIFY(pipe->isMade());
        }
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        QCOMPARE(dialog->ui.fileNameLabel->text(), proposed);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QCOMPARE(prompts.saveDialogs.size(), 1);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->ui.fileErrorLabel->isHidden());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(proposed).isSymLink() == link);
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    // A typed name the writer refuses: with the chooser cancelled, the dialog names the
    // file and why, and nothing is written.
    void refusedOutputSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // "%1" takes the output name in the comparison below, so this row expects the name twice:
        // once before "cannot be written" and once in the reason. The other rows have no place for
        // it and stay as they are.
        QTest::newRow("link out of the folder") << "link" << "%1 is a link; nothing is written through it";
        QTest::newRow("pipe") << "pipe" << "it is not a regular file (a pipe or a device)";
        QTest::newRow("read-only file") << "read-only" << "the file is read-only";
    }
    void refusedOutputSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Started started;
        ScriptedPrompts prompts;
        QTemporaryDir outside;
        const QString name = started.project.path() + "/out.tps";
        const QString target = outside.filePath("made.tps");
        std::unique_ptr<DrainedPipe> pipe;
        if (kind == "link") {
            writeFile(target, "kept");
            QVERIFY(QFile::link(target, name));
        } else if (kind == "pipe") {
            pipe.reset(new DrainedPipe(name));
            QVERIFY(pipe->isMade());
        } else {
            writeFile(name, "kept");
            // Made read-only after writing, because writeFile itself has to open the file for
            // writing.
            QVERIFY(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        QLineEdit* field = dialog->ui.fileNameLabel;
        field->setFocus();
        // Selecting everything first makes the typed path replace the proposed one instead of
        // adding to it. Keys are used rather than setText, which does not send the textEdited
        // signal that typing does.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QCOMPARE(prompts.saveDialogs.size(), 1);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->ui.fileErrorLabel->isHidden());
        QCOMPARE(dialog->ui.fileErrorLabel->text(),
                 name + " cannot be written: " + reason.arg(name) + ". Choose another output file name.");
        QVERIFY(prompts.warnings.isEmpty());
        if (kind != "pipe")
            QCOMPARE(QFileInfo(kind == "link" ? target : name).size(), 4);
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    void missingTemplateIsReported()
    {
        Started started;
        ScriptedPrompts prompts;
        QTemporaryDir empty;
        // Built here and not through started.open(), which would pass the folder that holds
        // templates.
        QPointer<GenerateTexturePackerFileDialog> dialog =
            new GenerateTexturePackerFileDialog(started.start.window, started.document(), empty.path());
        dialog->show();
        QCOMPARE(dialog->ui.templateComboBox->count(), 0);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QCOMPARE(prompts.warnings, QStringList({"*.tps File Generation Error|*.tps file generation failed.  Missing "
                                                "*.tps template file."}));
        // Unlike an unusable output name, a missing template does not keep the dialog open: it
        // warns and closes.
        QTRY_VERIFY(!dialog);
    }

    // "Pack now" with the fake packer: one argument, the end judged by the
    // exit status, the code and the error output, and reported once.
    void packNow_data()
    {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("crash");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("logs");
        QTest::newRow("success") << QByteArray("packed") << QByteArray() << QByteArray("0") << false
                                 << "TexturePacker completed packing textures successfully." << 0;
        // Exit code 0 with text on the error output still counts as a failure.
        QTest::newRow("error text") << QByteArray() << QByteArray("bad image") << QByteArray("0") << false
                                    << "TexturePacker completed packing textures with errors." << 1;
        QTest::newRow("exit code") << QByteArray() << QByteArray() << QByteArray("3") << false
                                   << "TexturePacker completed packing textures with errors." << 1;
        // The code is 0 and both outputs are empty, so nothing but the crashed exit status can
        // tell this row from a success.
        QTest::newRow("crash") << QByteArray() << QByteArray() << QByteArray("0") << true
                               << "TexturePacker completed packing textures with errors." << 1;
    }
    void packNow()
    {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QByteArray, code);
        QFETCH(bool, crash);
        QFETCH(QString, status);
        QFETCH(int, logs);
        Started started;
        ScriptedPrompts prompts;
        UrlCatcher catcher;
        qputenv("FAKE_OUT", out);
        qputenv("FAKE_ERR", err);
        qputenv("FAKE_CODE", code);
        if (crash)
            qputenv("FAKE_CRASH", "1");
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        // The option is offered disabled; the run behind it is what is tested.
        dialog->ui.packNowCheckBox->setEnabled(true);
        QTest::mouseClick(dialog->ui.packNowCheckBox, Qt::LeftButton);
        QVERIFY(!dialog->ui.packNowFrame->isHidden());
        QTest::mouseClick(dialog->ui.showFolderCheckBox, Qt::LeftButton);
        QTest::mouseClick(dialog->ui.showLogOnErrorRadio, Qt::LeftButton);
        const QString output = started.project.path() + "/my hero.tps";
        dialog->ui.fileNameLabel->setText(output);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // Polled because the packer is a separate process, whose end reaches the editor through
        // the event loop.
        QTRY_COMPARE(EditorFeedback::current().currentStatusMessage(), status);
        // The path holds a space. Split there, it would be recorded as a count of 2 and two
        // pieces; passed whole, it gives "1" and the full path.
        QCOMPARE(started.arguments(), QStringList({"1", output}));
        QVERIFY(QFile::exists(started.project.path() + "/my hero.png"));
        QCOMPARE(catcher.opened, QStringList({started.project.path()}));
        // Whatever signals followed, the end was handled once.
        QTest::qWait(50);
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(logDialogs().size(), logs);
        // The log must say something even in the exit code and crash rows, where the fake packer
        // prints nothing at all.
        if (logs)
            QVERIFY(!logDialogs().first()->ui.errorBrowser->toPlainText().isEmpty());
        QVERIFY(prompts.warnings.isEmpty());
    }

    void packerMissing()
    {
        Started started;
        ScriptedPrompts prompts;
        UrlCatcher catcher;
        // Set after the start, whose settings name the fake packer, and before the dialog opens.
        KelvaneSettings::texturePackerPath = started.tools.path() + "/none";
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        // The box is disabled when the packer is not found, and a disabled box ignores clicks.
        // Enabling it by hand reaches the check made on OK.
        dialog->ui.packNowCheckBox->setEnabled(true);
        QTest::mouseClick(dialog->ui.packNowCheckBox, Qt::LeftButton);
        QTest::mouseClick(dialog->ui.showFolderCheckBox, Qt::LeftButton);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QCOMPARE(prompts.warnings,
                 QStringList({"'Pack Now' requires TexturePacker to be installed.|You must have TexturePacker "
                              "installed to use the 'Pack Textures Now' option."}));
        // The missing packer stops the packing alone: the folder is still opened and the .tps file
        // is still written.
        QCOMPARE(catcher.opened, QStringList({started.project.path()}));
        QVERIFY(QFile::exists(started.project.path() + "/hero.tps"));
    }

    // "Pack now" is offered where the packer is installed; elsewhere the dialog
    // says that it is missing and where it was looked for.
    void packerLookedFor_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("installed where the setting says") << "TexturePacker";
        QTest::newRow("gone from where the setting says") << "gone/TexturePacker";
        QTest::newRow("no setting") << QString();
    }
    void packerLookedFor()
    {
        QFETCH(QString, stored);
        Started started;
        KelvaneSettings::texturePackerPath = stored.isEmpty() ? QString() : started.tools.path() + "/" + stored;
        // Without a setting the dialog looks in /usr/bin. Whether a packer is there depends on the
        // machine, so the expected result is read from the disk and the row holds with or without
        // one.
        const QString place =
            stored.isEmpty() ? QStringLiteral("/usr/bin/TexturePacker") : KelvaneSettings::texturePackerPath;
        const bool installed = QFileInfo(place).isFile();
        QPointer<GenerateTexturePackerFileDialog> dialog = started.open();
        QCOMPARE(dialog->ui.packNowCheckBox->isEnabled(), installed);
        const QString note = dialog->ui.tpLinkLabel->text();
        QVERIFY2(!note.contains(QStringLiteral("32-bit")), qPrintable(note));
        QCOMPARE(note.contains(QStringLiteral("not installed")), !installed);
        if (!installed)
            QVERIFY2(note.contains(place.toHtmlEscaped()), qPrintable(note));
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    void logDialogShowsOnlyWhatItHas()
    {
        TexturePackerErrorDialog log(nullptr, QString(), QStringLiteral("broken"));
        // isHidden is asked because the window is never shown: isVisible would be false for both
        // browsers and could not tell them apart.
        QVERIFY(log.ui.standardBrowser->isHidden());
        QVERIFY(!log.ui.errorBrowser->isHidden());
        QCOMPARE(log.ui.errorBrowser->toPlainText(), QStringLiteral("broken"));
    }
};

// The moc output included after this line serves both Q_OBJECT classes declared in this source,
// the test and UrlCatcher, whose slot is found through it.
QTEST_MAIN(TestGenerateTexturePackerFileDialog)
#include "tst_generatetexturepackerfiledialog.moc"
