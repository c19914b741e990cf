/*
 * Stores definitions in a vector and finds them by linear search on uid or name; a miss gives -1,
 * an empty name or a default ValInfo. Removing, renaming and changing a default first look up the
 * uid and return false when it is absent. Both writers number the definitions by position, and
 * both readers feed one function that takes this number as the uid, which is how value lines of
 * the same file find their definition again.
 */
#include "variables/valinfocollection.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/xmlchildren.h"
#include "variables/filenumbers.h"

QString ValInfoCollection::nameFromId(int uid) const
{
    const int index = indexFromId(uid);
    return index >= 0 ? infos.at(index).name : QString();
}

ValInfo ValInfoCollection::infoFromName(const QString& name) const
{
    for (const ValInfo& info : infos) {
        if (info.name == name)
            return info;
    }
    return ValInfo();
}

ValInfo ValInfoCollection::infoFromId(int uid) const
{
    const int index = indexFromId(uid);
    return index >= 0 ? infos.at(index) : ValInfo();
}

int ValInfoCollection::idFromName(const QString& name) const
{
    // An unknown name passes through a default ValInfo, so the answer is LineId::NO_ID, which
    // appendIfNameFree tests for.
    return infoFromName(name).uid();
}

int ValInfoCollection::indexFromId(int uid) const
{
    for (int i = 0; i < infos.size(); ++i) {
        if (infos.at(i).uid() == uid)
            return i;
    }
    return -1;
}

ValInfo ValInfoCollection::infoFromIndex(int index) const
{
    // On an empty collection -1 stays -1, and the range test below turns it into a default
    // ValInfo.
    if (index == -1)
        index = infos.size() - 1;
    return index >= 0 && index < infos.size() ? infos.at(index) : ValInfo();
}

QVector<ValInfo> ValInfoCollection::defsOfType(VarType type) const
{
    QVector<ValInfo> found;
    for (const ValInfo& info : infos) {
        if (info.lineType() == type)
            found.append(info);
    }
    return found;
}

bool ValInfoCollection::operator==(const ValInfoCollection& other) const
{
    if (infos.size() != other.infos.size())
        return false;
    for (int i = 0; i < infos.size(); ++i) {
        const ValInfo& mine = infos.at(i);
        const ValInfo& theirs = other.infos.at(i);
        // The stored defaults are compared, not the ones converted to the type. Order counts as
        // well: the same definitions in another order are unequal.
        if (mine.name != theirs.name || mine.uid() != theirs.uid() || mine.lineType() != theirs.lineType()
            || mine.defaultValue != theirs.defaultValue)
            return false;
    }
    return true;
}

bool ValInfoCollection::appendIfNameFree(const QString& name, const QVariant& defaultVal, VarType type, int uid)
{
    // The name is tested before the ValInfo is built, so a refused definition uses up no uid of
    // the counter.
    if (idFromName(name) != LineId::NO_ID)
        return false;
    infos.append(ValInfo(name, defaultVal, type, uid));
    return true;
}

bool ValInfoCollection::eraseId(int uid)
{
    const int index = indexFromId(uid);
    if (index < 0)
        return false;
    infos.remove(index);
    return true;
}

bool ValInfoCollection::renameId(int uid, const QString& name)
{
    const int index = indexFromId(uid);
    if (index < 0)
        return false;
    infos[index].name = name;
    return true;
}

bool ValInfoCollection::setDefaultOfId(int uid, const QVariant& value)
{
    const int index = indexFromId(uid);
    if (index < 0)
        return false;
    infos[index].setDefaultVal(value);
    return true;
}

void ValInfoCollection::addValInfoWithoutUndo(const QString& name, const QVariant& defaultVal, VarType type, int uid)
{
    // The result is dropped on purpose of the readers: of two definitions with one name the first
    // stays and the second is skipped.
    appendIfNameFree(name, defaultVal, type, uid);
}

namespace {

// The default in the definition's type, as the "default" attribute writes it.
QString defaultText(const ValInfo& info)
{
    const QVariant value = info.defaultVariant();
    switch (info.lineType()) {
    case VAR_INT: return QString::number(value.toInt());
    // Fifteen significant digits write 0.1 as 0.1 and not as 0.10000000000000001, at the cost of
    // the last bits of some doubles.
    case VAR_FLOAT: return QString::number(value.toDouble(), 'g', 15);
    default: return value.toString();
    }
}

}

