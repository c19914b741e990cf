/*
 * Opens the example project in a full editor window and checks the links between the window and
 * its palette. Each test starts its own Example, then reads the document from the static
 * KelvaneWindow::kelx and follows a signal, a menu action or the loaded project to the view it
 * should reach. Directory loading, table rebuilds and label deletion finish later in the event
 * loop, so those results are waited for.
 */
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDirIterator>
#include <QLabel>
#include <QSettings>
#include <QStandardItemModel>

#include "app/aboutdialog.h"
#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/object.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "panels/dragpicture.h"
#include "panels/persistenttableview.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The example, with the palette dock's views.
struct Example : ExampleStart
{
    PaletteDockWidget* palette() const { return window->filePaletteWidget; }
    FileView* files() const { return palette()->fileview(); }
};

}

class TestPaletteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The window hands the project to the palette: the file tree shows the project folder
    // with the example's pictures, and the object table lists its objects.
    void projectReachesThePalette()
    {
        Example start;
        KelxData* document = KelvaneWindow::kelx;
        QVERIFY(document);
        QCOMPARE(start.palette()->model(), document);
        KelvaneFileModel* model = start.files()->model();
        QVERIFY(model);
        QCOMPARE(document->fileModel, model);
        // Both sides are made canonical before they are compared, because a temporary folder may
        // be reached through a symbolic link.
        const QString folder = QFileInfo(start.dir.path()).canonicalFilePath();
        QCOMPARE(QFileInfo(model->rootPath()).canonicalFilePath(), folder);
        const QModelIndex images = model->index(folder + QStringLiteral("/images"));
        QTRY_VERIFY(images.isValid());
        // QFileSystemModel reads a folder only when asked and reports it later, so the row count
        // stays short until then. The spy is connected before fetchMore so that the signal cannot
        // be missed.
        if (model->canFetchMore(images)) {
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            model->fetchMore(images);
            QVERIFY(loaded.wait(5000));
        }
        // arm, head, leg, tail and torso.
        QTRY_COMPARE(model->rowCount(images), 5);
        for (int row = 0; row < 5; ++row)
            QVERIFY(!start.files()->isRowHidden(row, images));
        QCOMPARE(start.palette()->ui.tableView->document, document);
        QCOMPARE(start.palette()->ui.newItemsAsCombo->itemText(1), QStringLiteral("skins (requires OpenGL)"));
        auto* items = qobject_cast<QStandardItemModel*>(start.palette()->ui.newItemsAsCombo->model());
        // The entry stays listed with its explanation but cannot be chosen.
        QVERIFY(!items->item(1)->isEnabled());
    }

    // The window's links reach the table: a name change rebuilds it, and a refused canvas
    // drag is passed on to it.
    void windowLinksReachTheTable()
    {
        Example start;
        KelxData* document = KelvaneWindow::kelx;
        PersistentTableView* table = start.palette()->ui.tableView;
        Entity* entity = document->entity(-1);
        QVERIFY(entity);
        // Lets the rebuild timer from the start run out, so the new row below comes from the
        // signal and not from a rebuild still due.
        QTRY_VERIFY(!table->refreshTimer->isActive());
        Object* added = new Object(QStringLiteral("fresh"), PointObjectType);
        entity->appendObject(added, -1, true);
        emit document->objectNamesChanged();
        QTRY_VERIFY(!table->model()->findItems(QStringLiteral("fresh")).isEmpty());
        KelvaneCanvasScene* scene = start.window->canvas->scene();
        // Stands in for the picture of a drag in progress, as no real drag is started here.
        table->dragPicture->label = new QLabel(table->viewport());
        // Becomes null when the label is really deleted. The table must let go of the label at
        // once, while the deletion itself may follow in the event loop.
        QPointer<QLabel> label = table->dragPicture->label;
        emit scene->recievedInvalidDrag();
        QVERIFY(!table->dragPicture->label);
        QTRY_VERIFY(!label);
    }

    // Help > About shows the about box, once, modal, and leaves the project alone.
    void aboutShowsOnce()
    {
        Example start;
        const int steps = KelvaneWindow::kelx->undoCount();
        int shown = 0;
        QString title;
        // trigger() returns only after the modal box has closed, so the timer must already be
        // running to find and accept it from inside that loop. A second box would raise the count
        // to 2.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&]() {
            if (auto* box = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                ++shown;
                title = box->windowTitle();
                box->accept();
            }
        });
        poll.start();
        start.window->actionAbout->trigger();
        poll.stop();
        QCOMPARE(shown, 1);
        QCOMPARE(title, QStringLiteral("About Kelvane"));
        QCOMPARE(KelvaneWindow::kelx->undoCount(), steps);
    }
};

QTEST_MAIN(TestPaletteWindow)
#include "tst_palettewindow.moc"
