#ifndef TAGLISTWIDGET_H
#define TAGLISTWIDGET_H

#include <QListWidget>
#include <QStringList>
#include <QVector>

#include "variables/tag.h"

// A list of tags, one per row: the row's text is the tag's name (editable in
// place) and its user data the tag's uid. Tags dragged in from another list
// are reported; a reordering within the list is not.
class TagListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit TagListWidget(QWidget* parent = nullptr);

    QListWidgetItem* newItemFromTag(Tag tag) const;
    void setModelToTags(const QVector<Tag>& tags);
    Tag tag(int row) const;
    QString tagName(int row) const;
    int tagId(int row) const;
    int tagCount() const { return count(); }
    // The first row named exactly name, taken out of the list (and owned by
    // the caller) when take is set; null when there is none.
    QListWidgetItem* tagItem(const QString& name, bool take);
    QStringList toStringList() const;
    QVector<int> toTagList() const;

signals:
    void tagRenamed(int id, QString newName);
    void tagStateChanged(TagListWidget* list);

protected:
    void dropEvent(QDropEvent* event) override;

private:
    void on_itemChanged(QListWidgetItem* item);

    bool dropping = false;
};

#endif
