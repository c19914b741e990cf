#include "variables/valinfocollection.h"

QString ValInfoCollection::nameFromId(int id) const
{
    for (const ValInfo& info : infos) {
        if (info.id == id)
            return info.name;
    }
    return QString();
}