void ValInfoCollection::writeAllVariableDefsToStream(QXmlStreamWriter* writer) const
{
    if (!writer || infos.isEmpty())
        return;
    writer->writeStartElement(QStringLiteral("var_defs"));
    for (int i = 0; i < infos.size(); ++i) {
        const ValInfo& info = infos.at(i);
        writer->writeStartElement(QStringLiteral("i"));
        // Definitions with uids 4 and 9 are written as 0 and 1. Value lines write the same
        // position as their "def", so the two must go on using the same order.
        writer->writeAttribute(QStringLiteral("id"), QString::number(i));
        writer->writeAttribute(QStringLiteral("name"), info.name);
        writer->writeAttribute(QStringLiteral("type"), varTypeToString(info.lineType()));
        writer->writeAttribute(QStringLiteral("default"), defaultText(info));
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

void ValInfoCollection::writeAllVariableDefsToJson(QMap<QString, QVariant>* map) const
{
    if (!map || infos.isEmpty())
        return;
    QList<QVariant> entries;
    for (int i = 0; i < infos.size(); ++i) {
        const ValInfo& info = infos.at(i);
        QMap<QString, QVariant> entry;
        entry.insert(QStringLiteral("id"), i);
        entry.insert(QStringLiteral("name"), info.name);
        entry.insert(QStringLiteral("type"), varTypeToString(info.lineType()));
        // The default stays a typed value here, so a float is not cut to the 15 digits of the
        // stream attribute.
        entry.insert(QStringLiteral("default"), info.defaultVariant());
        entries.append(entry);
    }
    map->insert(QStringLiteral("var_defs"), entries);
}

void ValInfoCollection::readDefinition(const QString& name, const QVariant& defaultVal, VarType type,
                                       const QVariant& id)
{
    // The bound looks at the definitions stored, so entries skipped for a repeated name do not
    // count towards it.
    if (infos.size() >= MAX_READ_DEFINITIONS)
        return;
    // The file's ids are positions; one that is unreadable, out of bounds or
    // already taken would share a uid or run the uid counter up, so it takes
    // a fresh uid. A missing id reads 0.
    int uid = id.isValid() ? intFromFile(id, -1) : 0;
    // Example with three different names and ids 0, 0 and 200000 in an empty collection: the first
    // gets uid 0, the second finds 0 taken, the third is above MAX_READ_ID, so the last two get
    // uids from the counter.
    if (uid > MAX_READ_ID || (uid >= 0 && indexFromId(uid) >= 0))
        uid = -1;
    addValInfoWithoutUndo(name, defaultVal, type, uid);
}

void ValInfoCollection::loadFromStream(QXmlStreamReader* reader)
{
    if (!reader)
        return;
    // Ends past the end element that closes the one started on; an "i"
    // counts at any depth below it.
    readChildElements(reader, [&](const QStringRef& name) {
        if (name == QLatin1String("i")) {
            const QXmlStreamAttributes attributes = reader->attributes();
            readDefinition(attributes.value(QLatin1String("name")).toString(),
                           attributes.value(QLatin1String("default")).toString(),
                           varTypeFromString(attributes.value(QLatin1String("type")).toString()),
                           attributes.hasAttribute(QLatin1String("id"))
                               ? QVariant(attributes.value(QLatin1String("id")).toString())
                               : QVariant());
        }
        return XmlChild::Enter;
    });
}

void ValInfoCollection::loadFromJson(const QList<QVariant>& list)
{
    // An entry that is not a map gives empty fields, which read as a definition without a name,
    // without a type and with id 0.
    for (const QVariant& entry : list) {
        const QMap<QString, QVariant> fields = entry.toMap();
        const auto type = fields.constFind(QStringLiteral("type"));
        readDefinition(fields.value(QStringLiteral("name")).toString(), fields.value(QStringLiteral("default")),
                       type == fields.constEnd() ? VAR_INVALID : varTypeFromString(type->toString()),
                       fields.value(QStringLiteral("id")));
    }
}
