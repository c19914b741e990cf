/*
 * Checks how a set of key time changes, kept as lines of old and new times, is filled, edited and
 * reduced, and how a pair of refresh commands announces on an undo stack. Sets are read back into
 * nested vectors, so one comparison covers lines, order and times. The last test goes through the
 * global window and document pointers, which are reset after it.
 */
#include <QtTest>

#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "timeline/refreshvariablescommand.h"
#include "variables/keytimechangeinstructionset.h"

namespace {

typedef QVector<QPair<int, int> > Pairs;
typedef QVector<Pairs> Lines;

KeyTimeChangeInstructionSet setOf(const Lines& lines)
{
    KeyTimeChangeInstructionSet set;
    for (const Pairs& line : lines)
        set.appendKeyChanges(line);
    return set;
}

Lines linesOf(const KeyTimeChangeInstructionSet& set)
{
    Lines lines;
    for (int line = 0; line < set.lineCount(); ++line) {
        Pairs pairs;
        for (int k = 0; k < set.keyCount(line); ++k)
            pairs.append(qMakePair(set.oldKeyTime(line, k), set.newKeyTime(line, k)));
        lines.append(pairs);
    }
    return lines;
}

} // namespace

// addColumn and QFETCH need Lines as a metatype, and the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Lines)

class TestKeyTimeChanges : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, also when a failed comparison has returned early, so the
    // globals don't go on pointing to locals of the finished test.
    void cleanup()
    {
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
    }

    void readingPastTheEndAnswersNothing()
    {
        KeyTimeChangeInstructionSet set;
        QCOMPARE(set.lineCount(), 0);
        QCOMPARE(set.keyCount(0), 0);
        QCOMPARE(set.oldKeyTime(0, 0), -1);
        set.appendKeyChanges({{100, 200}});
        QCOMPARE(set.keyCount(-1), 0);
        // A pair that isn't there answers -1, the value that also stands for a deleted key's new
        // time, so a caller has to check keyCount to tell the two apart.
        QCOMPARE(set.newKeyTime(0, 1), -1);
        QCOMPARE(set.newKeyTime(1, 0), -1);
        // Writes past the end change nothing.
        set.setNewTime(0, 1, 5);
        set.setNewTime(1, 0, 5);
        set.appendKeyChange(1, 7, 8);
        QCOMPARE(linesOf(set), Lines({{{100, 200}}}));
    }

    void linesKeepTheirPlace()
    {
        KeyTimeChangeInstructionSet set;
        set.appendKeyChanges({{1, 1}});
        set.appendKeyChanges({{2, 2}});
        set.prependKeyChanges({{0, 0}});
        // The prepended line has moved the others up by one, so index 1 is now the line that held
        // {1, 1}.
        set.appendKeyChange(1, 3, 4);
        set.setNewTime(2, 0, 9);
        QCOMPARE(linesOf(set), Lines({{{0, 0}}, {{1, 1}, {3, 4}}, {{2, 9}}}));
    }

    void sharedKeysTravelWithTheMainline_data()
    {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<bool>("skipLast");
        QTest::addColumn<Lines>("after");

        QTest::newRow("moved mainline key holds back its time's keys")
            << Lines({{{100, 300}, {500, 500}}, {{100, 150}, {500, 600}}}) << false
            << Lines({{{100, 300}, {500, 500}}, {{100, 100}, {500, 600}}});
        QTest::newRow("the last mainline pair is not examined")
            << Lines({{{0, 0}, {100, 300}}, {{100, 150}}, {{100, 120}}}) << true
            << Lines({{{0, 0}, {100, 300}}, {{100, 150}}, {{100, 120}}});
        QTest::newRow("...unless asked for")
            << Lines({{{0, 0}, {100, 300}}, {{100, 150}}, {{100, 120}}}) << false
            << Lines({{{0, 0}, {100, 300}}, {{100, 100}}, {{100, 100}}});
        QTest::newRow("a deleted mainline key counts as a move")
            << Lines({{{200, -1}, {400, 400}}, {{200, -1}, {300, 350}}}) << true
            << Lines({{{200, -1}, {400, 400}}, {{200, 200}, {300, 350}}});
        QTest::newRow("line 0 itself is left alone")
            << Lines({{{100, 300}, {300, 300}, {900, 900}}}) << true
            << Lines({{{100, 300}, {300, 300}, {900, 900}}});
        QTest::newRow("no lines") << Lines() << true << Lines();
    }

    void sharedKeysTravelWithTheMainline()
    {
        QFETCH(Lines, before);
        QFETCH(bool, skipLast);
        QFETCH(Lines, after);
        KeyTimeChangeInstructionSet set = setOf(before);
        set.removeAllChangesFromSharedKeysWithZeroLine(skipLast);
        QCOMPARE(linesOf(set), after);
    }

    void removingChangesAtAnOldTime()
    {
        KeyTimeChangeInstructionSet set = setOf({{{100, 300}}, {{100, 150}, {200, 250}}, {{100, -1}}});
        set.removeAllChangesAtOldTime(100, true);
        QCOMPARE(linesOf(set), Lines({{{100, 100}}, {{100, 100}, {200, 250}}, {{100, 100}}}));
        set = setOf({{{100, 300}}, {{100, 150}}});
        set.removeAllChangesAtOldTime(100, false);
        QCOMPARE(linesOf(set), Lines({{{100, 300}}, {{100, 100}}}));
    }

    // The bracket announces once per do, undo and redo, after the whole macro.
    void refreshBracketAnnouncesAtTheRightEnd()
    {
        QUndoStack stack;
        KelxData document(&stack);
        KelvaneWindow window;
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &document;
        QSignalSpy spy(&document, &KelxData::refreshVariables);

        {
            UndoMacroGuard step(&stack, QStringLiteral("keys moved"));
            stack.push(new RefreshVariablesCommand(false));
            QCOMPARE(spy.count(), 0);
            stack.push(new RefreshVariablesCommand(true));
        }
        QCOMPARE(spy.count(), 1);
        // Undo runs the commands in reverse, the true one first; the count grows by one, so just
        // one of the pair announces.
        stack.undo();
        QCOMPARE(spy.count(), 2);
        stack.redo();
        QCOMPARE(spy.count(), 3);

        // Without a document nothing is announced, and nothing breaks.
        EditorContext::mainWindow = nullptr;
        RefreshVariablesCommand alone(true);
        alone.redo();
        alone.undo();
        QCOMPARE(spy.count(), 3);
    }
};

QTEST_MAIN(TestKeyTimeChanges)
#include "tst_keytimechanges.moc"
