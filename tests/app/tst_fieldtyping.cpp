#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "document/commands/animation/renameanimationcommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "support/examplecanvas.h"
#include "support/examplefilerow.h"
#include "support/testsupport.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelineview.h"

namespace {

// Keys typed as a user types them: each goes to the widget that has the focus then.
void typeKeys(QWidget* window, const QString& keys)
{
    for (const QChar key : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (key == QLatin1Char('\r'))
            QTest::keyClick(focus ? focus : window, Qt::Key_Return);
        else
            QTest::keyClick(focus ? focus : window, key.toLatin1());
    }
}

// The example, paused at its start, in a window of a small laptop's screen.
struct LaptopExample : ExampleCanvas
{
    LaptopExample() { window->resize(1366, 768); }

    // What the one-key shortcuts switch: the canvas's toggles, playback and the time cursor.
    QVector<int> shortcutStates() const
    {
        QVector<int> states;
        for (QAction* toggle : {window->actionShow_Bones, window->actionLock_Bones, window->actionShow_Sprites_2,
                                window->actionLock_Sprites, window->actionShow_Guidelines})
            states << toggle->isChecked();
        return states << window->timelineDock()->isPlaying() << scene()->entityInstance(-1)->currentTime(false);
    }

    // A row of the Files list clicked; false when it never shows.
    bool clickFile(const QString& relative)
    {
        FileView* files = window->filePaletteWidget->fileview();
        const QModelIndex row = exampleFileRow(*this, relative);
        if (!row.isValid() || !QTest::qWaitFor([&]() { return files->isVisible() && files->visualRect(row).isValid(); }))
            return false;
        QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, files->visualRect(row).center());
        return files->currentIndex() == row;
    }
};

}

// Keys typed into a field or a list's type-ahead go there, never to the window's one-key shortcuts.
class TestFieldTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        // Type-ahead keeps what was typed however slowly the keys come.
        QApplication::setKeyboardInputInterval(600000);
    }

    // A click on a timeline field, or on a row of the Files list, then keys: each key typed
    // lands there (digits and letters that are shortcuts too); no toggle, the time cursor and
    // playback change but as the edit says.
    void typedKeysStayInTheField_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("time");
        // '3' goes to the start, '5' to the end, '1' and '2' step keys, '7', '8', '0' and 'l'
        // toggle bones, sprites and guidelines.
        QTest::newRow("current time") << "currentTimeButton" << "375\r" << "" << "375" << 375;
        QTest::newRow("length, then Apply") << "animLengthButton" << "1750" << "applyLengthButton" << "1750" << 0;
        QTest::newRow("play speed") << "playbackSpeedButton" << "50\r" << "" << "50%" << 0;
        QTest::newRow("name") << "animationNameButton" << "run7\r" << "" << "run7" << 0;
        QTest::newRow("files, found") << "images/arm.png" << "leg" << "" << "leg.png" << 0;
        QTest::newRow("files, none found") << "images/arm.png" << "bk7" << "" << "arm.png" << 0;
    }
    void typedKeysStayInTheField()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, shown);
        QFETCH(int, time);
        LaptopExample example;
        QVERIFY(example.exposed);
        TimelineDockWidget* dock = example.window->timelineDock();
        FileView* files = example.window->filePaletteWidget->fileview();
        EntityInstance* instance = example.scene()->entityInstance(-1);
        QVERIFY(instance);
        QCOMPARE(instance->currentTime(false), 0);
        QVector<int> expected = example.shortcutStates();
        expected.last() = time;

        const bool inFiles = clicked.contains(QLatin1Char('/'));
        if (inFiles) {
            QVERIFY(example.clickFile(clicked));
        } else {
            auto* button = dock->findChild<QAbstractButton*>(clicked);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        typeKeys(example.window, typed);
        if (!then.isEmpty())
            QTest::mouseClick(dock->findChild<QAbstractButton*>(then), Qt::LeftButton);

        QString result;
        if (inFiles)
            result = files->currentIndex().data().toString();
        else if (clicked == QLatin1String("currentTimeButton"))
            result = QString::number(instance->currentTime(false));
        else if (clicked == QLatin1String("animLengthButton"))
            result = QString::number(dock->animation()->length());
        else if (clicked == QLatin1String("playbackSpeedButton"))
            result = dock->playbackSpeedButton->text();
        else
            result = dock->animation()->name();
        QCOMPARE(result, shown);
        QCOMPARE(example.shortcutStates(), expected);
    }

    // Where nothing is typed the one-key shortcuts still work, and keys with Ctrl work from
    // a list, which has no use for them.
    void shortcutsStayElsewhere_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("bonesShown");
        QTest::addColumn<bool>("undone");
        QTest::newRow("canvas, 7") << "canvas" << QKeySequence(Qt::Key_7) << false << false;
        QTest::newRow("timeline, 7") << "timeline" << QKeySequence(Qt::Key_7) << false << false;
        QTest::newRow("files, Ctrl+Z") << "images/arm.png" << QKeySequence(Qt::CTRL | Qt::Key_Z) << true << true;
    }
    void shortcutsStayElsewhere()
    {
        QFETCH(QString, clicked);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, bonesShown);
        QFETCH(bool, undone);
        LaptopExample example;
        QVERIFY(example.exposed);
        QVERIFY(example.window->actionShow_Bones->isChecked());
        Animation* animation = example.window->timelineDock()->animation();
        const QString name = animation->name();
        KelvaneWindow::kelx->pushUndo(new RenameAnimationCommand(animation, QStringLiteral("renamed")));

        // The timeline's dock takes the focus for its views.
        QWidget* takesFocus = example.window->filePaletteWidget->fileview();
        if (clicked.contains(QLatin1Char('/'))) {
            QVERIFY(example.clickFile(clicked));
        } else {
            QGraphicsView* view = example.view();
            takesFocus = view;
            if (clicked == QLatin1String("timeline")) {
                view = example.window->timelineDock()->timelineView();
                takesFocus = example.window->timelineDock();
            }
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, view->viewport()->height() - 5));
        }
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus, takesFocus);
        QTest::keySequence(focus, keys);
        QCOMPARE(example.window->actionShow_Bones->isChecked(), bonesShown);
        QCOMPARE(animation->name(), undone ? name : QStringLiteral("renamed"));
    }
};

QTEST_MAIN(TestFieldTyping)
#include "tst_fieldtyping.moc"
