#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/entityinstance.h"
#include "model/animation.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/palettedockwidget.h"
#include "support/examplecanvas.h"
#include "support/examplefilerow.h"
#include "support/testsupport.h"
#include "timeline/timelinedockwidget.h"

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
        ExampleCanvas example;
        QVERIFY(example.exposed);
        KelvaneWindow* window = example.window;
        window->resize(1366, 768);
        TimelineDockWidget* dock = window->timelineDock();
        FileView* files = window->filePaletteWidget->fileview();
        EntityInstance* instance = example.scene()->entityInstance(-1);
        QVERIFY(instance);
        QCOMPARE(instance->currentTime(false), 0);
        const QVector<QAction*> toggles{window->actionShow_Bones, window->actionLock_Bones, window->actionShow_Sprites_2,
                                        window->actionLock_Sprites, window->actionShow_Guidelines};
        const auto states = [&]() {
            QVector<bool> checked;
            for (QAction* toggle : toggles)
                checked << toggle->isChecked();
            return checked << dock->isPlaying();
        };
        const QVector<bool> before = states();

        const bool inFiles = clicked.contains(QLatin1Char('/'));
        if (inFiles) {
            const QModelIndex row = exampleFileRow(example, clicked);
            QVERIFY(row.isValid());
            QTRY_VERIFY(files->isVisible() && files->visualRect(row).isValid());
            QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, files->visualRect(row).center());
            QCOMPARE(files->currentIndex(), QModelIndex(row));
        } else {
            auto* button = dock->findChild<QAbstractButton*>(clicked);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        typeKeys(window, typed);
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
        QCOMPARE(instance->currentTime(false), time);
        QCOMPARE(states(), before);
    }
};

QTEST_MAIN(TestFieldTyping)
#include "tst_fieldtyping.moc"
