// KelxData's JSON form: writing it into a device and reading a decoded tree.
#include "document/kelxdata.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QIODevice>

#include <cmath>

#include "document/folder.h"
#include "document/json.h"
#include "document/projectwriter.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

// Writes the model as JSON through a ProjectWriter, and rebuilds it from a decoded tree. Reading
// keeps a fixed order: sheet names come before the folders whose names are built from them, and
// folders and tags come before the entities, which are handed both id maps. The tree is consumed
// on the way, so a part once taken is gone from root.
bool KelxData::saveFileAsJson(QIODevice* file, FolderFileReplacemer* replacer, PNGPacker* packer,
                              QVector<QVector<QSize>>* sizes)
{
    if (!file)
        return false;
    KelvaneSettings::AutoSaveSuppressor suppression;
    ProjectWriter writer(this, replacer, packer, sizes);
    return writer.writeJson(file);
}

// Answers true even when an entity's part failed; the caller learns of that from parts->failed().
// parts may be null.
bool KelxData::readDataFromKelj(QJsonObject root, JsonParts* parts)
{
    const QVariant mode = Json::toVariant(root.value(QStringLiteral("pixel_mode")));
    bool ok = false;
    const double value = mode.isValid() ? mode.toDouble(&ok) : 0.0;
    readPixelArtMode = ok && value == 1.0;
    if (window)
        applyPixelArtMode(readPixelArtMode);

    QVector<QString> sheets;
    for (const QVariant& entry : Json::toVariant(root.value(QStringLiteral("atlas"))).toList())
        sheets.append(entry.toMap().value(QStringLiteral("name")).toString());

    // Every part of the document is converted only when it is read, and let
    // go as soon as the model holds it.
    FileIdMap fileIdMap;
    QJsonArray folders = root.take(QStringLiteral("folder")).toArray();
    for (int i = 0; i < folders.size(); ++i) {
        const QVariantMap object = Json::takeMap(folders, i);
        QString name = object.value(QStringLiteral("name")).toString();
        // -1 means no sheet. An unreadable or huge value falls to sheet 0, and the bound keeps the
        // cast to int defined: 2.7 gives 2, 1e10 gives 0.
        int atlas = -1;
        const auto entry = object.constFind(QStringLiteral("atlas"));
        if (entry != object.constEnd()) {
            bool ok = false;
            const double value = entry->toDouble(&ok);
            atlas = ok && std::isfinite(value) && std::fabs(value) < 1e9 ? int(value) : 0;
        }
        Folder* target = folderForReading(&name, atlas, sheets);
        target->loadFromJsonMap(object, name, fileIdMap, i);
    }
    folders = QJsonArray();

    QMap<int, int> tagIdMap;
    tags.loadFromJson(Json::toVariant(root.take(QStringLiteral("tag_list"))).toList(), true, &tagIdMap);

    QJsonArray entities = root.take(QStringLiteral("entity")).toArray();
    root = QJsonObject();
    for (int i = 0; i < entities.size() && !(parts && parts->failed()); ++i) {
        appendEntity(new Entity(false), -1);
        QJsonObject object = entities.at(i).toObject();
        // Nulling the slot drops the array's share of the object while leaving later indexes
        // unchanged.
        entities.replace(i, QJsonValue());
        entity(-1)->loadFromJson(std::move(object), fileIdMap, tagIdMap, parts, i);
    }
    deleteCorruptTimelines();
    return true;
}
