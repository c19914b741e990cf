#include <QtTest>
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <functional>

#include "app/keyshortcutdockwidget.h"
#include "app/kelvanewindow.h"
#include "panels/animationlistdockwidget.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The windows of the editor that are open now: dialogs and floating docks.
QList<QWidget*> openWindows()
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && (qobject_cast<QDialog*>(widget) || qobject_cast<QDockWidget*>(widget)))
            found << widget;
    }
    return found;
}

struct Opening
{
    const char* name;
    std::function<void(KelvaneWindow*)> open;
};

std::function<void(KelvaneWindow*)> trigger(QAction* KelvaneWindow::*action)
{
    return [action](KelvaneWindow* window) { (window->*action)->trigger(); };
}

std::function<void(KelvaneWindow*)> click(QPushButton* Ui::AnimationListDockWidget::*button)
{
    return [button](KelvaneWindow* window) { QTest::mouseClick(window->animationWidget->ui.*button, Qt::LeftButton); };
}

}

class TestWindowsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Each dialog and floating dock the window opens lies on the screen's free
    // area and leaves the menu bar uncovered, however large it was designed
    // (the offscreen screen is 800 x 600: the help is designed 1124 x 810).
    // The screen is small enough that the PNG export dialog's least height
    // does not fit below the menu bar: it may only reach over it.
    void eachWindowOpensOnTheFreeArea()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect area = window->screen()->availableGeometry();
        const QRect bar(window->menuWidget()->mapToGlobal(QPoint()), window->menuWidget()->size());
        QVERIFY(!bar.isEmpty());

        const QList<Opening> openings{
            {"help", trigger(&KelvaneWindow::actionHelp)},
            {"keyboard shortcuts",
             [](KelvaneWindow* window) { window->shortcutWidget->toggleViewAction()->trigger(); }},
            {"character maps", click(&Ui::AnimationListDockWidget::charMapButton)},
            {"export box", click(&Ui::AnimationListDockWidget::editExportBoxButton)},
            {"settings", trigger(&KelvaneWindow::actionSettings)},
            {"about", trigger(&KelvaneWindow::actionAbout)},
            {"save options", trigger(&KelvaneWindow::actionCustom_Save_Options)},
            {"export to PNG", trigger(&KelvaneWindow::actionExport_To_PNG)},
            {"export baked project", trigger(&KelvaneWindow::actionExport_Baked_Project)},
            {"batch export", trigger(&KelvaneWindow::actionBatch_Export_To_PNG_GIF)},
            {"TexturePacker file", trigger(&KelvaneWindow::actionGenerate_TexturePacker_Spritesheet_tps)},
            {"video help", trigger(&KelvaneWindow::actionVideo_Help)},
        };
        QStringList problems;
        const auto check = [&](const char* name, QWidget* shown) {
            const QRect frame = shown->frameGeometry();
            // Only a window whose least height has no room below the bar may reach over it.
            const int least = shown->minimumSize().expandedTo(shown->minimumSizeHint()).height()
                              + frame.height() - shown->height();
            const bool roomBelow = least <= area.bottom() - bar.bottom();
            if (!area.contains(frame) || (roomBelow && frame.intersects(bar)))
                problems << QStringLiteral("%1 (%2) at %3,%4 %5x%6")
                                .arg(QLatin1String(name), QLatin1String(shown->metaObject()->className()))
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        };
        for (const Opening& opening : openings) {
            const QList<QWidget*> before = openWindows();
            int seen = 0;
            // A modal dialog is looked at, then closed, from its own loop.
            QTimer modal;
            modal.setInterval(0);
            connect(&modal, &QTimer::timeout, this, [&]() {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog || before.contains(dialog))
                    return;
                ++seen;
                check(opening.name, dialog);
                dialog->reject();
            });
            modal.start();
            opening.open(window);
            modal.stop();
            for (QWidget* shown : openWindows()) {
                if (before.contains(shown))
                    continue;
                ++seen;
                check(opening.name, shown);
                shown->close();
            }
            QCoreApplication::processEvents();
            if (!seen)
                problems << QStringLiteral("%1 opened nothing").arg(QLatin1String(opening.name));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
