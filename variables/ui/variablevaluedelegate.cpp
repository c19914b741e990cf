/*
 * Gives a numeric value one text for both showing and editing, so the line edit opens with every
 * digit the model holds. The same conversion is used again when the editor closes, to tell an
 * edited text from an untouched one.
 */
#include "variables/ui/variablevaluedelegate.h"

#include <QLineEdit>

QString VariableValueDelegate::valueText(const QVariant& value)
{
    // QVariant writes a double with the fewest digits that read back to it.
    return value.toString();
}

QString VariableValueDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float: return valueText(value);
    default: return QStyledItemDelegate::displayText(value, locale);
    }
}

QWidget* VariableValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    QLineEdit* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void VariableValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (QLineEdit* line = qobject_cast<QLineEdit*>(editor))
        line->setText(valueText(index.data(Qt::EditRole)));
}

void VariableValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QLineEdit* line = qobject_cast<const QLineEdit*>(editor);
    // Writing an untouched text back would hand the model a string in place of the number it holds
    // and count as an edit.
    if (!line || line->text() == valueText(index.data(Qt::EditRole)))
        return;
    model->setData(index, line->text(), Qt::EditRole);
}
