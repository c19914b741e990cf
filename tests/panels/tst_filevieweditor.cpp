/*
 * Drives the dialog that edits a file's default pivot through presets, arrow keys, clicks, OK,
 * Cancel and a drag off the dialog, and checks how an image is scaled into the label it is shown
 * in. A local Editor builds a document with one folder and one image, then opens the dialog on it.
 * Tests send input to the dialog and compare two readings: the spin boxes, which follow the input
 * at once, and the file, which changes only on OK. The dialog can delete itself once closed, so
 * its lifetime is watched through a QPointer.
 */
#include <QtTest>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include "document/file.h"
#include "document/folder.h"
#include "panels/filevieweditor.h"
#include "panels/pivotlabel.h"
#include "panelfixture.h"
#include "support/testsupport.h"

namespace {

// A 100 x 80 image of the document whose default pivot the editor edits.
struct Editor
{
    explicit Editor(QSize size = QSize(100, 80))
    {
        Folder* folder = new Folder(QStringLiteral("parts"));
        canvas.fixture.document.appendFolder(folder);
        file = new File(QStringLiteral("parts/a.png"));
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        file->setPixmap(QPixmap::fromImage(picture));
        // Neither coordinate is a preset's value and the two differ, so an ignored press or
        // swapped axes would show.
        file->setPivotPoint(0.1, 0.2);
        folder->appendFile(file);
        canvas.show(0);
        editor = new FileViewEditor(nullptr, file, QPoint(10, 10));
        guard = editor;
        editor->show();
    }
    // The guard is null once the dialog has deleted itself, and deleting null does nothing,
    // whereas the raw editor pointer would dangle. This body runs before the members are
    // destroyed, so the dialog goes before the canvas and its document.
    ~Editor() { delete guard.data(); }
    QPointF shown() const { return QPointF(editor->ui.pivotXSpinBox->value(), editor->ui.pivotYSpinBox->value()); }
    QPointF stored() const { return QPointF(file->defaultPivotX(), file->defaultPivotY()); }

    SceneCanvas canvas;
    File* file = nullptr;
    FileViewEditor* editor = nullptr;
    QPointer<FileViewEditor> guard;
};

}

class TestFileViewEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void presetButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QPointF>("pivot");
        // Pivots are fractions of the image size, with y counted downwards from the top: (0, 1) is
        // the lower left corner.
        QTest::newRow("m") << "m" << QPointF(0.5, 0.5);
        QTest::newRow("bl") << "bl" << QPointF(0, 1);
        QTest::newRow("trt") << "trt" << QPointF(1, 0);
        QTest::newRow("r") << "r" << QPointF(1, 0.5);
    }
    void presetButtons()
    {
        QFETCH(QString, button);
        QFETCH(QPointF, pivot);
        Editor editor;
        QCOMPARE(editor.shown(), QPointF(0.1, 0.2));
        QTest::mouseClick(editor.editor->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(editor.shown(), pivot);
        QCOMPARE(editor.editor->ui.pivotIcon->pivotX, pivot.x());
    }

    void imageAreaScaling_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("fits, a little room") << QSize(100, 80) << QSize(120, 100) << QSize(100, 80);
        // The smaller of the two ratios wins: 400 / 100 = 4 against 400 / 80 = 5, so the picture
        // grows by 4 to 400 x 320. In the row above, the ratio of 1.2 leaves it at its own size.
        QTest::newRow("much room both ways") << QSize(100, 80) << QSize(400, 400) << QSize(400, 320);
        QTest::newRow("too wide") << QSize(1000, 500) << QSize(500, 500) << QSize(500, 250);
        QTest::newRow("exact") << QSize(100, 80) << QSize(100, 80) << QSize(100, 80);
        QTest::newRow("no picture") << QSize(0, 0) << QSize(100, 80) << QSize(0, 0);
    }
    void imageAreaScaling()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, area);
        QFETCH(QSize, shown);
        QCOMPARE(PivotLabel::shownSize(image, area.width(), area.height()), shown);
    }

    // One arrow press moves the pivot one shown pixel.
    void arrowsStepOneShownPixel_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("step");
        QTest::newRow("1:1") << QSize(120, 100) << 0.01;
        // The picture is shown 400 wide, so one pixel is 1 / 400 = 0.0025 of its width.
        QTest::newRow("scaled by 4") << QSize(400, 400) << 0.0025;
    }
    void arrowsStepOneShownPixel()
    {
        QFETCH(QSize, area);
        QFETCH(double, step);
        Editor editor;
        editor.editor->ui.pivotIcon->setSize(area.width(), area.height());
        editor.editor->ui.pivotIcon->setFocus();
        QTest::keyClick(editor.editor->ui.pivotIcon, Qt::Key_Right);
        QCOMPARE(editor.shown().x(), 0.1 + step);
        QTest::keyClick(editor.editor->ui.pivotIcon, Qt::Key_Up);
        // The height is 80 to a width of 100, so one pixel down or up is 100 / 80 = 1.25 times the
        // horizontal step: 1 / 80 = 0.0125 at 1:1. The tolerance absorbs rounding.
        QVERIFY(qAbs(editor.shown().y() - (0.2 - 1.25 * step)) < 1e-6);
        // Escape normally closes a QDialog; pressed in the label it must leave this one open.
        QTest::keyClick(editor.editor->ui.pivotIcon, Qt::Key_Escape);
        QVERIFY(editor.guard && editor.editor->isVisible());
    }

    // An image area of no size has no pixel to step by.
    void arrowsIgnoredWithoutAnImageArea()
    {
        Editor editor;
        editor.editor->ui.pivotIcon->setSize(0, 0);
        QCOMPARE(editor.editor->ui.pivotIcon->size(), QSize(0, 0));
        QTest::keyClick(editor.editor, Qt::Key_Right);
        QTest::keyClick(editor.editor, Qt::Key_Down);
        QCOMPARE(editor.shown(), QPointF(0.1, 0.2));
    }

    void clickSetsThePivot()
    {
        Editor editor;
        editor.editor->ui.pivotIcon->setSize(120, 100);
        QCOMPARE(editor.editor->ui.pivotIcon->size(), QSize(100, 80));
        // The picture is shown at 100 x 80, so the click lands at 25 / 100 and 40 / 80.
        QTest::mouseClick(editor.editor->ui.pivotIcon, Qt::LeftButton, Qt::NoModifier, QPoint(25, 40));
        QCOMPARE(editor.shown(), QPointF(0.25, 0.5));
        QCOMPARE(editor.stored(), QPointF(0.1, 0.2));
    }

    void okIsOneStepCancelNone()
    {
        {
            Editor editor;
            QTest::mouseClick(editor.editor->ui.m, Qt::LeftButton);
            QTest::mouseClick(editor.editor->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // Comparing the whole list also proves that OK pushed a single undo step.
            QTRY_COMPARE(editor.canvas.undoTexts(), QStringList({"changed default pivot point for file: parts/a.png"}));
            QCOMPARE(editor.stored(), QPointF(0.5, 0.5));
            QTRY_VERIFY(!editor.guard);
            // The dialog is already gone here, so undo has to work without it.
            editor.canvas.stack.undo();
            QCOMPARE(editor.stored(), QPointF(0.1, 0.2));
        }
        {
            Editor editor;
            QTest::mouseClick(editor.editor->ui.m, Qt::LeftButton);
            QTest::mouseClick(editor.editor->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            QVERIFY(editor.canvas.undoTexts().isEmpty());
            QCOMPARE(editor.stored(), QPointF(0.1, 0.2));
            QTRY_VERIFY(!editor.guard);
        }
    }

    // A drag from the dialog's background that leaves it cancels it.
    void leavingTheDialogCancels()
    {
        Editor editor;
        QTest::mouseClick(editor.editor->ui.m, Qt::LeftButton);
        // The position is in the dialog's own coordinates, so negative values lie outside it. A
        // move has no button of its own; the held left button goes in the next argument.
        QMouseEvent away(QEvent::MouseMove, QPointF(-20, -20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.editor, &away);
        QTRY_VERIFY(!editor.guard);
        QCOMPARE(editor.stored(), QPointF(0.1, 0.2));
        QVERIFY(editor.canvas.undoTexts().isEmpty());
    }

    // Autosave waits while an editor exists; one made without a file holds nothing back.
    void autosaveSuppressedWhileOpen()
    {
        QVERIFY(!KelvaneSettings::suppressAutoSave());
        {
            Editor editor;
            QVERIFY(KelvaneSettings::suppressAutoSave());
        }
        // Leaving the block destroyed the editor, which must lift the suppression.
        QVERIFY(!KelvaneSettings::suppressAutoSave());
        QPointer<FileViewEditor> empty = new FileViewEditor(nullptr, nullptr, QPoint());
        QVERIFY(!KelvaneSettings::suppressAutoSave());
        QTRY_VERIFY(!empty);
        // Checked again after the empty editor has deleted itself, since its destruction must not
        // upset a suppression it never began.
        QVERIFY(!KelvaneSettings::suppressAutoSave());
    }
};

QTEST_MAIN(TestFileViewEditor)
#include "tst_filevieweditor.moc"
