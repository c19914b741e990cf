#ifndef VARIABLEEDITORFIXTURE_H
#define VARIABLEEDITORFIXTURE_H

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QtTest>

#include "variables/floatkey.h"
#include "variables/intkey.h"
#include "variables/stringkey.h"
#include "variables/tagkey.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

namespace VariableEditing {

const int LENGTH = 1000;

// Keys a holder without undo.
inline void keyValue(ValueLineHolder& holder, LineId line, int time, const QVariant& value)
{
    ValKey* key = nullptr;
    switch (line.type) {
    case VAR_INT: key = new IntKey; break;
    case VAR_FLOAT: key = new FloatKey; break;
    default: key = new StringKey; break;
    }
    key->setValToVariant(value);
    key->setTime(time, &holder);
    holder.setKey(line, key, LENGTH);
    delete key;
}

inline void keyTags(ValueLineHolder& holder, int time, const QVector<int>& tags)
{
    TagKey key;
    key.setTime(time, &holder);
    key.setTagState(tags, &holder);
    holder.setKey(LineId(VAR_TAG, LineId::NO_ID), &key, LENGTH);
}

// The row of the view that shows the variable with the uid, -1 when none.
template <typename Table>
int rowOfId(const Table* table, int uid)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->id(row) == uid)
            return row;
    }
    return -1;
}

// Opens the cell's editor with a double click, types the text over what it
// holds and confirms it with Return.
inline void typeIntoCell(QAbstractItemView* view, const QModelIndex& index, const QString& text)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QPointer<QWidget> editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits and closes the editor on the next turn of the event loop.
    QTRY_VERIFY(editor.isNull());
}

}

#endif
