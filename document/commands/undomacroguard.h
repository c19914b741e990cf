#ifndef UNDOMACROGUARD_H
#define UNDOMACROGUARD_H

#include <QPointer>
#include <QString>
#include <QUndoStack>

// Opens one undo step on a stack and closes it when the guard goes out of scope,
// so no early return or exception can leave the step open. A null stack makes
// the guard do nothing, and so does a stack deleted before the guard closes.
class UndoMacroGuard
{
public:
    UndoMacroGuard(QUndoStack* stack, const QString& text)
        : m_stack(stack)
    {
        if (m_stack)
            m_stack->beginMacro(text);
    }
    ~UndoMacroGuard() { close(); }

    // Closes the step before the end of the scope; later calls do nothing.
    void close()
    {
        if (m_stack)
            m_stack->endMacro();
        m_stack = nullptr;
    }

    UndoMacroGuard(const UndoMacroGuard&) = delete;
    UndoMacroGuard& operator=(const UndoMacroGuard&) = delete;

private:
    QPointer<QUndoStack> m_stack;
};

#endif
