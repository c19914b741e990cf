#include "panels/kelvanefilemodel.h"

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
