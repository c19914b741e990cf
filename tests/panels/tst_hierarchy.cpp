#include <QtTest>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>

#include "canvas/entityinstance.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "panels/boneview.h"
#include "panels/bonewidget.h"
#include "panelfixture.h"
#include "paneldrop.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The bone "arm" holding the sprite "hand" and the bone "forearm", and the loose sprite "cup".
struct Tree
{
    Tree() : canvas(folder.path)
    {
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        arm = canvas.fixture.addObject(QStringLiteral("arm"), BoneObjectType);
        forearm = canvas.fixture.addObject(QStringLiteral("forearm"), BoneObjectType);
        hand = canvas.fixture.addObject(QStringLiteral("hand"), SpriteObjectType);
        cup = canvas.fixture.addObject(QStringLiteral("cup"), SpriteObjectType);
        canvas.fixture.addRef(key, arm);
        canvas.fixture.addRef(key, forearm, arm);
        canvas.fixture.addRef(key, hand, arm);
        canvas.fixture.addRef(key, cup);
        canvas.fixture.addKey(arm, 0, transform(0, 0));
        canvas.fixture.addKey(forearm, 0, transform(100, 0));
        canvas.fixture.addKey(hand, 0, transform(50, 10));
        canvas.fixture.addKey(cup, 0, transform(200, 50));
        canvas.show(0);
        dock.ui.treeView->document = &canvas.fixture.document;
        QObject::connect(&canvas.fixture.document, &KelxData::boneStructureChanged, &dock,
                         [this]() { dock.refreshToEntityInstance(); });
        QObject::connect(&canvas.fixture.document, &KelxData::objectNamesChanged, &dock,
                         [this]() { dock.refreshToEntityInstance(); });
        dock.refreshToEntityInstance();
        dock.resize(300, 500);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
    BoneView* view() const { return dock.ui.treeView; }
    // The tree as "name(child child)" rows.
    QString shape(QStandardItem* parent = nullptr) const
    {
        QStandardItem* root = parent ? parent : view()->model()->invisibleRootItem();
        QStringList parts;
        for (int r = 0; r < root->rowCount(); ++r) {
            QStandardItem* item = root->child(r);
            const QString inner = shape(item);
            parts << item->text() + (inner.isEmpty() ? QString() : QStringLiteral("(") + inner + QStringLiteral(")"));
        }
        return parts.join(QLatin1Char(' '));
    }
    QPoint centre(const QString& name) const { return view()->visualRect(view()->indexByName(name)->index()).center(); }
    QString parentOf(const QString& name) const
    {
        MainlineKey* key = canvas.fixture.animation->mainlineKey(0);
        ObjectRef* reference = key->refFromObjectName(name);
        ObjectRef* parent = reference ? reference->parentBoneRef() : nullptr;
        return parent ? parent->name() : QString();
    }

    ProjectFolder folder;
    MainDocument canvas;
    BoneWidget dock;
    Object* arm = nullptr;
    Object* forearm = nullptr;
    Object* hand = nullptr;
    Object* cup = nullptr;
};

}

