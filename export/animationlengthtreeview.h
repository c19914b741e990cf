#ifndef ANIMATIONLENGTHTREEVIEW_H
#define ANIMATIONLENGTHTREEVIEW_H

#include <QModelIndex>
#include <QTreeView>
#include <QVector>

class Animation;
class QStandardItem;
class QStandardItemModel;

// The entities and animations of the open project, each animation with its
// frame interval (ms), approximate frame rate and frame count; editing one of
// the three recomputes the others. The document is read only on a rebuild and
// changed only by setAnimIntervalsToSelfCommand().
class AnimationLengthTreeView : public QTreeView
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, IntervalColumn = 1, FpsColumn = 2, FramesColumn = 3, LengthColumn = 4 };

    explicit AnimationLengthTreeView(QWidget* parent = nullptr);
    ~AnimationLengthTreeView() override;

    QStandardItemModel* model() const;

    // Rebuilds the rows from the document, dropping every edit.
    void setTreeToKelx();
    // Recomputes the row of an edited interval, fps or frames cell.
    void setRowToValue(QStandardItem* item);
    // The cell's value into the same column of every animation of the project.
    void copyItemToAnimsInEntity(QStandardItem* item);
    void setHideIntervalColumns(bool hide);
    // Every animation row's interval back to its animation, as one undo macro;
    // nothing is pushed when no interval changed.
    void setAnimIntervalsToSelfCommand();

    // The checked animation rows that still resolve to their animation, in
    // tree order; entry i of the three vectors describes the same row.
    QVector<Animation*> selectedAnimations() const;
    QVector<int> selectedAnimationIntervals() const;
    // With keyFramesOnly the mainline key counts, else the frames column.
    QVector<int> selectedAnimationFrameCounts(bool keyFramesOnly) const;

public slots:
    void on_copyValueToAnimsInProject();
    void setAllSelected();
    void setAllDeselected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    // The checked rows (entity item, animation row) that resolve, with their animation.
    struct SelectedRow
    {
        QStandardItem* entityItem;
        int row;
        Animation* animation;
    };
    QVector<SelectedRow> selectedRows() const;
    void setAllCheckStates(Qt::CheckState state);

    QStandardItemModel* itemModel;
    QModelIndex contextIndex;
    bool building = false;
    int nameColumnWidth = 150;
};

#endif
