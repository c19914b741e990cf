#include "panels/kelvanefilemodel.h"

#include <QFileIconProvider>

KelvaneFileModel::KelvaneFileModel(QObject* parent) : ThumbnailFileModel(parent)
{
    setReadOnly(true);
}

QVariant KelvaneFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && role == Qt::DisplayRole && !headerText.isEmpty())
        return headerText;
    return ThumbnailFileModel::headerData(section, orientation, role);
}

QVariant KelvaneFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0 && !refreshedIcons.isEmpty()) {
        const auto found = refreshedIcons.constFind(filePath(index));
        if (found != refreshedIcons.constEnd())
            return found.value();
    }
    return ThumbnailFileModel::data(index, role);
}

void KelvaneFileModel::refreshIcon(const QModelIndex& index)
{
    QFileIconProvider* provider = iconProvider();
    if (!index.isValid() || !provider)
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    refreshedIcons.insert(filePath(first), provider->icon(fileInfo(first)));
    emit dataChanged(first, first, {Qt::DecorationRole});
}