class TestHierarchy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Sprites come before child bones; loose sprites after the root bones; unchecked, only bones.
    void spritesBeforeChildBones()
    {
        Tree tree;
        QCOMPARE(tree.shape(), QStringLiteral("arm(hand forearm) cup"));
        QTest::mouseClick(tree.dock.ui.showSpritesCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(tree.shape(), QStringLiteral("arm(forearm)"));
        QVERIFY(tree.view()->isExpanded(tree.view()->indexByName(QStringLiteral("arm"))->index()));
    }

    // A typed name that another object has gets a free one, in one step.
    void takenNameGetsSuffix()
    {
        Tree tree;
        const QPoint at = tree.centre(QStringLiteral("cup"));
        QTest::mouseClick(tree.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QLineEdit* editor = tree.view()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("hand"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(tree.cup->name(), QStringLiteral("hand_000"));
        QCOMPARE(tree.canvas.undoTexts().size(), 1);
        QCOMPARE(tree.shape(), QStringLiteral("arm(hand forearm) hand_000"));
    }

    // Dropping a row on a bone makes the bone its parent in one step; one undo restores all.
    void reparentingIsOneStep_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("shape");
        QTest::newRow("loose sprite onto a bone") << "cup" << "forearm" << "forearm" << "arm(hand forearm(cup))";
        QTest::newRow("sprite onto a sprite under a bone") << "cup" << "hand" << "arm" << "arm(hand cup forearm)";
        QTest::newRow("child bone to the root") << "forearm" << "cup" << QString() << "arm(hand) forearm cup";
    }
    void reparentingIsOneStep()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, onto);
        QFETCH(QString, parent);
        QFETCH(QString, shape);
        Tree tree;
        const QByteArray before = tree.canvas.saved();
        dropDuringDrag(tree.view(), tree.centre(dragged), tree.centre(onto));
        QCOMPARE(tree.parentOf(dragged), parent);
        QCOMPARE(tree.shape(), shape);
        QCOMPARE(tree.canvas.undoTexts(), QStringList({dragged + " reparented"}));
        tree.canvas.stack.undo();
        QCOMPARE(tree.canvas.saved(), before);
    }

    // No drop takes an object below itself, onto its own parent, or from another view.
    void dropsThatChangeNothing()
    {
        Tree tree;
        const QByteArray before = tree.canvas.saved();
        dropDuringDrag(tree.view(), tree.centre(QStringLiteral("arm")), tree.centre(QStringLiteral("forearm")));
        dropDuringDrag(tree.view(), tree.centre(QStringLiteral("hand")), tree.centre(QStringLiteral("arm")));
        QListWidget other;
        other.addItem(QStringLiteral("cup"));
        other.setDragEnabled(true);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        dropDuringDrag(&other, other.visualItemRect(other.item(0)).center(), tree.centre(QStringLiteral("forearm")),
                       tree.view());
        QCOMPARE(tree.canvas.saved(), before);
        QVERIFY(tree.canvas.undoTexts().isEmpty());
        QCOMPARE(tree.shape(), QStringLiteral("arm(hand forearm) cup"));
    }

    // A rebuild asked for during another comes once; an idle tree never rebuilds.
    void idleTreeNeverRebuilds()
    {
        Tree tree;
        tree.view()->refreshing = true;
        tree.view()->refreshToEntityInstance(true);
        tree.view()->refreshing = false;
        const int before = tree.view()->rebuildCount();
        QTRY_COMPARE(tree.view()->rebuildCount(), before + 1);
        QTest::qWait(100);
        QCOMPARE(tree.view()->rebuildCount(), before + 1);
        QVERIFY(!tree.view()->fpsTimer->isActive());
    }

    // Clicking a row selects its object on the canvas; a canvas selection marks the row.
    void selectionIsMirrored()
    {
        Tree tree;
        QTest::mouseClick(tree.view()->viewport(), Qt::LeftButton, Qt::NoModifier, tree.centre(QStringLiteral("cup")));
        QVERIFY(tree.canvas.instance->timelineProxy(QStringLiteral("cup"))->isSelected());
        QCOMPARE(tree.canvas.scene.selectedItems().size(), 1);
        tree.canvas.scene.clearSelection();
        tree.canvas.instance->timelineProxy(QStringLiteral("forearm"))->setSelected(true);
        tree.view()->setSelectionToScene();
        QCOMPARE(tree.view()->currentIndex().data().toString(), QStringLiteral("forearm"));
    }

    // The tip of a bone tail clicked on the canvas: its row in the hierarchy dock, as the
    // window lays the dock out, is scrolled to sideways so that its icon and name show. A tip
    // deeper than a rebuild opens is opened to first, and the column grows to hold it.
    void canvasClickShowsDeepRow_data()
    {
        QTest::addColumn<int>("bones");
        QTest::newRow("20 bones") << 20;
        QTest::newRow("deeper than a rebuild opens") << BoneView::openedDepth + 20;
    }
    void canvasClickShowsDeepRow()
    {
        QFETCH(int, bones);
        const QString tipName = QStringLiteral("b%1").arg(bones - 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tail.kelj"));
        {
            ModelFixture tail;
            tail.addBoneChain(tail.addMainlineKey(0), bones, transform(30, 0));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(tail.saved());
        }
        EditorStart start({path});
        KelvaneWindow* window = start.window;
        window->showNormal();
        window->resize(1280, 800);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        BoneView* tree = window->boneWidget->ui.treeView;
        QTRY_VERIFY(tree->isVisible() && tree->indexByName(tipName));
        auto* scene = qobject_cast<KelvaneCanvasScene*>(window->canvas->scene());
        ObjectGraphicsProxy* tip = scene->timelineProxy(tipName);
        QVERIFY(tip);
        // Near the tip's far end, past every other bone.
        const QRectF bounds = tip->boundingRect();
        const QPointF at = tip->mapToScene(QPointF(bounds.left() + 0.9 * bounds.width(), bounds.center().y()));
        window->canvas->ensureVisible(QRectF(at, QSizeF(1, 1)));
        QTest::mouseClick(window->canvas->viewport(), Qt::LeftButton, Qt::NoModifier, window->canvas->mapFromScene(at));
        QTRY_COMPARE(tree->currentIndex().data().toString(), tipName);
        // The row's icon and name, once the view has settled: a scroll bar that comes late
        // may still cover them.
        QTest::qWait(100);
        const QRect row = tree->visualRect(tree->currentIndex());
        const QRect shown(row.topLeft(),
                          QSize(tree->iconSize().width() + tree->fontMetrics().horizontalAdvance(tipName), row.height()));
        QVERIFY2(tree->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("row at %1,%2 in a view %3 x %4").arg(row.left()).arg(row.top())
                                .arg(tree->viewport()->width()).arg(tree->viewport()->height())));
    }

    // A deep bone chain shows every bone with one shared icon, not a picture per bone.
    void deepChainSharesOneIcon()
    {
        ProjectFolder folder;
        MainDocument canvas(folder.path);
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        const int bones = 300;
        canvas.fixture.addBoneChain(key, bones, transform(10, 0));
        canvas.show(0);
        BoneWidget dock;
        dock.ui.treeView->document = &canvas.fixture.document;
        dock.refreshToEntityInstance();
        int rows = 0;
        QSet<qint64> icons;
        QStandardItem* item = dock.ui.treeView->model()->invisibleRootItem();
        while ((item = item->child(0))) {
            ++rows;
            icons.insert(item->icon().cacheKey());
        }
        QCOMPARE(rows, bones);
        QCOMPARE(icons.size(), 1);
    }

    // A chain far deeper than a rebuild opens shows its top levels. The arrow of the deepest
    // row shown opens one level more; "*" there opens the branch down to the deepest row
    // that opens, whose own arrow does nothing.
    void deepChainOpensLevelByLevel()
    {
        ProjectFolder folder;
        MainDocument canvas(folder.path);
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        const int bones = 30000;
        canvas.fixture.addBoneChain(key, bones, transform(10, 0));
        canvas.show(0);
        BoneWidget dock;
        BoneView* view = dock.ui.treeView;
        view->document = &canvas.fixture.document;
        dock.refreshToEntityInstance();
        dock.resize(300, 500);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        QVector<QModelIndex> chain;
        for (QStandardItem* item = view->model()->item(0); item; item = item->child(0))
            chain.append(item->index());
        QCOMPARE(chain.size(), bones);
        // The rows down to depth n are shown, the last of them closed.
        auto openTo = [view, &chain](int n) {
            for (int depth : {0, n - 1})
                QVERIFY2(view->isExpanded(chain.at(depth)), qPrintable(QString::number(depth)));
            QVERIFY2(!view->isExpanded(chain.at(n)), qPrintable(QString::number(n)));
        };
        // Scrolls to the row as a user would and clicks its arrow, or the row itself.
        auto click = [view](const QModelIndex& row, bool arrow) {
            view->scrollTo(row);
            // The column has grown to hold the row, and the scroll bar with it.
            QScrollBar* bar = view->horizontalScrollBar();
            QTRY_VERIFY(view->visualRect(row).width() > view->iconSize().width()
                        && bar->maximum() >= view->header()->length() - view->viewport()->width());
            QRect rect = view->visualRect(row);
            bar->setValue(bar->value() + rect.left() - 3 * view->indentation());
            rect = view->visualRect(row);
            const QPoint at = arrow ? QPoint(rect.left() - view->indentation() / 2, rect.center().y()) : rect.center();
            QVERIFY(view->viewport()->rect().contains(at));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        openTo(BoneView::openedDepth);

        click(chain.at(BoneView::openedDepth), true);
        openTo(BoneView::openedDepth + 1);

        click(chain.at(BoneView::openedDepth), false);
        QCOMPARE(view->currentIndex(), chain.at(BoneView::openedDepth));
        QTest::keyClick(view, Qt::Key_Asterisk);
        openTo(BoneView::deepestOpenable);
        click(chain.at(BoneView::deepestOpenable), true);
        openTo(BoneView::deepestOpenable);
        QVERIFY(!view->grab().isNull());
    }
};

QTEST_MAIN(TestHierarchy)
#include "tst_hierarchy.moc"
