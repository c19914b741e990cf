#ifndef VARIABLEVALUEDELEGATE_H
#define VARIABLEVALUEDELEGATE_H

#include <QStyledItemDelegate>

// Shows and edits a value cell as the text the receiver converts. The view's
// own editors for numbers would round a double to two decimals and drop the
// point typed into an integer, so every value is edited in a line edit with
// its full text, and a text left as it was writes nothing back.
class VariableValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text of the value as it is read back: C locale, every digit kept.
    static QString valueText(const QVariant& value);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

#endif
