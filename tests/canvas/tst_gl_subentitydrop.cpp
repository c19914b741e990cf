#include <QtTest>
#include <QStandardItemModel>
#include <QToolBar>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/object.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/boneview.h"
#include "panels/bonewidget.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"
#include "panels/paneldrop.h"
#include "support/animationdockeditor.h"
#include "support/gllibraries.h"
#include "support/testsupport.h"

namespace {

// The example walker (bones, sprites and a mesh tail) with a second entity, "lantern", whose
// "glow" shows the sprites "lantern" and "flame" at its origin.
struct WalkerAndLantern : FolderCopy
{
    WalkerAndLantern() : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"))
    {
        QDir(dir.path()).mkpath(QStringLiteral("lamp"));
        solid(40, 60, qRgb(0, 160, 0)).save(dir.filePath(QStringLiteral("lamp/lantern.png")));
        solid(16, 16, qRgb(255, 128, 0)).save(dir.filePath(QStringLiteral("lamp/flame.png")));
        QFile file(project());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(QStringLiteral("    <entity id=\"0\""), QStringLiteral(R"(    <folder id="2" name="lamp">
        <file id="0" name="lamp/lantern.png" width="40" height="60" pivot_x="0.5" pivot_y="0.5"/>
        <file id="1" name="lamp/flame.png" width="16" height="16" pivot_x="0.5" pivot_y="0.5"/>
    </folder>
    <entity id="0")"));
        text.replace(QStringLiteral("</kelvane_data>"), QStringLiteral(R"(    <entity id="1" name="lantern">
        <animation id="0" name="glow" length="1000" interval="100">
            <mainline>
                <key id="0">
                    <object_ref id="0" timeline="0" key="0" z_index="0"/>
                    <object_ref id="1" timeline="1" key="0" z_index="1"/>
                </key>
            </mainline>
            <timeline id="0" name="lantern">
                <key id="0" spin="0">
                    <object folder="2" file="0"/>
                </key>
            </timeline>
            <timeline id="1" name="flame">
                <key id="0" spin="0">
                    <object folder="2" file="1"/>
                </key>
            </timeline>
        </animation>
    </entity>
</kelvane_data>
)"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString project() const { return dir.filePath(QStringLiteral("walker.kelx")); }
    static QImage solid(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
};

// The project opened in the editor's window, the walker's "walk" picked in the Animations dock.
struct Editor : AnimationDockEditor
{
    Editor(const QString& project, bool openGL)
        : AnimationDockEditor({project}, {{QStringLiteral("openGLEnabled"), openGL}})
    {
        window->setGeometry(0, 0, 1280, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return;
        click(row(0, 0));
        canvas()->centerOn(0, 0);
        QCoreApplication::processEvents();
    }
    KelvaneGraphicsView* canvas() const { return window->canvas; }
    KelvaneCanvasScene* scene() const { return EditorContext::mainScene; }
    Entity* walker() const { return KelvaneWindow::kelx->entity(0); }
    // The lantern's "glow" dragged from the Animations dock onto the canvas at (150, 0),
    // entering the canvas at its left edge.
    bool dropGlow(const std::function<void()>& beforeDrop = {})
    {
        const QModelIndex glow = row(1, 0);
        rows()->scrollTo(glow);
        const QPoint at = canvas()->mapFromScene(150, 0);
        return dropDuringDrag(rows(), rows()->visualRect(glow).center(), at, canvas()->viewport(),
                              DragPath{QPoint(2, at.y()), beforeDrop});
    }
    ObjectGraphicsProxy* item(const QString& name) const { return scene()->timelineProxy(name); }
    // A click on the middle of the item, on the canvas.
    void clickOn(const QString& name)
    {
        const QPoint at = canvas()->mapFromScene(item(name)->sceneBoundingRect().center());
        QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    QStringList selectedOnCanvas() const
    {
        QStringList names;
        for (QGraphicsItem* selected : scene()->selectedItems())
            if (selected->type() == ObjectGraphicsProxy::Type)
                names << static_cast<ObjectGraphicsProxy*>(selected)->name();
        return names;
    }
    // The Z-order dock's rows, top first.
    QStringList zOrderRows() const
    {
        QStringList texts;
        QAbstractItemModel* rows = window->objsInFrameWidget->ui.listView->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            texts << rows->index(r, 0).data().toString();
        return texts;
    }
    // The Hierarchy dock's rows as they stand from the top, each before its children.
    QStringList hierarchyRows() const { return hierarchy(nullptr); }
    QStringList hierarchy(QStandardItem* parent) const
    {
        QStandardItem* root = parent ? parent : window->boneWidget->ui.treeView->model()->invisibleRootItem();
        QStringList texts;
        for (int r = 0; r < root->rowCount(); ++r)
            texts << root->child(r)->text() << hierarchy(root->child(r));
        return texts;
    }
    QStandardItem* hierarchyItem(const QString& name) const
    {
        auto* model = qobject_cast<QStandardItemModel*>(window->boneWidget->ui.treeView->model());
        const QList<QStandardItem*> found = model->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QStringList selectedRows(QAbstractItemView* view)
    {
        QStringList texts;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            texts << index.data().toString();
        return texts;
    }
    // The File toolbar's Save Project button.
    void save()
    {
        QAction* action = window->findChild<QAction*>(QStringLiteral("actionSave_Project"));
        QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("fileToolBar"));
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        // The save runs as a job of the window's loop: the project is written once it has ended.
        QVERIFY(QTest::qWaitFor([this]() { return !window->runningSave(); }));
    }
};

}

// An animation dragged from the Animations dock onto the canvas becomes a sub-entity of the
// shown animation. The instance that plays inside it is none of the panels' business: the
// canvas keeps its selection, the docks list the shown animation, and the next click selects.
class TestGlSubEntityDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The first click on another sprite after the drop selects it, on the canvas and in the
    // docks, whether the canvas draws through OpenGL or not.
    void nextClickSelects_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("plain") << false;
        QTest::newRow("opengl") << true;
    }
    void nextClickSelects()
    {
        QFETCH(bool, openGL);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        if (openGL)
            keepGlLibrariesLoaded();
        WalkerAndLantern project;
        Editor editor(project.project(), openGL);
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        if (openGL && !KelvaneGraphicsView::glWidge)
            QSKIP("no OpenGL viewport on this display");
        QVERIFY(editor.dropGlow());
        QCOMPARE(editor.selectedOnCanvas(), QStringList{QStringLiteral("lantern")});

        editor.clickOn(QStringLiteral("body"));
        QCOMPARE(editor.selectedOnCanvas(), QStringList{QStringLiteral("body")});
        QCOMPARE(Editor::selectedRows(editor.window->objsInFrameWidget->ui.listView),
                 QStringList{QStringLiteral("body")});
        QCOMPARE(Editor::selectedRows(editor.window->boneWidget->ui.treeView), QStringList{QStringLiteral("body")});
    }

    // The Z-order and Hierarchy docks list the walker's own objects and the new sub-entity,
    // never the lantern's parts: after the drop, after a click, and in the project saved and
    // opened again.
    void docksListTheShownAnimation()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        WalkerAndLantern project;
        QStringList zOrder;
        QStringList hierarchy;
        {
            Editor editor(project.project(), false);
            QVERIFY(QTest::qWaitForWindowExposed(editor.window));
            const QStringList walkerZOrder = editor.zOrderRows();
            const QStringList walkerHierarchy = editor.hierarchyRows();
            QVERIFY(walkerZOrder.contains(QStringLiteral("body")) && walkerZOrder.contains(QStringLiteral("tail")));
            QVERIFY(walkerHierarchy.contains(QStringLiteral("body")));
            // The new object is drawn in front of the others and hangs from no bone.
            zOrder = QStringList{QStringLiteral("lantern")} + walkerZOrder;
            hierarchy = walkerHierarchy + QStringList{QStringLiteral("lantern")};

            QVERIFY(editor.dropGlow());
            QCOMPARE(editor.zOrderRows(), zOrder);
            QCOMPARE(editor.hierarchyRows(), hierarchy);
            editor.clickOn(QStringLiteral("body"));
            editor.clickOn(QStringLiteral("face"));
            QCOMPARE(editor.zOrderRows(), zOrder);
            QCOMPARE(editor.hierarchyRows(), hierarchy);
            editor.save();
        }

        Editor reopened(project.project(), false);
        QVERIFY(QTest::qWaitForWindowExposed(reopened.window));
        QCOMPARE(reopened.zOrderRows(), zOrder);
        QCOMPARE(reopened.hierarchyRows(), hierarchy);
        Object* dropped = reopened.walker()->objectFromName(QStringLiteral("lantern"));
        QVERIFY(dropped && dropped->isSubEntity());
        Entity* lantern = KelvaneWindow::kelx->entity(1);
        QCOMPARE(lantern->objectCount(), 2);
        QVERIFY(lantern->objectFromName(QStringLiteral("lantern")) && lantern->objectFromName(QStringLiteral("flame")));
    }

    // The Hierarchy reuses its rows by position: after the lantern's sprites were shown, the
    // walker's sub-entity row shows none of their pictures.
    void hierarchyRowsKeepNoOtherPicture()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        WalkerAndLantern project;
        Editor editor(project.project(), false);
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        QVERIFY(editor.dropGlow());
        editor.click(editor.row(1, 0));
        QTRY_VERIFY(editor.hierarchyRows().contains(QStringLiteral("flame")));
        QVERIFY(!editor.hierarchyItem(QStringLiteral("flame"))->icon().isNull());
        editor.click(editor.row(0, 0));
        QTRY_VERIFY(editor.hierarchyRows().contains(QStringLiteral("body")));
        QStandardItem* subEntity = editor.hierarchyItem(QStringLiteral("lantern"));
        QVERIFY(subEntity);
        QVERIFY(subEntity->icon().isNull());
    }

    // The transform box stands around the new sub-entity while the drag carries it from the
    // canvas's edge to the drop point, and after the drop.
    void boxEnclosesTheDroppedSubEntity()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        WalkerAndLantern project;
        Editor editor(project.project(), false);
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        TransformControlItemGroup* box = editor.scene()->transformBox();
        // What the box misses of the item; empty when it encloses it.
        const auto missed = [&editor, box]() {
            ObjectGraphicsProxy* dropped = editor.item(QStringLiteral("lantern"));
            if (!dropped)
                return QStringLiteral("no sub-entity");
            if (!box->isVisible() || !box->frame->isVisible())
                return QStringLiteral("no box");
            const QRectF frame = box->frame->sceneBoundingRect();
            const QRectF picture = dropped->sceneBoundingRect();
            if (!frame.contains(picture))
                return QStringLiteral("box (%1, %2, %3 x %4) around (%5, %6, %7 x %8)")
                    .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                    .arg(picture.x()).arg(picture.y()).arg(picture.width()).arg(picture.height());
            return QString();
        };
        QString whileDragged = QStringLiteral("not dragged");
        QVERIFY(editor.dropGlow([&]() { whileDragged = missed(); }));
        QVERIFY2(whileDragged.isEmpty(), qPrintable(QStringLiteral("while dragged: ") + whileDragged));
        const QString dropped = missed();
        QVERIFY2(dropped.isEmpty(), qPrintable(QStringLiteral("dropped: ") + dropped));
        QVERIFY(editor.item(QStringLiteral("lantern"))->sceneBoundingRect().contains(QPointF(150, 0)));
    }
};

QTEST_MAIN(TestGlSubEntityDrop)
#include "tst_gl_subentitydrop.moc"
