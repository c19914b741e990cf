#include <QtTest>
#include <QCloseEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <QTimer>

#include <ctime>
#include <memory>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/projectopenjob.h"
#include "model/animation.h"
#include "model/timeline.h"
#include "support/editorstart.h"
#include "support/largeproject.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

namespace {

// The window's thread's CPU time in microseconds: the machine's other load does not count.
qint64 threadMicroseconds()
{
    timespec spec;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return qint64(spec.tv_sec) * 1000000 + spec.tv_nsec / 1000;
}

// The longest the window's thread worked without a turn of its loop, while this lives: a
// zero-timer fires at every turn, and the thread's time between two of its calls is how
// long the thread was busy in between.
class LoopStretches : public QObject
{
public:
    LoopStretches()
    {
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [this]() {
            const qint64 now = threadMicroseconds();
            longest = qMax(longest, now - last);
            last = now;
        });
        turn.start();
    }
    qint64 longestMicroseconds() const { return qMax(longest, threadMicroseconds() - last); }

private:
    QTimer turn;
    qint64 last = threadMicroseconds();
    qint64 longest = 0;
};

// File > Open of the project, to its end: the longest stretch the window's thread was busy
// meanwhile, in microseconds, or -1 when the open did not succeed.
qint64 longestStretchOfOpen(KelvaneWindow* window, ScriptedPrompts& prompts, const QString& path)
{
    prompts.openFileLists << QStringList{path};
    window->actionLoad_Project->trigger();
    QPointer<ProjectOpenJob> job = window->runningOpen();
    if (!job)
        return -1;
    QSignalSpy ended(job.data(), &LongJob::ended);
    LoopStretches stretches;
    if (!QTest::qWaitFor([&]() { return ended.count() == 1; }, 600000))
        return -1;
    if (ended.first().first().value<LongJob::Outcome>() != LongJob::Succeeded)
        return -1;
    return stretches.longestMicroseconds();
}

// What the timeline shows, top to bottom: each name with where it stands, each band with
// its place and size, each key with its place and size.
QStringList shownRows(TimelineView* view)
{
    QStringList names, bands, keys;
    const auto place = [](const QGraphicsItem* item, const QRectF& rect) {
        const QPointF at = item->scenePos();
        return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
    };
    for (QGraphicsItem* item : view->labelView->scene()->items(Qt::AscendingOrder)) {
        if (!item->isVisible())
            continue;
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            names << text->text() + QLatin1Char(' ') + place(text, QRectF());
        else if (auto* band = dynamic_cast<QGraphicsRectItem*>(item))
            bands << QStringLiteral("name band ") + place(band, band->rect());
    }
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder)) {
        if (!item->isVisible())
            continue;
        if (item->type() == TimelineKeyGraphicsProxy::Type)
            keys << QStringLiteral("key ") + place(item, item->boundingRect());
        else if (auto* band = dynamic_cast<QGraphicsRectItem*>(item))
            bands << QStringLiteral("band ") + place(band, band->rect());
    }
    // By place, so that the order the items were made in does not count.
    names.sort();
    bands.sort();
    keys.sort();
    return names + bands + keys;
}

// The names of the rows shown, top to bottom.
QStringList namesTopToBottom(TimelineView* view)
{
    QList<QGraphicsSimpleTextItem*> texts;
    for (QGraphicsItem* item : view->labelView->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            if (text->isVisible() && text->y() >= 0)
                texts << text;
    std::sort(texts.begin(), texts.end(),
              [](QGraphicsSimpleTextItem* a, QGraphicsSimpleTextItem* b) { return a->y() < b->y(); });
    QStringList names;
    for (QGraphicsSimpleTextItem* text : texts)
        names << text->text();
    return names;
}

}

