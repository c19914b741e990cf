/*
 * Checks on real editor windows that the texts in two docks fit the space they get, and that a
 * disabled button is drawn darker than an enabled one. Each test builds its own start object,
 * opens a dock through a click or its toggle action, and waits for it to be exposed before
 * measuring anything. The two text tests collect everything that is cut and fail once at the end,
 * so one run names all the offenders with their sizes.
 */
#include <QtTest>
#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QStyleOptionButton>

#include "app/keyshortcutdockwidget.h"
#include "app/kelvanewindow.h"
#include "panels/animationlistdockwidget.h"
#include "panels/charactermapdockwidget.h"
#include "support/editorstart.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

// The labels of the buttons under a widget that are cut to their button's width.
QStringList cutButtonLabels(const QWidget* parent)
{
    QStringList cut;
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        // initFrom fills in the rectangle, state and font metrics that widgets share; the label
        // has to be set by hand.
        option.initFrom(button);
        option.text = button->text();
        // The style's contents area leaves out the frame and padding, so a label narrower than the
        // button can still count as cut. A label exactly as wide as the area fits.
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->fontMetrics().horizontalAdvance(button->text()) > contents.width())
            cut << QStringLiteral("%1 (%2 px)").arg(button->text()).arg(contents.width());
    }
    return cut;
}

// The brightest grey of a widget as drawn.
int brightest(QWidget* widget)
{
    // Takes the maximum, not an average, so the few pixels of a light label decide the result. An
    // empty picture gives 0.
    const QImage image = widget->grab().toImage();
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = qMax(most, qGray(image.pixel(x, y)));
    }
    return most;
}

}

// The character-map and shortcut docks show their texts whole, and a
// disabled button looks disabled.
class TestDockLabels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test builds a window.
    void initTestCase() { TestSupport::isolateSettings(); }

    // The merge and bake panels' buttons show their whole labels.
    void charMapPanelButtonsShowWholeLabels()
    {
        ExampleStart start;
        CharacterMapDockWidget* dock = start.window->charMapWidget;
        QTest::mouseClick(start.window->animationWidget->ui.charMapButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QTest::mouseClick(dock->ui.mergeMapButton, Qt::LeftButton);
        QTest::mouseClick(dock->ui.bakeMapButton, Qt::LeftButton);
        // Both panels are measured below, so both must be open at the same time.
        QTRY_VERIFY(dock->ui.mergeFrame->isVisible() && dock->ui.bakeFrame->isVisible());
        // Lets pending layout events run, so that the widths read next are final.
        QCoreApplication::processEvents();
        const QStringList cut = cutButtonLabels(dock->ui.mergeFrame) + cutButtonLabels(dock->ui.bakeFrame);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // Every control and shortcut of the reference shows whole: each line is as
    // wide as its column holds, each cell as tall as its lines.
    void shortcutListShowsWholeTexts()
    {
        EditorStart start;
        KeyShortcutDockWidget* dock = start.window->shortcutWidget;
        // The action flips the dock's visibility, so this relies on the dock being closed at the
        // start.
        dock->toggleViewAction()->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QTreeWidget* tree = dock->treeWidget;
        // Rows under a collapsed parent have no visible rectangle and would all be reported as too
        // small.
        tree->expandAll();
        // The rows as they are laid out once the expansion is drawn.
        tree->doItemsLayout();
        // Item delegates keep this margin on both sides of the text: with a margin of 3, a text
        // 100 wide needs a cell of 106.
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        QStringList cut;
        const QAbstractItemModel* model = tree->model();
        // Walks the tree level by level from the invisible root, whose index is invalid. Only
        // column 0 is queued as a parent, since that is where the child rows hang.
        QModelIndexList parents{QModelIndex()};
        while (!parents.isEmpty()) {
            const QModelIndex parent = parents.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                parents << model->index(row, 0, parent);
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QString text = index.data().toString();
                    const QVariant font = index.data(Qt::FontRole);
                    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : tree->font());
                    // The rectangle is far larger than any text and no wrapping is asked for, so
                    // only line breaks in the text itself start new lines. The result is as wide
                    // as the longest line and as tall as all of them.
                    const QRect needed =
                        metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
                    const QRect cell = tree->visualRect(index);
                    if (needed.width() + 2 * margin > cell.width() || needed.height() > cell.height())
                        cut << QStringLiteral("\"%1\" needs %2x%3 in %4x%5")
                                   .arg(text.simplified()).arg(needed.width() + 2 * margin).arg(needed.height())
                                   .arg(cell.width()).arg(cell.height());
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Playback disables the character-map buttons; disabled, they are drawn
    // dimmer than enabled.
    void disabledCharMapButtonsLookDimmer()
    {
        ExampleStart start;
        CharacterMapDockWidget* dock = start.window->charMapWidget;
        TimelineDockWidget* timeline = start.window->timelineDock();
        QTest::mouseClick(start.window->animationWidget->ui.charMapButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        // The button toggles, so it is clicked only if playback is running; otherwise the click
        // would start it.
        if (timeline->isPlaying())
            QTest::mouseClick(timeline->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!timeline->isPlaying());
        QVERIFY(dock->ui.bakeMapButton->isEnabled());
        // Both readings come from the same button, so the label and size are equal and the enabled
        // state makes the difference.
        const int enabled = brightest(dock->ui.bakeMapButton);
        QTest::mouseClick(timeline->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(timeline->isPlaying());
        QVERIFY(!dock->ui.bakeMapButton->isEnabled());
        const int disabled = brightest(dock->ui.bakeMapButton);
        // Stops playback before the last check, because a failing QVERIFY2 returns at once.
        QTest::mouseClick(timeline->playPauseButton, Qt::LeftButton);
        QVERIFY2(disabled < enabled, qPrintable(QStringLiteral("disabled %1, enabled %2").arg(disabled).arg(enabled)));
    }
};

QTEST_MAIN(TestDockLabels)
#include "tst_docklabels.moc"
