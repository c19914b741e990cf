#ifndef KELVANEFILEMODEL_H
#define KELVANEFILEMODEL_H

#include "panels/thumbnailfilemodel.h"

// The project folder on disk, with a header text of its own for the name column.
class KelvaneFileModel : public ThumbnailFileModel
{
    Q_OBJECT
public:
    explicit KelvaneFileModel(QObject* parent = nullptr);

    void setHeaderText(const QString& text) { headerText = text; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString headerText;
};

#endif
