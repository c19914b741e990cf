/*
 * Holds the image substitutions of one character map and fills them from XML or JSON. Both loaders
 * turn folder and file positions into addresses through the entity's document, so without an
 * entity or its document they change nothing. The edits and lookups walk the list from the front
 * and stop at the first match. Loading appends entries as they come, without looking for an
 * earlier one with the same original.
 */
#include "charmaps/charactermap.h"

#include <QXmlStreamReader>

#include "document/file.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "document/xmlchildren.h"
#include "model/entity.h"

// Shared by all maps: each default-constructed map takes the next number, while a copy takes none.
int CharacterMap::nextUniqueId = 0;

namespace {

// Base-10 integer of a value's text; 0 when absent or not a number.
int indexFromText(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Positions that lead to no file give an empty address, the same value that stands for a hidden
// image when it is the replacement.
Address fileAddress(KelxData* document, int folderIndex, int fileIndex)
{
    File* file = document->fileFromIndexes(folderIndex, fileIndex);
    return file ? file->address() : Address();
}

MapInstruction instructionFromIndexes(KelxData* document, const QString& folder, const QString& file,
                                      bool hasTarget, const QString& targetFolder, const QString& targetFile)
{
    const Address original = fileAddress(document, indexFromText(folder), indexFromText(file));
    const Address replacement =
        hasTarget ? fileAddress(document, indexFromText(targetFolder), indexFromText(targetFile)) : Address();
    return MapInstruction(original, replacement);
}

}

CharacterMap::CharacterMap() : id(nextUniqueId++) {}

void CharacterMap::clear()
{
    instructions.clear();
}

// The pointer goes into the vector, so it holds only until the list is next changed. Calling this
// twice for one original leaves a single entry with the second replacement.
MapInstruction* CharacterMap::addMap(Address original, Address replacement)
{
    for (MapInstruction& instruction : instructions) {
        if (*instruction.original == original) {
            instruction.replacement = replacement;
            return &instruction;
        }
    }
    instructions.append(MapInstruction(original, replacement));
    return &instructions.last();
}

// Removes one entry at most; an original that was loaded twice keeps its second entry.
void CharacterMap::removeMap(Address original)
{
    for (int i = 0; i < instructions.size(); ++i) {
        if (*instructions.at(i).original == original) {
            instructions.remove(i);
            return;
        }
    }
}

// Both sides count, so a file is found whether it is replaced or stands in for another.
bool CharacterMap::containsFile(Address address) const
{
    for (const MapInstruction& instruction : instructions) {
        if (*instruction.original == address || *instruction.replacement == address)
            return true;
    }
    return false;
}

// The pointer allows editing in place and becomes invalid when the list grows or shrinks. Null
// means that no entry names the file, which is different from an entry that hides it.
MapInstruction* CharacterMap::mapFromOriginal(int fileId)
{
    for (MapInstruction& instruction : instructions) {
        if (instruction.original->fileId() == fileId)
            return &instruction;
    }
    return nullptr;
}

void CharacterMap::loadFromStream(QXmlStreamReader* reader, Entity* entity)
{
    KelxData* document = entity ? entity->model() : nullptr;
    if (!reader || !document)
        return;
    // The reader must stand on the map's own start element here, as the attributes are read from
    // the current position.
    name = reader->attributes().value(QLatin1String("name")).toString();
    // What a "map" holds is read as part of the character map.
    readChildElements(reader, [&](const QStringRef& child) {
        if (child != QLatin1String("map"))
            return XmlChild::Skip;
        const QXmlStreamAttributes attributes = reader->attributes();
        // Both attributes are needed: with only one of them the entry is loaded as one that hides
        // its original.
        const bool hasTarget = attributes.hasAttribute(QLatin1String("target_folder"))
            && attributes.hasAttribute(QLatin1String("target_file"));
        instructions.append(instructionFromIndexes(document, attributes.value(QLatin1String("folder")).toString(),
                                                   attributes.value(QLatin1String("file")).toString(), hasTarget,
                                                   attributes.value(QLatin1String("target_folder")).toString(),
                                                   attributes.value(QLatin1String("target_file")).toString()));
        return XmlChild::Enter;
    });
}

void CharacterMap::loadFromJson(QMap<QString, QVariant> map, Entity* entity)
{
    KelxData* document = entity ? entity->model() : nullptr;
    if (!document)
        return;
    // A missing name loads as an empty one, and a missing or unsuitable "map" value as no entries.
    name = map.value(QStringLiteral("name")).toString();
    const QVariantList entries = map.value(QStringLiteral("map")).toList();
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        auto present = [&entry](const char* key) {
            const auto found = entry.constFind(QLatin1String(key));
            // A key holding JSON null counts as missing. For folder 0, file 2, target_folder 1 and
            // a null target_file there is no target, so the third file of the first folder is
            // hidden.
            return found != entry.constEnd() && found->isValid() && !found->isNull();
        };
        const bool hasTarget = present("target_folder") && present("target_file");
        instructions.append(instructionFromIndexes(
            document, Json::text(entry.value(QStringLiteral("folder"))), Json::text(entry.value(QStringLiteral("file"))),
            hasTarget, Json::text(entry.value(QStringLiteral("target_folder"))),
            Json::text(entry.value(QStringLiteral("target_file")))));
    }
}
