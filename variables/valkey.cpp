/*
 * Hands out key uids and writes keys to XML or JSON. Both formats share one frame: index and time,
 * then the special attributes, then the value. The last two are virtual, so a key type can change
 * them and leave the frame alone.
 */
#include "variables/valkey.h"

#include <cmath>

#include <QXmlStreamWriter>

int ValKey::currentUniqueId = 0;

ValKey::ValKey() : keyUid(currentUniqueId++) {}

void ValKey::setTime(int time, ValLine* line)
{
    // The pointer is tested for null and not used to sort again, so a caller that moves one key
    // past its neighbour breaks the line's order.
    if (line)
        keyTime = time;
}

void ValKey::setTime(int time, ValueLineHolder* holder)
{
    if (holder)
        keyTime = time;
}

namespace {

// A value fit for a file: a non-finite double becomes 0.
QVariant finiteValue(const QVariant& value)
{
    // JSON has no notation for infinity or NaN, so they must be replaced before a key is written.
    // Other values pass unchanged.
    if ((value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        && !std::isfinite(value.toDouble()))
        return QVariant(0.0);
    return value;
}

}

void ValKey::writeValueAttributeToStream(QXmlStreamWriter* writer) const
{
    writer->writeAttribute(QStringLiteral("val"), finiteValue(valAsVariant()).toString());
}

void ValKey::writeSpecialAttributeToStream(QXmlStreamWriter*) const {}

void ValKey::writeValueAttributeToJson(QMap<QString, QVariant>* map) const
{
    map->insert(QStringLiteral("val"), finiteValue(valAsVariant()));
}

void ValKey::writeSpecialAttributeToJson(QMap<QString, QVariant>*) const {}

void ValKey::writeToStream(QXmlStreamWriter* writer, int index) const
{
    if (!writer)
        return;
    writer->writeStartElement(QStringLiteral("key"));
    writer->writeAttribute(QStringLiteral("id"), QString::number(index));
    writer->writeAttribute(QStringLiteral("time"), QString::number(keyTime));
    writeSpecialAttributeToStream(writer);
    writeValueAttributeToStream(writer);
    writer->writeEndElement();
}

QMap<QString, QVariant> ValKey::asJsonChunk(int index) const
{
    QMap<QString, QVariant> chunk;
    chunk.insert(QStringLiteral("id"), index);
    chunk.insert(QStringLiteral("time"), keyTime);
    writeSpecialAttributeToJson(&chunk);
    writeValueAttributeToJson(&chunk);
    return chunk;
}
