#include <QtTest>

#include <QUndoStack>

#include "document/commands/undomacroguard.h"

namespace {

// Appends one letter to a word; undo takes it off.
struct AppendLetter : QUndoCommand
{
    AppendLetter(QString* word, QChar letter) : word(word), letter(letter) {}
    void redo() override { word->append(letter); }
    void undo() override { word->chop(1); }
    QString* word;
    QChar letter;
};

// An edit of two commands in one step that gives up after the first when told to.
void edit(QUndoStack* stack, QString* word, bool giveUp)
{
    UndoMacroGuard step(stack, QStringLiteral("edit"));
    stack->push(new AppendLetter(word, QLatin1Char('a')));
    if (giveUp)
        return;
    stack->push(new AppendLetter(word, QLatin1Char('b')));
}

}

class TestUndoMacroGuard : public QObject
{
    Q_OBJECT

private slots:
    // An edit that returns early still ends its step: the next push is an undo step of its own.
    void earlyReturnEndsTheStep_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::addColumn<QString>("edited");
        QTest::newRow("whole edit") << false << "ab";
        QTest::newRow("early return") << true << "a";
    }
    void earlyReturnEndsTheStep()
    {
        QFETCH(bool, giveUp);
        QFETCH(QString, edited);
        QUndoStack stack;
        QString word;
        edit(&stack, &word, giveUp);
        QVERIFY(stack.canUndo());
        stack.push(new AppendLetter(&word, QLatin1Char('z')));
        QCOMPARE(stack.count(), 2);
        QCOMPARE(word, edited + QLatin1Char('z'));
        stack.undo();
        QCOMPARE(word, edited);
        stack.undo();
        QCOMPARE(word, QString());
    }

    // A step closed early is closed once: the step around it stays open until its own end.
    void closedStepDoesNotCloseTheOuterOne()
    {
        QUndoStack stack;
        QString word;
        {
            UndoMacroGuard outer(&stack, QStringLiteral("outer"));
            {
                UndoMacroGuard inner(&stack, QStringLiteral("inner"));
                stack.push(new AppendLetter(&word, QLatin1Char('a')));
                inner.close();
            }
            QVERIFY(!stack.canUndo());
            stack.push(new AppendLetter(&word, QLatin1Char('b')));
        }
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QStringLiteral("outer"));
        stack.undo();
        QCOMPARE(word, QString());
    }

    // No stack, or one deleted while the step is open: the guard does nothing.
    void missingStack()
    {
        {
            UndoMacroGuard step(nullptr, QStringLiteral("nothing"));
            step.close();
        }
        auto* stack = new QUndoStack;
        UndoMacroGuard step(stack, QStringLiteral("orphan"));
        delete stack;
    }
};

QTEST_MAIN(TestUndoMacroGuard)
#include "tst_undomacroguard.moc"
