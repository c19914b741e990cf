#ifndef HIERARCHICALCHECKABLEITEM_H
#define HIERARCHICALCHECKABLEITEM_H

#include <QStandardItem>
#include <QString>
#include <QVariant>

// A standard item whose check state spreads down to its checkable children
// and whose parent of the same type follows its children's states.
class HierarchicalCheckableItem : public QStandardItem
{
public:
    enum { Type = QStandardItem::UserType + 14 };

    HierarchicalCheckableItem();
    explicit HierarchicalCheckableItem(const QString& text);
    ~HierarchicalCheckableItem() override;

    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;
    int type() const override { return Type; }

    // Checked when every child in column 0 is, unchecked when none is,
    // partially checked otherwise.
    void refreshCheckStateToChildrensState();

private:
    // Set while the item spreads its own check state.
    bool spreading = false;
};

#endif
