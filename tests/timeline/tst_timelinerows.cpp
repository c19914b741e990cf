#include <QtTest>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QUndoStack>

#include "document/commands/animation/deleteanimationcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/copy.h"
#include "model/kelvanesettings.h"
#include "support/fixtureproject.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/testsupport.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/timelinegfxproxcheckbox.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelineviewtimelinerect.h"
#include "timeline/curvefloater.h"
#include "variables/intkey.h"
#include "variables/stringkey.h"
#include "variables/tagkey.h"
#include "timeline/timelineview.h"
#include "variables/floatkey.h"

namespace {

// The fixture project's "walk" animation shown as a row tree in a timeline
// view: root (mainline 0, 500), one row per timeline, then the meta data.
struct Rows
{
    Rows()
    {
        copyTree(TestSupport::fixturePath("project"), project.document.filePath(), {".kelx"});
        FixtureProject::build(project.document);
        project.undoStack.clear();
        for (int i = 0; !walk && i < project.document.entityCount(); ++i)
            if (project.document.entity(i)->animation(0)->name() == QStringLiteral("walk"))
                walk = project.document.entity(i)->animation(0);
        view.labelView = &labels;
        view.resize(800, 400);
        labels.resize(200, 400);
        view.setSceneRect(0, 0, 1010, 400);
        view.setZoomFactor(1.0);
        root.setTo(walk);
        layout();
        root.setChildrenExpanded(true);
        layout();
    }

    void layout()
    {
        root.setTo(walk);
        root.updateKeyProxies(&view);
    }

    // A row gets its expand box when it is first laid out.
    void expand(TimelineGraphicsProxy* row, bool expanded = true)
    {
        row->setChildrenExpanded(expanded);
        layout();
    }

    AnimTimelineGraphicsProxy* row(const QString& name)
    {
        for (int i = 0; i < root.timelineRowCount(); ++i)
            if (root.timelineRow(i)->label() == name)
                return root.timelineRow(i);
        return nullptr;
    }

    TimelineKeyGraphicsProxy* keyAt(TimelineGraphicsProxy* row, int time)
    {
        for (int i = 0; row && i < row->keyCount(); ++i)
            if (row->key(i)->originalTime() == time)
                return row->key(i);
        return nullptr;
    }

    int keyItemCount()
    {
        int count = 0;
        for (QGraphicsItem* item : view.scene()->items())
            count += item->type() == TimelineKeyGraphicsProxy::Type ? 1 : 0;
        return count;
    }

    QByteArray snapshot()
    {
        const QString target = project.path("snapshot.kelx");
        if (!project.document.saveFile(project.document.filePath(), target, false, true))
            return QByteArray();
        return fileBytes(target);
    }

    QStringList undoTexts()
    {
        QStringList texts;
        for (int i = 0; i < project.undoStack.count(); ++i)
            texts << project.undoStack.command(i)->text();
        return texts;
    }

    ProjectFolderFixture project;
    Animation* walk = nullptr;
    TimelineLabelView labels;
    TimelineView view;
    AnimMainlineGraphicsProxy root;
};

void pressOn(QGraphicsItem* item, Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButtons(buttons);
    press.setButton(buttons & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton);
    press.setScenePos(item->scenePos());
    item->scene()->sendEvent(item, &press);
}

QVector<int> lineTimes(ValueLineHolder* holder, int line)
{
    QVector<int> times;
    const ValLine* valLine = holder->line(line, false, true);
    for (int k = 0; valLine && k < valLine->keyCount(); ++k)
        times << valLine->valKey(k)->time();
    return times;
}

} // namespace

class TestTimelineRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
    }

    void cleanup()
    {
        KelvaneSettings::snappingEnabled = false;
    }

    void treeFollowsTheAnimation()
    {
        Rows rows;
        // One row per timeline, then the animation's meta data.
        QCOMPARE(rows.root.timelineRowCount(), rows.walk->timelineCount());
        const QVector<TimelineGraphicsProxy*> children = rows.root.childTimelines();
        QCOMPARE(children.last()->label(), QStringLiteral("meta data"));
        QCOMPARE(rows.root.keyTimes(), QVector<int>({0, 500}));
        // Every object row holds one meta-data row, whose last line row is the tag line.
        AnimTimelineGraphicsProxy* hand = rows.row("hand");
        QVERIFY(hand);
        const QVector<TimelineGraphicsProxy*> handMeta = hand->childTimelines();
        QCOMPARE(handMeta.size(), 1);
        QCOMPARE(handMeta.first()->childTimelines().size(), 1);
        QCOMPARE(handMeta.first()->childTimelines().last()->label(), QStringLiteral("tags"));
        QCOMPARE(rows.row("footsteps")->height(false), 60);
        QCOMPARE(hand->height(false), 20);
        QCOMPARE(rows.root.proxFromTimeline(nullptr), &rows.root);
    }

    void keyWidths_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<QVector<int> >("times");
        QTest::addColumn<QVector<int> >("widths");
        QTest::newRow("snapping off") << false << QVector<int>({0, 100, 1000}) << QVector<int>({5, 5, 5});
        QTest::newRow("a full step") << true << QVector<int>({0, 100}) << QVector<int>({100, 100});
        QTest::newRow("the gap is shorter") << true << QVector<int>({0, 30, 960}) << QVector<int>({30, 100, 40});
        QTest::newRow("last key at the length") << true << QVector<int>({0, 1000}) << QVector<int>({100, 10});
    }

    void keyWidths()
    {
        QFETCH(bool, snapping);
        QFETCH(QVector<int>, times);
        QFETCH(QVector<int>, widths);
        Rows rows;
        KelvaneSettings::snappingEnabled = snapping;
        // No animation on the canvas: the view snaps by 100 ms; the zoom is 1 px per ms.
        rows.root.updateKeys(times, &rows.view, -20, -8, 0);
        QCOMPARE(rows.root.keyCount(), times.size());
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(int(rows.root.key(i)->rect().width()) - 1, widths.at(i));
    }

    // Collapsing a row takes its descendants' key items; the hit test then
    // answers the rows that are shown where the hidden ones used to be.
    void collapsingHidesTheRowsBelow()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* torso = rows.row("torso");
        TimelineGraphicsProxy* meta = torso->childTimelines().first();
        rows.expand(torso);
        rows.expand(meta);
        TimelineGraphicsProxy* glow = meta->childTimelines().first();
        QCOMPARE(glow->label(), QStringLiteral("glow"));
        QCOMPARE(glow->keyCount(), 1);
        QCOMPARE(rows.root.timelineFromY(torso->rowTop() + 19), torso);
        QCOMPARE(rows.root.timelineFromY(torso->rowTop() + 20), meta);
        const int expandedItems = rows.keyItemCount();

        rows.expand(torso, false);
        QCOMPARE(glow->keyCount(), 0);
        QCOMPARE(meta->keyCount(), 0);
        QCOMPARE(rows.keyItemCount(), expandedItems - 2);
        // The next row moved up into the place the meta-data row had.
        TimelineGraphicsProxy* next = rows.root.childTimelines().at(rows.root.childTimelines().indexOf(torso) + 1);
        QCOMPARE(next->rowTop(), torso->rowTop() + 20);
        QCOMPARE(rows.root.timelineFromY(torso->rowTop() + 25), next);

        rows.expand(torso);
        QCOMPARE(glow->keyCount(), 1);
    }

    // The rows inside a folded row make no items until they are shown; a state given one
    // before that is the state its box starts in.
    void foldedRowsWaitForTheirItems()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* torso = rows.row("torso");
        TimelineGraphicsProxy* meta = torso->childTimelines().first();
        TimelineGraphicsProxy* glow = meta->childTimelines().first();
        const int labelItems = rows.labels.scene()->items().size();
        QVERIFY(torso->rectAsItem());
        QVERIFY(!meta->rectAsItem());
        QVERIFY(!meta->expandBox());
        QVERIFY(!glow->rectAsItem());
        QVERIFY(meta->textLabelRect().isEmpty());

        QSignalSpy layouts(&rows.project.document, &KelxData::refreshTimelines);
        meta->setChildrenExpanded(true, false);
        QVERIFY(meta->childrenExpanded());
        QCOMPARE(layouts.count(), 0);
        rows.expand(torso);
        QVERIFY(meta->expandBox() && meta->expandBox()->checked());
        QVERIFY(meta->rectAsItem() && meta->rectAsItem()->isVisible());
        QVERIFY(glow->rectAsItem() && glow->rectAsItem()->isVisible());
        QCOMPARE(glow->keyCount(), 1);
        QVERIFY(rows.labels.scene()->items().size() > labelItems);

        // Folded again, they keep their items, hidden.
        rows.expand(torso, false);
        QVERIFY(meta->rectAsItem() && !meta->rectAsItem()->isVisible());
        QVERIFY(meta->childrenExpanded());
    }

    void selectionSpreadsAndComesBack()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* torso = rows.row("torso");
        TimelineGraphicsProxy* meta = torso->childTimelines().first();
        rows.expand(torso);
        rows.expand(meta);
        TimelineGraphicsProxy* glow = meta->childTimelines().first();

        rows.keyAt(torso, 0)->setSelected(true);
        rows.root.selectAllChildrenRecursive();
        QVERIFY(rows.keyAt(meta, 0)->isSelected());
        QVERIFY(rows.keyAt(glow, 0)->isSelected());
        QVERIFY(!rows.keyAt(torso, 500)->isSelected());

        RowSelection selection = rows.root.overallSelection(false);
        QCOMPARE(selection.size(), 3);
        QCOMPARE(selection.first().second, QVector<int>({0}));
        rows.view.scene()->clearSelection();
        rows.root.setSelection(&selection);
        QVERIFY(selection.isEmpty());
        QCOMPARE(rows.view.scene()->selectedItems().size(), 3);

        // Under a collapsed row nothing spreads.
        rows.view.scene()->clearSelection();
        rows.expand(torso, false);
        rows.keyAt(torso, 500)->setSelected(true);
        rows.root.selectAllChildrenRecursive();
        QCOMPARE(rows.view.scene()->selectedItems().size(), 1);
    }

    // A mainline key dragged from 0 to 300 takes its linked keys along, and
    // the variable and tag keys of collapsed rows stay where they are.
    void draggingTheMainlineKeepsKeysOfCollapsedRows()
    {
        Rows rows;
        // The torso gets a tag key beside its glow variable key.
        ValueLineHolder* torsoLines = rows.row("torso")->timeline()->valueLines();
        TagKey tag;
        tag.setTime(500, torsoLines);
        tag.setTagState({rows.project.document.tagManager()->tagFromName(QStringLiteral("happy")).uid()}, torsoLines);
        torsoLines->setKey(LineId(torsoLines->tagLine), &tag, rows.walk->length());
        const QByteArray original = rows.snapshot();
        QVERIFY(!rows.row("torso")->childrenExpanded());
        rows.keyAt(&rows.root, 0)->setPositionalTime(300);
        {
            UndoMacroGuard step(&rows.project.undoStack, QStringLiteral("keys moved"));
            rows.root.enactChangesCommand(true);
        }

        QCOMPARE(rows.project.undoStack.count(), 1);
        QCOMPARE(rows.undoTexts(), QStringList({QStringLiteral("keys moved")}));
        QVERIFY(!rows.walk->mainlineKeyFromTime(0, true));
        QVERIFY(rows.walk->mainlineKeyFromTime(300, true));
        // The animation is rebuilt by the change: its timelines are found again.
        Timeline* torsoLine = rows.row("torso")->timeline();
        QCOMPARE(torsoLine->key(0)->time(true), 300);
        // Linked keys of every timeline moved with it.
        QCOMPARE(rows.row("hand")->keyTimes(), QVector<int>({300, 500}));
        // Variable and tag keys keep their own times: the glow key at 0, hp at 500, the tag at 0.
        QCOMPARE(lineTimes(torsoLine->valueLines(), 0), QVector<int>({0}));
        QCOMPARE(lineTimes(torsoLine->valueLines(), 1), QVector<int>({500}));
        QCOMPARE(lineTimes(rows.walk->valueLines(), 1), QVector<int>({500}));
        QCOMPARE(lineTimes(rows.walk->valueLines(), 2), QVector<int>({0}));

        rows.project.undoStack.undo();
        QCOMPARE(rows.snapshot(), original);
    }

    void clusterKeysCarryTheirLines_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("lineKeyToo");
        QTest::addColumn<QVector<int> >("hpTimes");
        QTest::addColumn<QVector<int> >("tagTimes");
        QTest::newRow("collapsed: the cluster takes every line") << false << false << QVector<int>({500})
                                                                 << QVector<int>({600});
        QTest::newRow("expanded: a line key moved on its own wins") << true << true << QVector<int>({500})
                                                                     << QVector<int>({700});
    }

    void clusterKeysCarryTheirLines()
    {
        QFETCH(bool, expanded);
        QFETCH(bool, lineKeyToo);
        QFETCH(QVector<int>, hpTimes);
        QFETCH(QVector<int>, tagTimes);
        Rows rows;
        KeyClusterGraphicsLineProxy* meta = rows.root.metaData();
        rows.expand(meta, expanded);
        // hp (line 1) at 500; tags (line 2) at 0. Cluster keys at 0 and 500.
        rows.keyAt(meta, 0)->setPositionalTime(600);
        if (lineKeyToo)
            rows.keyAt(meta->childTimelines().at(2), 0)->setPositionalTime(700);
        meta->enactChangesCommand(true);
        QCOMPARE(lineTimes(rows.walk->valueLines(), 1), hpTimes);
        QCOMPARE(lineTimes(rows.walk->valueLines(), 2), tagTimes);
    }

    // Deleting the only key of a timeline takes the timeline; when two
    // timelines lose their last keys in one deletion, each key is found again
    // when its turn comes, after the other deletions have run. Undo gives the
    // project back byte for byte.
    void deletingTheLastKeysOfTimelines_data()
    {
        QTest::addColumn<QStringList>("rowNames");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("one timeline") << QStringList{"hit"} << QVector<int>{250} << "key deleted";
        QTest::newRow("two timelines") << QStringList{"hit", "footsteps"} << QVector<int>{250, 0} << "2keys deleted";
    }

    void deletingTheLastKeysOfTimelines()
    {
        QFETCH(QStringList, rowNames);
        QFETCH(QVector<int>, times);
        QFETCH(QString, undoText);
        Rows rows;
        const QByteArray original = rows.snapshot();
        const int timelines = rows.walk->timelineCount();
        for (int i = 0; i < rowNames.size(); ++i)
            rows.keyAt(rows.row(rowNames.at(i)), times.at(i))->setSelected(true);
        rows.root.deleteSelectedItemsCommand();
        QCOMPARE(rows.undoTexts(), QStringList({undoText}));
        QCOMPARE(rows.walk->timelineCount(), timelines - rowNames.size());

        rows.project.undoStack.undo();
        QCOMPARE(rows.walk->timelineCount(), timelines);
        QCOMPARE(rows.snapshot(), original);
        rows.project.undoStack.redo();
        QCOMPARE(rows.walk->timelineCount(), timelines - rowNames.size());
    }

    // Selected keys on several rows, a mainline key among them, and a
    // variable key of an expanded meta-data row go in one macro.
    void deletingAcrossRows()
    {
        Rows rows;
        const QByteArray original = rows.snapshot();
        KeyClusterGraphicsLineProxy* meta = rows.root.metaData();
        rows.expand(meta);
        rows.keyAt(&rows.root, 500)->setSelected(true);
        rows.keyAt(rows.row("hit"), 250)->setSelected(true);
        rows.keyAt(meta->childTimelines().at(2), 0)->setSelected(true);
        QCOMPARE(rows.view.scene()->selectedItems().size(), 3);
        rows.root.deleteSelectedItemsCommand();

        QCOMPARE(rows.undoTexts(), QStringList({QStringLiteral("3keys deleted")}));
        QCOMPARE(rows.walk->mainlineKeyCount(), 1);
        QCOMPARE(lineTimes(rows.walk->valueLines(), 2), QVector<int>());
        // hp at 500 was not selected: it stays.
        QCOMPARE(lineTimes(rows.walk->valueLines(), 1), QVector<int>({500}));
        rows.project.undoStack.undo();
        QCOMPARE(rows.snapshot(), original);
    }

    void objectRowMenus_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("time");
        QTest::addColumn<QStringList>("entries");
        const QStringList curves = {QStringLiteral("instant"), QStringLiteral("linear"), QStringLiteral("custom"),
                                    QStringLiteral("copy easing curve"), QStringLiteral("paste easing curve")};
        QTest::newRow("sprite") << QStringLiteral("hand") << 0 << curves;
        QTest::newRow("sound") << QStringLiteral("footsteps") << 0
                               << curves + QStringList({QStringLiteral("sound properties"), QStringLiteral("import lip sync")});
    }

    void objectRowMenus()
    {
        QFETCH(QString, object);
        QFETCH(int, time);
        QFETCH(QStringList, entries);
        Rows rows;
        TimelineKeyGraphicsProxy* item = rows.keyAt(rows.row(object), time);
        rows.row(object)->showMenu(item, item->pos());
        QCOMPARE(rows.view.menuKeyItem, item);
        const QList<QMenu*> menus = rows.view.findChildren<QMenu*>();
        QCOMPARE(menus.size(), 1);
        QStringList texts;
        for (QAction* action : menus.first()->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        // The key's linear curve lights "linear" alone.
        const QImage lit = QIcon(QStringLiteral(":/images/curve_linear_lit.png")).pixmap(16).toImage();
        QVERIFY(!lit.isNull());
        QCOMPARE(menus.first()->actions().at(1)->icon().pixmap(16).toImage(), lit);
        QVERIFY(menus.first()->actions().at(0)->icon().pixmap(16).toImage()
                != QIcon(QStringLiteral(":/images/curve_instant_lit.png")).pixmap(16).toImage());
        menus.first()->hide();
        QTRY_COMPARE(rows.view.findChildren<QMenu*>().size(), 0);
    }

    // A tag key has no curve: no menu, and the remembered key item stays.
    void tagKeysHaveNoMenu()
    {
        Rows rows;
        KeyClusterGraphicsLineProxy* meta = rows.root.metaData();
        rows.expand(meta);
        TimelineGraphicsProxy* tags = meta->childTimelines().last();
        TimelineKeyGraphicsProxy* before = rows.keyAt(&rows.root, 0);
        rows.view.menuKeyItem = before;
        tags->showMenu(rows.keyAt(tags, 0), QPointF());
        QCOMPARE(rows.view.menuKeyItem, before);
        QCOMPARE(rows.view.findChildren<QMenu*>().size(), 0);
        // The hp line has a curve: five entries.
        TimelineGraphicsProxy* hp = meta->childTimelines().at(1);
        hp->showMenu(rows.keyAt(hp, 500), QPointF());
        QCOMPARE(rows.view.findChildren<QMenu*>().value(0)->actions().size(), 5);
    }

    void copyingHandsEveryRowAHolder()
    {
        Rows rows;
        rows.keyAt(&rows.root, 0)->setSelected(true);
        rows.root.copySelected();
        Copy* clipboard = qobject_cast<Copy*>(rows.project.document.clipboard);
        QVERIFY(clipboard);
        QCOMPARE(clipboard->copiedValueLines().size(), rows.root.timelineRowCount() + 1);
        // Only the mainline key was selected: the holders are without keys.
        for (const auto& copied : clipboard->copiedValueLines())
            QVERIFY(!copied.second.anyValLinesHaveKeys());
        QCOMPARE(rows.project.undoStack.count(), 0);
    }

    // The document's clear drops the rows' items at once.
    void initDropsTheOldItems()
    {
        Rows rows;
        rows.expand(rows.root.metaData());
        QVERIFY(rows.keyItemCount() > 0);
        const int labelItems = rows.labels.scene()->items().size();
        QVERIFY(labelItems > 0);
        rows.root.init();
        QCOMPARE(rows.keyItemCount(), 0);
        QCOMPARE(rows.labels.scene()->items().size(), 0);
        rows.layout();
        QVERIFY(rows.keyItemCount() > 0);
    }

    void expandBoxTurnsOnTheLeftButtonAlone()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* torso = rows.row("torso");
        TimelineGfxProxCheckBox* box = torso->expandBox();
        QVERIFY(box);
        QSignalSpy layouts(&rows.project.document, &KelxData::refreshTimelines);
        const QImage collapsed = box->pixmap().toImage();
        pressOn(box, Qt::RightButton);
        pressOn(box, Qt::LeftButton | Qt::RightButton);
        QVERIFY(!box->checked());
        QCOMPARE(layouts.count(), 0);
        pressOn(box, Qt::LeftButton);
        QVERIFY(box->checked());
        QCOMPARE(layouts.count(), 1);
        QVERIFY(box->pixmap().toImage() != collapsed);
        box->setCheckState(true);
        QCOMPARE(layouts.count(), 1);
        pressOn(box, Qt::LeftButton);
        QCOMPARE(box->pixmap().toImage(), collapsed);
        QCOMPARE(layouts.count(), 2);
    }

    void bandsShareTheRowAddress()
    {
        Rows rows;
        auto* band = dynamic_cast<TimelineViewTimelineRect*>(rows.row("torso")->rectAsItem());
        QVERIFY(band && band->partnerRect());
        QCOMPARE(*band->partnerRect()->address, rows.row("torso")->timeline()->address());
        band->setAddress(rows.walk->address());
        QCOMPARE(*band->partnerRect()->address, rows.walk->address());
    }

    // With bones hidden the object rows skip them, yet a drag on a row
    // still moves the keys of that row's own timeline.
    void filteredRowsMoveTheirOwnTimelines()
    {
        Rows rows;
        rows.view.showBones = false;
        rows.layout();
        QCOMPARE(rows.root.timelineRowCount(), rows.walk->timelineCount() - 2);
        QVERIFY(!rows.row("root"));
        rows.keyAt(rows.row("hit"), 250)->setPositionalTime(300);
        rows.root.enactChangesCommand(true);
        QCOMPARE(rows.row("hit")->keyTimes(), QVector<int>({300}));
    }

    // A variable key's new curve is one edit of the holder; the key keeps its
    // time, value and uid.
    void variableKeyCurveChange()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* torso = rows.row("torso");
        rows.expand(torso);
        TimelineGraphicsProxy* meta = torso->childTimelines().first();
        rows.expand(meta);
        TimelineGraphicsProxy* glow = meta->childTimelines().first();
        ValueLineHolder* holder = torso->timeline()->valueLines();
        const int uid = holder->line(0, false, true)->valKey(0)->uid();
        TweenInfo bezier;
        bezier.setCurveTypeToBezier(0.1, 0.2, 0.3, 0.4);
        glow->changeTweenInfoCommand(rows.keyAt(glow, 0), bezier);
        QCOMPARE(rows.undoTexts(), QStringList({QStringLiteral("key set")}));
        auto* key = dynamic_cast<IntKey*>(holder->line(0, false, true)->valKey(0));
        QVERIFY(key);
        QVERIFY(key->curve().isBezier());
        QCOMPARE(key->time(), 0);
        QCOMPARE(key->uid(), uid);
        QCOMPARE(glow->getTweenInfo(rows.keyAt(glow, 0)).isBezier(), true);
        // String and tag lines have no curve to change.
        TimelineGraphicsProxy* tags = meta->childTimelines().last();
        tags->changeTweenInfoCommand(rows.keyAt(tags, 0), bezier);
        QCOMPARE(rows.project.undoStack.count(), 1);
    }

    void mainlineKeyMenuAndLinks()
    {
        Rows rows;
        TimelineKeyGraphicsProxy* main = rows.keyAt(&rows.root, 500);
        rows.root.showMenu(main, main->pos());
        QMenu* menu = rows.view.findChildren<QMenu*>().value(0);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 5);
        // The key at 500 eases: "custom" is lit.
        QCOMPARE(menu->actions().at(2)->icon().pixmap(16).toImage(),
                 QIcon(QStringLiteral(":/images/curve_easeinout_lit.png")).pixmap(16).toImage());
        QCOMPARE(rows.root.getTweenInfo(main).isEased(), true);
        menu->hide();

        // Object keys reach their mainline key item by time; value-line keys do not.
        QCOMPARE(rows.root.mainlineKeyFromTimelineKeyProx(rows.keyAt(rows.row("hand"), 500)), main);
        rows.expand(rows.root.metaData());
        TimelineGraphicsProxy* hp = rows.root.metaData()->childTimelines().at(1);
        QVERIFY(rows.keyAt(hp, 500));
        QVERIFY(!rows.root.mainlineKeyFromTimelineKeyProx(rows.keyAt(hp, 500)));
        QVERIFY(!rows.root.mainlineKeyFromTimelineKeyProx(main));
    }

    // Fewer shown timelines: the rows past the end go, the others follow their timelines.
    void rowsFollowTheFilters()
    {
        Rows rows;
        const int all = rows.root.timelineRowCount();
        rows.view.showSprites = false;
        rows.view.showBoxes = false;
        rows.layout();
        QCOMPARE(rows.root.timelineRowCount(), all - 3);
        QVERIFY(!rows.row("torso") && !rows.row("hit_box"));
        QCOMPARE(rows.root.childTimelines().last(), static_cast<TimelineGraphicsProxy*>(rows.root.metaData()));
        for (int i = 0; i < rows.root.timelineRowCount(); ++i)
            QCOMPARE(rows.root.timelineRow(i)->keyCount(), rows.root.timelineRow(i)->keyTimes().size());
        rows.view.showSprites = true;
        rows.layout();
        QCOMPARE(rows.root.timelineRowCount(), all - 1);
        QCOMPARE(rows.root.timelineRow(0)->label(), QStringLiteral("torso"));
    }

    // Layouts reuse key items by position: one that moves to another time
    // loses its selection, one that keeps its time keeps it; a row without
    // keys keeps its band and name.
    void layoutReusesKeyItems()
    {
        Rows rows;
        AnimTimelineGraphicsProxy* hand = rows.row("hand");
        TimelineKeyGraphicsProxy* first = hand->key(0);
        TimelineKeyGraphicsProxy* second = hand->key(1);
        first->setSelected(true);
        second->setSelected(true);
        hand->updateKeys({0, 700}, &rows.view, hand->rowTop(), hand->rowIndent(), 1);
        QCOMPARE(hand->key(0), first);
        QCOMPARE(hand->key(1), second);
        QVERIFY(first->isSelected());
        QVERIFY(!second->isSelected());
        hand->updateKeys({}, &rows.view, hand->rowTop(), hand->rowIndent(), 1);
        QCOMPARE(hand->keyCount(), 0);
        QVERIFY(hand->rectAsItem()->isVisible());
        QVERIFY(!hand->textLabelRect().isEmpty());
        // Line rows have no expand box.
        rows.expand(rows.root.metaData());
        QVERIFY(rows.root.metaData()->expandBox());
        QVERIFY(!rows.root.metaData()->childTimelines().first()->expandBox());
    }

    void metaDataRowsFollowTheDefinitions()
    {
        Rows rows;
        KeyClusterGraphicsLineProxy* meta = rows.root.metaData();
        QCOMPARE(meta->childTimelines().size(), 3);
        rows.walk->parentEntity()->variableDefinitions()->addValInfoWithoutUndo(QStringLiteral("speed"), 1.0,
                                                                               VAR_FLOAT, -1);
        ValueLineHolder::setValsToOwnerDefinitions(rows.walk);
        rows.layout();
        QCOMPARE(meta->childTimelines().size(), 4);
        QCOMPARE(meta->childTimelines().at(2)->label(), QStringLiteral("speed"));
        QCOMPARE(meta->childTimelines().last()->label(), QStringLiteral("tags"));
        // Nothing selected on its lines: an empty copy under the row's own address.
        const QPair<AddressWrapper, ValueLineHolder> copied = meta->copyOfSelected(rows.walk->length());
        QCOMPARE(*copied.first, *meta->address);
        QVERIFY(!copied.second.anyValLinesHaveKeys());
    }

    // Hovering a key with a curve renews the floater beside it; a string key has none.
    void lineKeysAndTheFloater()
    {
        Rows rows;
        ValueLineHolder* lines = rows.walk->valueLines();
        StringKey mood(QStringLiteral("cross"));
        mood.setTime(500, lines);
        lines->setKey(lines->lineIdFromIndex(0, false, true), &mood, rows.walk->length());
        rows.expand(rows.root.metaData());
        TimelineGraphicsProxy* moodRow = rows.root.metaData()->childTimelines().at(0);
        TimelineGraphicsProxy* hpRow = rows.root.metaData()->childTimelines().at(1);
        CurveFloater* floater = rows.view.curveFloater;
        floater->elapsedMs = 1234;
        moodRow->setCurveEditorToKey(rows.keyAt(moodRow, 500));
        QCOMPARE(floater->elapsedMs, 1234);
        QVERIFY(!floater->hasSource());
        hpRow->setCurveEditorToKey(rows.keyAt(hpRow, 500));
        QCOMPARE(floater->elapsedMs, 0);
        QCOMPARE(floater->tweenableKey(), lines->key(LineTimeId(lines->lineIdFromIndex(1, false, true), 500)));
    }

    // The shown animation deleted under the rows: they find it gone and do nothing.
    void animationDeletedUnderTheRows()
    {
        Rows rows;
        rows.keyAt(&rows.root, 0)->setSelected(true);
        rows.project.undoStack.push(new DeleteAnimationCommand(rows.walk));
        // With the command gone the animation is freed.
        rows.project.undoStack.clear();
        const int commands = rows.project.undoStack.count();
        QVERIFY(!rows.root.shownAnimation());
        QVERIFY(rows.root.keyTimes().isEmpty());
        QVERIFY(!rows.root.mainlineKeyFromProx(rows.root.key(0)));
        rows.root.copySelected();
        rows.root.deleteSelectedItemsCommand();
        rows.root.enactChangesCommand(true);
        QCOMPARE(rows.project.undoStack.count(), commands);
    }

    // A label view that goes before the rows takes the rows' label items with
    // its scene; the rows must not delete them a second time.
    void labelViewMayGoFirst()
    {
        Rows rows;
        auto* labels = new TimelineLabelView;
        TimelineView view;
        view.labelView = labels;
        view.setSceneRect(0, 0, 1010, 400);
        {
            AnimMainlineGraphicsProxy root;
            root.setTo(rows.walk);
            root.updateKeyProxies(&view);
            root.setChildrenExpanded(true);
            root.updateKeyProxies(&view);
            QVERIFY(root.keyCount() > 0);
            QVERIFY(!labels->scene()->items().isEmpty());
            view.labelView = nullptr;
            delete labels;
        }
        // The rows' own items in the living scene went with them.
        for (QGraphicsItem* item : view.scene()->items())
            QVERIFY(item->type() != TimelineKeyGraphicsProxy::Type && item->type() != 1013);
    }

    // A view that goes before its label view takes its own scene, and the rows'
    // key items with it, before its rows; the rows then take their labels along.
    void viewMayGoBeforeItsLabelView()
    {
        Rows rows;
        TimelineLabelView labels;
        auto* view = new TimelineView;
        view->labelView = &labels;
        view->setSceneRect(0, 0, 1010, 400);
        view->rootRow.setTo(rows.walk);
        view->rootRow.updateKeyProxies(view);
        view->rootRow.setChildrenExpanded(true);
        view->rootRow.updateKeyProxies(view);
        QVERIFY(view->rootRow.keyCount() > 0);
        QVERIFY(labels.scene()->items().size() > 3 * view->rootRow.timelineRowCount());
        delete view;
        QVERIFY(labels.scene()->items().isEmpty());
    }
};

QTEST_MAIN(TestTimelineRows)
#include "tst_timelinerows.moc"
