#include <QtTest>

#include "app/kelvanewindow.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "panels/filevieweditor.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/pivotlabel.h"
#include "panels/windowplacement.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/testsupport.h"

namespace {

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

// The example in a folder of its own, one of its pictures painted blue at its own size.
struct BlueExample : FolderCopy
{
    explicit BlueExample(const QString& name) : FolderCopy(EXAMPLE), path(dir.filePath(name))
    {
        size = QImage(path).size();
        QImage blue(size, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        blue.save(path);
    }
    QString path;
    QSize size;
};

QColor middle(QWidget* widget)
{
    return QColor(widget->grab().toImage().pixel(widget->width() / 2, widget->height() / 2));
}

}

// The panels never wait on the window's thread for a picture still decoded: they show what
// there is at once and the picture when it arrives.
class TestPicturesNotWaited : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // A double-click on a row of the Files tab whose picture is held on its worker opens the
    // default-pivot editor at once, the picture's judged shape shown, and the editor shows the
    // picture once it arrives.
    void pivotEditorOpensBeforeItsPicture()
    {
        const BlueExample files(QStringLiteral("images/head.png"));
        QVERIFY(!files.size.isEmpty());
        GatedDecodes decodes;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        start.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        KelxData* document = KelvaneWindow::kelx;
        File* file = document->file(QStringLiteral("images/head.png"), false);
        QVERIFY(file && file->picturePending());

        FileView* view = start.window->filePaletteWidget->fileview();
        const QString listed = QFileInfo(files.path).canonicalFilePath();
        QTRY_VERIFY(view->model()->index(listed).isValid());
        view->scrollTo(view->model()->index(listed));
        QTRY_VERIFY(view->visualRect(view->model()->index(listed)).isValid());

        struct Seen
        {
            bool opened = false;
            bool pending = false;
            QSize area;
            QColor before;
            bool arrived = false;
            QSize areaAfter;
            QSize areaRelaid;
            QColor after;
        } seen;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&]() {
            auto* editor = qobject_cast<FileViewEditor*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            watch.stop();
            seen.opened = true;
            seen.pending = file->picturePending();
            PivotLabel* label = editor->ui.pivotIcon;
            seen.area = label->size();
            seen.before = middle(label);
            decodes.open();
            seen.arrived = QTest::qWaitFor([&]() { return !file->picturePending(); }, 20000);
            (void)QTest::qWaitFor([&]() { return middle(label) == QColor(Qt::blue); }, 5000);
            seen.areaAfter = label->size();
            seen.after = middle(label);
            // The placer lays the window out again once it is framed, which may come later.
            editor->layout()->invalidate();
            sizeAsShown(editor);
            seen.areaRelaid = label->size();
            editor->reject();
        });
        watch.start();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->visualRect(view->model()->index(listed)).center());
        watch.stop();

        QVERIFY(seen.opened);
        QVERIFY2(seen.pending, "the editor waited for the picture");
        QVERIFY(!seen.area.isEmpty());
        // The judged shape: what the arrived picture takes is what stood in for it.
        QCOMPARE(seen.areaAfter, seen.area);
        QCOMPARE(seen.areaRelaid, seen.area);
        QVERIFY(seen.before != QColor(Qt::blue));
        QVERIFY(seen.arrived);
        QCOMPARE(seen.after, QColor(Qt::blue));
        QCOMPARE(decodes.onWindowThread.load(), 0);
        QCOMPARE(decodes.counts().value(file->fullPath()), 1);
    }
};

QTEST_MAIN(TestPicturesNotWaited)
#include "tst_picturesnotwaited.moc"
