#ifndef VALINFOCOLLECTION_H
#define VALINFOCOLLECTION_H

#include <QString>
#include <QVector>

#include "variables/valinfo.h"

// The variable definitions of one entity or one object.
class ValInfoCollection
{
public:
    int count() const { return infos.size(); }
    const ValInfo& at(int index) const { return infos.at(index); }
    QString nameFromId(int id) const;

private:
    QVector<ValInfo> infos;
};

#endif
