/*
 * Shows tags as editable rows and turns user actions into two signals, one for a renamed row and
 * one for a drop from elsewhere. Filling the list and dropping into it also change items, so
 * signals are blocked during the first and a flag is set during the second to keep them from
 * passing as renames.
 */
#include "variables/ui/taglistwidget.h"

#include <QDropEvent>

TagListWidget::TagListWidget(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemChanged, this, &TagListWidget::on_itemChanged);
}

QListWidgetItem* TagListWidget::newItemFromTag(Tag tag) const
{
    QListWidgetItem* item = new QListWidgetItem(tag.name());
    item->setData(Qt::UserRole, tag.uid());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void TagListWidget::setModelToTags(const QVector<Tag>& tags)
{
    // Filling is no rename.
    const bool wasBlocked = blockSignals(true);
    clear();
    for (const Tag& tag : tags)
        addItem(newItemFromTag(tag));
    // Restores the earlier state rather than unblocking, so a caller that had blocked the signals
    // itself keeps them blocked.
    blockSignals(wasBlocked);
}

Tag TagListWidget::tag(int row) const
{
    // item() returns null for a row out of range, -1 included, so callers may pass currentRow()
    // unchecked.
    const QListWidgetItem* row_ = item(row);
    return row_ ? Tag(row_->text(), row_->data(Qt::UserRole).toInt()) : Tag();
}

QString TagListWidget::tagName(int row) const
{
    const QListWidgetItem* row_ = item(row);
    return row_ ? row_->text() : QString();
}

int TagListWidget::tagId(int row) const
{
    const QListWidgetItem* row_ = item(row);
    return row_ ? row_->data(Qt::UserRole).toInt() : Tag::INVALID_UID;
}

QListWidgetItem* TagListWidget::tagItem(const QString& name, bool take)
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text() != name)
            continue;
        return take ? takeItem(row) : item(row);
    }
    return nullptr;
}

QStringList TagListWidget::toStringList() const
{
    QStringList names;
    for (int row = 0; row < count(); ++row)
        names << item(row)->text();
    return names;
}

QVector<int> TagListWidget::toTagList() const
{
    QVector<int> uids;
    for (int row = 0; row < count(); ++row)
        uids << item(row)->data(Qt::UserRole).toInt();
    return uids;
}

void TagListWidget::on_itemChanged(QListWidgetItem* item)
{
    if (item && !dropping)
        emit tagRenamed(item->data(Qt::UserRole).toInt(), item->text());
}

void TagListWidget::dropEvent(QDropEvent* event)
{
    // Inserting the dropped rows can fire itemChanged, which on_itemChanged() ignores while this
    // is set.
    dropping = true;
    QListWidget::dropEvent(event);
    dropping = false;
    if (event->source() != this)
        emit tagStateChanged(this);
}
