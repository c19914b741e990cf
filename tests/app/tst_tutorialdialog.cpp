#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include "app/kelvanefirstrunbasicwalkingdialog.h"
#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "support/editorstart.h"
#include "support/openedurls.h"
#include "support/testsupport.h"

namespace {

QList<KelvaneFirstRunBasicWalkingDialog*> tutorials(KelvaneWindow* window)
{
    return window->findChildren<KelvaneFirstRunBasicWalkingDialog*>();
}

bool storedShowAtStartup()
{
    return QSettings().value(QStringLiteral("showVideoHelpOnStartup")).toBool();
}

}

// The "Video Help" window: when it opens, its two links and its check box.
class TestTutorialDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // It opens at start-up unless the user turned it off.
    void opensAtStartUp_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first start") << QVariant() << true;
        QTest::newRow("left on") << QVariant(true) << true;
        QTest::newRow("turned off") << QVariant(false) << false;
    }
    void opensAtStartUp()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, opens);
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("showVideoHelpOnStartup"), stored}});
        QCOMPARE(tutorials(start.window).size(), opens ? 1 : 0);
        QCOMPARE(bool(start.window->tutorialDialog), opens);
        if (opens) {
            QVERIFY(start.window->tutorialDialog->isVisible());
            QVERIFY(start.window->tutorialDialog->showAtStartupCheckbox->isChecked());
            // Over the middle of the window, not in its corner where the menu bar is.
            const QPoint off = start.window->tutorialDialog->frameGeometry().center()
                - start.window->frameGeometry().center();
            QVERIFY2(off.manhattanLength() < 40,
                     qPrintable(QStringLiteral("%1, %2 off the middle").arg(off.x()).arg(off.y())));
        }
    }

    // The links open the playlists in the browser and leave the window open;
    // "Video Help" while it is open changes nothing; closing it stores the
    // check box, and "Video Help" then opens a new one showing that choice.
    void linksCheckBoxAndVideoHelp()
    {
        OpenedUrls opened;
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("showVideoHelpOnStartup"), QVariant()},
                                                     {QStringLiteral("makerAddresses/videos"),
                                                      QStringLiteral("http://127.0.0.1:9")}});
        KelvaneWindow* window = start.window;
        QPointer<KelvaneFirstRunBasicWalkingDialog> dialog = window->tutorialDialog;
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        QTest::mouseClick(dialog->quickTipInBrowserButton, Qt::LeftButton);
        QTest::mouseClick(dialog->inDepthInBrowserButton, Qt::LeftButton);
        QCOMPARE(opened.urls,
                 QList<QUrl>({QUrl("http://127.0.0.1:9" + KelvaneFirstRunBasicWalkingDialog::quickTipUrl),
                              QUrl("http://127.0.0.1:9" + KelvaneFirstRunBasicWalkingDialog::walkingAnimUrl)}));
        QVERIFY(dialog->isVisible());

        window->actionVideo_Help->trigger();
        QCOMPARE(tutorials(window), QList<KelvaneFirstRunBasicWalkingDialog*>{dialog.data()});

        QTest::mouseClick(dialog->showAtStartupCheckbox, Qt::LeftButton);
        QVERIFY(!dialog->showAtStartupCheckbox->isChecked());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QVERIFY(!window->tutorialDialog);
        QCOMPARE(storedShowAtStartup(), false);

        window->actionVideo_Help->trigger();
        QVERIFY(window->tutorialDialog);
        QVERIFY(window->tutorialDialog->isVisible());
        QVERIFY(!window->tutorialDialog->showAtStartupCheckbox->isChecked());
    }

    // Ended with the window, an open one stores its check box.
    void storedWhenTheProgramEnds()
    {
        {
            EditorStart start;
            start.window->actionVideo_Help->trigger();
            QVERIFY(start.window->tutorialDialog);
            QCOMPARE(storedShowAtStartup(), false);
            QTest::mouseClick(start.window->tutorialDialog->showAtStartupCheckbox, Qt::LeftButton);
        }
        QCOMPARE(storedShowAtStartup(), true);
    }
};

QTEST_MAIN(TestTutorialDialog)
#include "tst_tutorialdialog.moc"