// The timeline's rows as an open builds them, in slices of the open's job: the window's
// thread takes turns of its loop throughout, and the rows come out as a whole refresh
// lays them out.
class TestTimelineOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Twenty times the rows and keys hold the loop no longer than a small multiple of the
    // longest stretch of the small project's open: nothing in the open grows with them in
    // one piece. Many keys a row: the rows' keys weigh in the timeline alone.
    void openNeverHoldsTheLoop_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("the window's first project") << true;
        QTest::newRow("a project after another") << false;
    }
    void openNeverHoldsTheLoop()
    {
        QFETCH(bool, first);
        const int keys = 40;
        const LargeProject small(100, keys);
        const LargeProject large(2000, keys);
        ScriptedPrompts prompts;
        // Each open the first of its window, or each after a first that arranged the docks;
        // the small project's measure the longer of two.
        const auto measure = [&](const QString& path) {
            EditorStart start;
            if (!first && longestStretchOfOpen(start.window, prompts, small.path()) < 0)
                return qint64(-1);
            return longestStretchOfOpen(start.window, prompts, path);
        };
        const qint64 once = measure(small.path());
        const qint64 again = measure(small.path());
        QVERIFY(once > 0 && again > 0);
        const qint64 baseline = qMax(once, again);
        const qint64 longest = measure(large.path());
        QVERIFY(longest >= 0);
        qDebug("longest stretch: %lld us for 100 sprites, %lld us for 2,000", baseline, longest);
        QVERIFY2(longest <= 8 * baseline,
                 qPrintable(QStringLiteral("%1 us against %2 us").arg(longest).arg(baseline)));
    }

    // A close while the open builds the timeline's rows cancels the open and closes the
    // window, leaving no project and a timeline that paints again.
    void closeWhileTheRowsAreBuilt()
    {
        const LargeProject project(2000, 4);
        ScriptedPrompts prompts;
        EditorStart start;
        KelvaneWindow* window = start.window;
        TimelineView* view = window->timelineDock()->timelineView();
        prompts.openFileLists << QStringList{project.path()};
        window->actionLoad_Project->trigger();
        QPointer<ProjectOpenJob> job = window->runningOpen();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        // The views hold their paints while rows made are not yet in place.
        QVERIFY(QTest::qWaitFor([&]() { return !view->viewport()->updatesEnabled() || ended.count(); }, 600000));
        QVERIFY(ended.isEmpty());
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QVERIFY(LongJob::running().isEmpty());
        QCOMPARE(KelvaneWindow::kelx->entityCount(), 0);
        QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
        QVERIFY(view->viewport()->updatesEnabled());
    }

    // The rows an open leaves are those a whole refresh lays out, in the model's order:
    // names, bands and keys in the same places.
    void openShowsTheRowsOfAWholeRefresh_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("sprites");
        QTest::newRow("nested bones") << QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example/walker.kelx")
                                      << 0;
        QTest::newRow("sub-entity, sound, variables")
            << QStringLiteral(KELVANE_FIXTURES_DIR "/project/hero.kelx") << 0;
        QTest::newRow("sub-entity of another") << QStringLiteral(KELVANE_FIXTURES_DIR "/export/lantern/stage.kelx")
                                               << 0;
        QTest::newRow("many objects") << QString() << 600;
    }
    void openShowsTheRowsOfAWholeRefresh()
    {
        QFETCH(QString, project);
        QFETCH(int, sprites);
        std::unique_ptr<LargeProject> many;
        std::unique_ptr<FolderCopy> copy;
        QString path;
        if (sprites > 0) {
            many = std::make_unique<LargeProject>(sprites, 3);
            path = many->path();
        } else {
            copy = std::make_unique<FolderCopy>(QFileInfo(project).path());
            path = copy->dir.filePath(QFileInfo(project).fileName());
        }
        EditorStart start({path});
        QVERIFY(start.opened);
        KelxData* document = KelvaneWindow::kelx;
        QCOMPARE(document->projectFileName, path);
        TimelineView* view = start.window->timelineDock()->timelineView();
        Animation* animation = view->animation();
        QVERIFY(animation);

        QStringList expected;
        for (Timeline* timeline :
             animation->filteredTimelines(true, true, true, true, true, true, true, true, false))
            expected << timeline->name();
        expected << QStringLiteral("meta data");
        QCOMPARE(namesTopToBottom(view), expected);

        const QStringList opened = shownRows(view);
        view->refreshToEntityInstance();
        QCOMPARE(opened, shownRows(view));
    }
};

QTEST_MAIN(TestTimelineOpen)
#include "tst_timelineopen.moc"
