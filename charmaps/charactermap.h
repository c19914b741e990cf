#ifndef CHARACTERMAP_H
#define CHARACTERMAP_H

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "charmaps/mapinstruction.h"

class Entity;
class QXmlStreamReader;

// A named set of image substitutions of one entity. Copies keep the id, so
// an edited copy keeps its place in the entity's stack of active maps.
class CharacterMap
{
public:
    static int nextUniqueId;

    CharacterMap();

    void clear();
    // Changes the first instruction for original, or appends one.
    MapInstruction* addMap(Address original, Address replacement);
    void removeMap(Address original);
    bool containsFile(Address address) const;
    MapInstruction* mapFromOriginal(int fileId);

    // The folder and file numbers of a map entry are positions in the
    // document's folder list and folder, not ids.
    void loadFromStream(QXmlStreamReader* reader, Entity* entity);
    void loadFromJson(QMap<QString, QVariant> map, Entity* entity);

    int id;
    QString name;
    QVector<MapInstruction> instructions;
};

#endif
