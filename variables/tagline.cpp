/*
 * Answers which tags are on at a time and writes the tag keys to XML or JSON.
 */
#include "variables/tagline.h"

#include <QXmlStreamWriter>

TagState TagLine::valFromTime(int time, bool looping) const
{
    if (lineKeys.isEmpty())
        return TagState();
    // With the first key at 100, time 50 gives the last key's set when looping, because that set
    // carries on across the loop point, and an empty set otherwise.
    if (time < lineKeys.first().time())
        return looping ? lineKeys.last().state() : TagState();
    return static_cast<const TagKey*>(currentKeyFromTime(time, looping))->state();
}

ValKey* TagLine::createTempKeyFromTime(int time, bool looping, const QVariant&, int length) const
{
    return heldTempKey(time, looping, length);
}

void TagLine::writeToStream(QXmlStreamWriter* writer, int, int) const
{
    if (!writer)
        return;
    writer->writeStartElement(QStringLiteral("tagline"));
    for (int i = 0; i < lineKeys.size(); ++i)
        lineKeys.at(i).writeToStream(writer, i);
    writer->writeEndElement();
}

QMap<QString, QVariant> TagLine::asJsonChunk(int, int) const
{
    QList<QVariant> keys;
    for (int i = 0; i < lineKeys.size(); ++i)
        keys.append(lineKeys.at(i).asJsonChunk(i));
    QMap<QString, QVariant> chunk;
    // The list is inserted even when there are no keys.
    chunk.insert(QStringLiteral("key"), keys);
    return chunk;
}
