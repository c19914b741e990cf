#include "panels/kelvanefilemodel.h"

KelvaneFileModel::KelvaneFileModel(QObject* parent) : QFileSystemModel(parent)
{
    setReadOnly(true);
}

QVariant KelvaneFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && role == Qt::DisplayRole && !headerText.isEmpty())
        return headerText;
    return QFileSystemModel::headerData(section, orientation, role);
}
