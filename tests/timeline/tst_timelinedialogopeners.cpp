#include <QtTest>
#include <QtWidgets>

#include <functional>
#include <memory>

#include "app/kelvanewindow.h"
#include "app/qtprompts.h"
#include "canvas/editorcontext.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "lipsyncmouth.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/fakeclock.h"
#include "support/fifoguard.h"
#include "support/nextmodal.h"
#include "support/testsupport.h"
#include "timeline/applylipsyncdialog.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curvefloater.h"
#include "timeline/mainlineview.h"
#include "timeline/neweventdialog.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timelineeditor.h"

namespace {

// Acts on the next modal dialog of type D once exec() has shown it; any other
// modal dialog is rejected so that a wrong opener cannot hang the test. The
// watch ends with the returned timer.
template <class D>
std::unique_ptr<QTimer> whenModal(bool* seen, std::function<void(D*)> act)
{
    *seen = false;
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        watch->stop();
        if (D* dialog = qobject_cast<D*>(modal)) {
            *seen = true;
            act(dialog);
        } else if (QDialog* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
    });
    watch->start(5);
    return timer;
}

void pointerMove(QGraphicsView* view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

// Picks a curve kind in the editor and applies it.
void applyInstant(CurveEditorDialog* dialog)
{
    dialog->curveTypeInstant->click();
    QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
}

QVector<bool> instantMainlineKeys(Animation* animation)
{
    QVector<bool> instant;
    for (int i = 0; i < animation->mainlineKeyCount(); ++i)
        instant << animation->mainlineKey(i)->tweenInfo().isInstant();
    return instant;
}

// From a saved project: "time phoneme" for each key of the named timeline (the
// image's base name, or the animation of a sub-entity key), and the times of
// the mainline keys that leave that timeline out.
void savedTimeline(const QByteArray& saved, const QString& name, QStringList* keys, QVector<int>* leftOut)
{
    const QJsonObject project = QJsonDocument::fromJson(saved).object();
    const QJsonObject entity = project.value("entity").toArray().at(0).toObject();
    const QJsonArray folders = project.value("folder").toArray();
    const QJsonObject animation = entity.value("animation").toArray().at(0).toObject();
    int id = -1;
    for (const QJsonValue& line : animation.value("timeline").toArray()) {
        if (line.toObject().value("name").toString() != name)
            continue;
        id = line.toObject().value("id").toInt();
        for (const QJsonValue& key : line.toObject().value("key").toArray()) {
            const QJsonObject record = key.toObject().value("object").toObject();
            QString shown;
            if (record.contains("animation")) {
                const int played = record.value("animation").toInt();
                shown = entity.value("animation").toArray().at(played).toObject().value("name").toString();
            } else {
                const QJsonArray files = folders.at(record.value("folder").toInt()).toObject().value("file").toArray();
                shown = QFileInfo(files.at(record.value("file").toInt()).toObject().value("name").toString())
                            .completeBaseName();
            }
            *keys << QString::number(key.toObject().value("time").toInt()) + " " + shown;
        }
    }
    for (const QJsonValue& key : animation.value("mainline").toObject().value("key").toArray()) {
        bool held = false;
        for (const QJsonValue& ref : key.toObject().value("object_ref").toArray())
            held = held || ref.toObject().value("timeline").toString().toInt() == id;
        if (!held)
            *leftOut << key.toObject().value("time").toInt();
    }
}

// The timeline dock with a bare main window whose project is the fixture's.
struct WindowedEditor : TimelineEditor
{
    WindowedEditor()
    {
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &fixture.document;
        EditorContext::mainScene = &scene;
    }
    ~WindowedEditor()
    {
        KelvaneWindow::kelx = nullptr;
        EditorContext::mainWindow = nullptr;
    }
    KelvaneWindow window;
};

// Fills the lip-sync dialog as a user does: the file's name typed over the field, the mouth
// chosen by typing its name into the list of timelines; then Apply.
void applyLipSync(ApplyLipSyncDialog* dialog, const QString& file, const QString& mouth)
{
    QTest::keyClick(dialog->fileLineEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->fileLineEdit, file);
    QTest::keyClicks(dialog->mouthTimelineComboBox, mouth);
    QCOMPARE(dialog->mouthTimelineComboBox->currentText(), mouth);
    QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

}

// The dialogs the timeline's menus and curve preview open, and where their result lands.
class TestTimelineDialogOpeners : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetTimelineSettings(); }

    // "custom" in a key's menu opens the curve editor; apply is one named step
    // on that key, cancel leaves everything alone.
    void customOpensTheCurveEditor_data()
    {
        QTest::addColumn<bool>("mainline");
        QTest::addColumn<bool>("apply");
        QTest::newRow("object key, apply") << false << true;
        QTest::newRow("object key, cancel") << false << false;
        QTest::newRow("mainline key, apply") << true << true;
    }
    void customOpensTheCurveEditor()
    {
        QFETCH(bool, mainline);
        QFETCH(bool, apply);
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300, 600});
        editor.show(0);
        TimelineView* view = editor.view();
        Timeline* timeline = editor.fixture.timelineOf(sprite);
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, mainline ? nullptr : timeline);
        QCOMPARE(items.size(), 3);

        bool seen = false;
        const auto watch = whenModal<CurveEditorDialog>(&seen, [apply](CurveEditorDialog* dialog) {
            if (apply)
                applyInstant(dialog);
            else
                QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
        });
        QVERIFY(triggerKeyMenu(view, items.at(1), QStringLiteral("custom")));
        QVERIFY(seen);
        QTRY_VERIFY(!view->findChild<CurveEditorDialog*>());

        const QVector<bool> expected{false, apply, false};
        QCOMPARE(mainline ? instantMainlineKeys(editor.fixture.animation) : instantKeys(timeline), expected);
        QCOMPARE(editor.undoTexts(), apply ? QStringList{"key easing curve(s) changed"} : QStringList());
    }

    // The curve preview shows one key while the menu of another was opened
    // last: a curve applied from the preview's editor goes to the previewed key.
    void curvePreviewEditsItsOwnKey()
    {
        FakeClock clock;
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 300, 600});
        editor.show(0);
        TimelineView* view = editor.view();
        Timeline* timeline = editor.fixture.timelineOf(sprite);
        QList<TimelineKeyGraphicsProxy*> items = rowItems(view, timeline);

        // A click binds the preview to the key at 300, hovering it shows its curve.
        const QPointF onPreviewed = items.at(1)->sceneBoundingRect().center();
        dragInView(view, onPreviewed, onPreviewed, 0);
        pointerMove(view, view->mapFromScene(onPreviewed));
        CurveFloater* floater = view->curveFloater;
        QCOMPARE(floater->timelineKey(), timeline->key(1));

        // The menu of the key at 600 is opened and closed.
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, onItem(view, items.at(2)));
        if (QMenu* menu = view->findChild<QMenu*>())
            menu->hide();
        QCOMPARE(view->menuKeyItem, items.at(2));
        view->scene()->clearSelection();

        floater->on_fadeTimer_timeout();
        bool seen = false;
        const auto watch = whenModal<CurveEditorDialog>(&seen, applyInstant);
        QTest::mouseDClick(floater, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(seen);
        QCOMPARE(instantKeys(timeline), QVector<bool>({false, true, false}));
        QCOMPARE(editor.undoTexts(), QStringList{"key easing curve(s) changed"});
    }

    // "import lip sync" on a sound key runs the lip-sync dialog for that key;
    // the mouth keys come as one undo step.
    void importLipSyncFromTheSoundKeyMenu()
    {
        WindowedEditor doc;
        ModelFixture& f = doc.fixture;
        const LipSyncMouth talking(f, 100, 0);
        doc.show(0);
        QTemporaryDir dir;
        QFile dat(dir.filePath("lips.dat"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write("MohoSwitch1\n1 rest\n5 MBP\n10 MBP\n13 E\n");
        dat.close();

        TimelineView* view = doc.view();
        QList<TimelineKeyGraphicsProxy*> soundItems = rowItems(view, f.timelineOf(talking.voice));
        QVERIFY(!soundItems.isEmpty());
        bool seen = false;
        const auto watch = whenModal<ApplyLipSyncDialog>(&seen, [&](ApplyLipSyncDialog* dialog) {
            applyLipSync(dialog, dat.fileName(), QStringLiteral("mouth"));
        });
        QVERIFY(triggerKeyMenu(view, soundItems.at(0), QStringLiteral("import lip sync")));
        QVERIFY(seen);
        Timeline* mouthLine = f.timelineOf(talking.mouth);
        QCOMPARE(keyTimes(mouthLine), QVector<int>({0, 141, 308, 641}));
        QCOMPARE(doc.stack.count(), 1);
        doc.stack.undo();
        QCOMPARE(mouthLine->keyCount(), 1);
    }

    // The walk's mainline key at 500 holds its head bone but leaves out the
    // mouth keyed at 0. A lip sync over it shows every phoneme at its time,
    // under the head where the mouth hangs from it, keeps one mouth key per
    // time with every mainline key holding the mouth, and one undo gives the
    // whole project back.
    void importLipSyncShowsEveryPhoneme_data()
    {
        QTest::addColumn<bool>("subEntity");
        QTest::addColumn<bool>("underHead");
        QTest::newRow("sprite mouth") << false << false;
        QTest::newRow("sprite mouth under the head") << false << true;
        QTest::newRow("sub-entity mouth") << true << false;
    }
    void importLipSyncShowsEveryPhoneme()
    {
        QFETCH(bool, subEntity);
        QFETCH(bool, underHead);
        WindowedEditor doc;
        ModelFixture& f = doc.fixture;
        QTemporaryDir dir;
        f.document.setFilePath(dir.path() + "/");
        QDir(dir.path()).mkpath("mouth");
        const QStringList phonemes{"rest", "AI", "O", "E", "MBP"};
        for (int i = 0; i < phonemes.size(); ++i) {
            QImage picture(8, 8, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv(60 * i, 255, 255));
            QVERIFY(picture.save(dir.filePath("mouth/" + phonemes.at(i) + ".png")));
        }
        const LipSyncMouth talking(f, 0, 0);
        // Loaded as opening the project loads them; AI and O are not listed yet.
        Folder* pictures = f.document.folder(QString("mouth"));
        for (int i = 0; i < pictures->fileCount(); ++i)
            pictures->file(i)->refreshPixmapToFile(QString());
        Object* mouth = talking.mouth;
        if (subEntity) {
            for (const QString& phoneme : phonemes) {
                auto* played = new Animation(phoneme);
                played->setLength(1000);
                f.entity->appendAnimation(played);
            }
            mouth = f.addObject("face", SubEntityObjectType);
            f.addRef(f.animation->mainlineKey(0), mouth);
            f.addKey(mouth, 0)->entityInfo().animationAddress() = f.entity->animation(QString("rest"))->address();
        }
        Object* head = f.addObject("head", BoneObjectType);
        MainlineKey* first = f.animation->mainlineKey(0);
        f.addRef(first, head);
        f.addKey(head, 0, transform(100, 0));
        f.addRef(f.addMainlineKey(500), head);
        f.addKey(head, 500, transform(100, 0));
        if (underHead)
            first->refFromId(mouth->id(), -1)->setParentId(head->id(), DisplayInfo(), DisplayInfo(), false, false,
                                                           nullptr);
        doc.show(0);
        const QByteArray before = f.saved();
        QFile dat(dir.filePath("lips.dat"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write("MohoSwitch1\n1 rest\n3 AI\n6 O\n9 E\n12 MBP\n15 AI\n18 rest\n");
        dat.close();

        TimelineView* view = doc.view();
        bool seen = false;
        const auto watch = whenModal<ApplyLipSyncDialog>(&seen, [&](ApplyLipSyncDialog* dialog) {
            applyLipSync(dialog, dat.fileName(), mouth->name());
        });
        // The time cursor at 0 covers the key's middle: the press goes on its right half.
        QVERIFY(triggerKeyMenu(view, rowItems(view, f.timelineOf(talking.voice)).at(0), "import lip sync",
                               QPoint(3, 0)));
        QVERIFY(seen);
        QCOMPARE(doc.undoTexts(), QStringList{"Added lipsync frames for " + mouth->name()});

        const QStringList keys{"0 rest", "41 rest", "125 AI", "250 O", "375 E", "500 MBP", "625 AI", "750 rest"};
        QStringList savedKeys;
        QVector<int> leftOut;
        savedTimeline(f.saved(), mouth->name(), &savedKeys, &leftOut);
        QCOMPARE(savedKeys, keys);
        QCOMPARE(leftOut, QVector<int>());

        // Scrubbed from a free place on the ruler: a press on a mainline key would take that key.
        MainlineView* ruler = doc.dock->mainlineView;
        for (const QString& key : keys) {
            const int time = key.section(' ', 0, 0).toInt();
            const QString phoneme = key.section(' ', 1);
            const QPoint free = ruler->mapFromScene(doc.at(950, -20));
            const QPoint onRuler = ruler->mapFromScene(doc.at(time, -20));
            QTest::mousePress(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, free);
            QMouseEvent move(QEvent::MouseMove, onRuler, ruler->viewport()->mapToGlobal(onRuler), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(ruler->viewport(), &move);
            QTest::mouseRelease(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, onRuler);
            QCOMPARE(doc.instance->currentTime(false), time);
            ObjectGraphicsProxy* item = doc.instance->timelineProxy(mouth);
            QVERIFY2(item && item->isVisible(), qPrintable(key));
            QCOMPARE(item->currentInfo.x(), underHead ? 100.0 : 0.0);
            if (subEntity) {
                Animation* played = item->currentEntityInfo.animation();
                QCOMPARE(played ? played->name() : QString(), phoneme);
            } else {
                const QRgb colour = QColor::fromHsv(60 * phonemes.indexOf(phoneme), 255, 255).rgb();
                QCOMPARE(item->pixmap().toImage().pixel(4, 4), colour);
            }
        }

        const QByteArray imported = f.saved();
        doc.stack.undo();
        QCOMPARE(f.saved(), before);
        doc.stack.redo();
        QCOMPARE(f.saved(), imported);
    }

    // A mainline key that leaves the mouth out takes it under the bone it hangs from at the
    // nearest earlier key that holds it: the first mainline key, or a later one. Phonemes at 0
    // and 500 with a key at 300 between them that holds the head but not the mouth.
    void importLipSyncFindsTheMouthsBone_data()
    {
        QTest::addColumn<bool>("keyAt200");
        QTest::addColumn<QString>("parents");
        QTest::newRow("under the head at the first key") << false << "0 head, 300 head, 500 head";
        QTest::newRow("under the head at a later key") << true << "0 root, 200 head, 300 head, 500 head";
    }
    void importLipSyncFindsTheMouthsBone()
    {
        QFETCH(bool, keyAt200);
        QFETCH(QString, parents);
        WindowedEditor doc;
        ModelFixture& f = doc.fixture;
        QTemporaryDir dir;
        f.document.setFilePath(dir.path() + "/");
        QDir(dir.path()).mkpath("mouth");
        for (const char* phoneme : {"rest", "MBP"}) {
            QImage picture(8, 8, QImage::Format_ARGB32);
            picture.fill(Qt::white);
            QVERIFY(picture.save(dir.filePath(QStringLiteral("mouth/%1.png").arg(phoneme))));
        }
        const LipSyncMouth talking(f, 0, 0);
        Timeline* mouthLine = f.timelineOf(talking.mouth);
        Object* head = f.addObject("head", BoneObjectType);
        MainlineKey* first = f.animation->mainlineKey(0);
        f.addRef(first, head);
        f.addKey(head, 0, transform(100, 0));
        MainlineKey* hung = first;
        if (keyAt200) {
            f.addKey(head, 200, transform(100, 0));
            f.addKey(talking.mouth, 200)->fileInfo().setFile(f.document.file("mouth/rest.png", false));
            hung = f.addMainlineKey(200);
            f.addRef(hung, head);
            f.addRef(hung, talking.mouth);
            f.addRef(hung, talking.voice);
        }
        hung->refFromTimeline(mouthLine, -1)->setParentId(head->id(), DisplayInfo(), DisplayInfo(), false, false,
                                                           nullptr);
        MainlineKey* without = f.addMainlineKey(300);
        f.addRef(without, head);
        f.addRef(without, talking.voice);
        f.addKey(head, 300, transform(100, 0));
        doc.show(0);
        // "time bone" of the mouth at each mainline key: its parent bone, root, or - when left out.
        const auto mouthParents = [&]() {
            QStringList held;
            for (int i = 0; i < f.animation->mainlineKeyCount(); ++i) {
                MainlineKey* key = f.animation->mainlineKey(i);
                ObjectRef* ref = key->refFromTimeline(mouthLine, -1);
                Object* bone = ref ? ref->parentBoneObj() : nullptr;
                held << QString::number(key->currentTime()) + " "
                            + (bone ? bone->name() : ref ? QString("root") : QString("-"));
            }
            return held.join(", ");
        };
        const QString parentsBefore = mouthParents();
        QVERIFY2(parentsBefore.contains("300 -"), qPrintable(parentsBefore));
        const QByteArray before = f.saved();
        QFile dat(dir.filePath("lips.dat"));
        QVERIFY(dat.open(QIODevice::WriteOnly));
        dat.write("MohoSwitch1\n0 rest\n12 MBP\n");
        dat.close();

        TimelineView* view = doc.view();
        bool seen = false;
        const auto watch = whenModal<ApplyLipSyncDialog>(&seen, [&](ApplyLipSyncDialog* dialog) {
            applyLipSync(dialog, dat.fileName(), QStringLiteral("mouth"));
        });
        QVERIFY(triggerKeyMenu(view, rowItems(view, f.timelineOf(talking.voice)).at(0), "import lip sync",
                               QPoint(3, 0)));
        QVERIFY(seen);
        QCOMPARE(doc.undoTexts(), QStringList{"Added lipsync frames for mouth"});
        QCOMPARE(mouthParents(), parents);
        QStringList keys;
        QVector<int> leftOut;
        savedTimeline(f.saved(), QStringLiteral("mouth"), &keys, &leftOut);
        QCOMPARE(keys.first(), QString("0 rest"));
        QCOMPARE(keys.last(), QString("500 MBP"));
        QCOMPARE(leftOut, QVector<int>());
        // Under the head, the mouth stands where the head puts it: scrubbed to 300 from a free
        // place on the ruler.
        MainlineView* ruler = doc.dock->mainlineView;
        const QPoint free = ruler->mapFromScene(doc.at(950, -20));
        const QPoint onRuler = ruler->mapFromScene(doc.at(300, -20));
        QTest::mousePress(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, free);
        QMouseEvent move(QEvent::MouseMove, onRuler, ruler->viewport()->mapToGlobal(onRuler), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ruler->viewport(), &move);
        QTest::mouseRelease(ruler->viewport(), Qt::LeftButton, Qt::NoModifier, onRuler);
        QCOMPARE(doc.instance->currentTime(false), 300);
        ObjectGraphicsProxy* item = doc.instance->timelineProxy(talking.mouth);
        QVERIFY(item && item->isVisible());
        QCOMPARE(item->currentInfo.x(), 100.0);

        doc.stack.undo();
        QCOMPARE(mouthParents(), parentsBefore);
        QCOMPARE(f.saved(), before);
    }

    // A lip-sync file that is no regular file, or is too large in bytes, in
    // one line or in lines, is refused with a message over the dialog that
    // names it and says why; the timeline is left as it was.
    void importLipSyncRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "pipe" << "not a regular file";
        QTest::newRow("link to /dev/zero") << "zero" << "not a regular file";
        QTest::newRow("long line") << "long line" << "line 3 is longer than 1024 bytes";
        QTest::newRow("many lines") << "many lines" << "the file has more than 200000 lines";
        QTest::newRow("large file") << "large" << "the file is larger than 4 MB, the most a lip-sync file may be";
    }
    void importLipSyncRefusesWhatItCannotRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        WindowedEditor doc;
        ModelFixture& f = doc.fixture;
        const LipSyncMouth talking(f, 100, 0);
        doc.show(0);
        QTemporaryDir dir;
        const QString path = dir.filePath("lips.dat");
        std::unique_ptr<FifoGuard> pipe;
        QFile dat(path);
        if (kind == "pipe") {
            pipe = std::make_unique<FifoGuard>(path);
            QVERIFY(pipe->isMade());
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", path));
        } else {
            QVERIFY(dat.open(QIODevice::WriteOnly));
            dat.write("MohoSwitch1\n1 rest\n");
            if (kind == "long line")
                dat.write("5 " + QByteArray(1023, 'M') + "\n");
            else if (kind == "many lines")
                dat.write(QByteArray(200000 - 1, '\n'));
            dat.close();
            if (kind == "large")
                QVERIFY(dat.resize((qint64(4) << 20) + 1));
        }

        QtPrompts prompts;
        Prompts::setInstance(&prompts);
        QObject scope;
        QString told;
        QWidget* over = nullptr;
        QWidget* asked = nullptr;
        bool seen = false;
        const auto watch = whenModal<ApplyLipSyncDialog>(&seen, [&](ApplyLipSyncDialog* dialog) {
            asked = dialog;
            QTest::keyClicks(dialog->fileLineEdit, path);
            onNextModal<QMessageBox>(&scope, [&](QMessageBox* box) {
                told = box->text();
                over = box->parentWidget();
            });
            QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        const bool triggered = triggerKeyMenu(doc.view(), rowItems(doc.view(), f.timelineOf(talking.voice)).value(0),
                                              QStringLiteral("import lip sync"));
        Prompts::setInstance(nullptr);
        QVERIFY(triggered);
        QVERIFY(seen);
        QCOMPARE(told, "The lip-sync file " + path + " was not read: " + reason);
        QCOMPARE(over, asked);
        QCOMPARE(keyTimes(f.timelineOf(talking.mouth)), QVector<int>({0}));
        QCOMPARE(doc.stack.count(), 0);
    }

    // "append event trigger at time" in the names column's menu runs the new
    // event dialog; the event timeline is one named step.
    void newEventFromTheNamesColumn()
    {
        WindowedEditor doc;
        doc.addKeyedObject("arm", {0});
        doc.show(250);
        TimelineLabelView* labels = doc.dock->timelineLabelView;
        QVERIFY(labels->timelineView);

        bool seen = false;
        QPointer<QWidget> parent;
        const auto watch = whenModal<NewEventDialog>(&seen, [&](NewEventDialog* dialog) {
            parent = dialog->parentWidget();
            QTest::keyClicks(dialog->lineEdit, QStringLiteral("step"));
            QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mousePress(labels->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 5));
        QMenu* menu = labels->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* append = menu->actions().value(0);
        QCOMPARE(append->text(), QStringLiteral("append event trigger at time"));
        menu->hide();
        append->trigger();
        QVERIFY(seen);
        QCOMPARE(parent.data(), static_cast<QWidget*>(labels));
        QCOMPARE(doc.undoTexts(), QStringList{"added event step"});
        Timeline* timeline = doc.fixture.animation->timeline(-1);
        QCOMPARE(timeline->object()->name(), QStringLiteral("step"));
        QCOMPARE(timeline->key(0)->time(true), 250);
        QTRY_VERIFY(!labels->findChild<NewEventDialog*>());
    }
};

QTEST_MAIN(TestTimelineDialogOpeners)
#include "tst_timelinedialogopeners.moc"
