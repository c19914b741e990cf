#ifndef KELVANEFILEMODEL_H
#define KELVANEFILEMODEL_H

#include <QHash>
#include <QIcon>

#include "panels/thumbnailfilemodel.h"

// The project folder on disk, with a header text of its own for the name column. Pictures
// the project refuses are listed greyed, with a refusal sign and the reason as their tips.
class KelvaneFileModel : public ThumbnailFileModel
{
    Q_OBJECT
public:
    explicit KelvaneFileModel(QObject* parent = nullptr);

    void setHeaderText(const QString& text) { headerText = text; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Asks the icon provider again for one row whose icon depends on more than its file
    // (a sheet the project has loaded since the listing).
    void refreshIcon(const QModelIndex& index);

    // Marks the file as a refused picture, for the reason given; an empty one clears the mark.
    void setRefusal(const QString& path, const QString& why);
    // Why the file was refused; empty for a file that is not marked.
    QString refusal(const QString& path) const { return refusals.value(path); }
    bool hasRefusals() const { return !refusals.isEmpty(); }

private:
    QString headerText;
    QHash<QString, QIcon> refreshedIcons;
    QHash<QString, QString> refusals;
    QIcon refusedIcon;
};

#endif
