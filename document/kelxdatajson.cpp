// KelxData's JSON form: writing it into a device and reading a decoded tree.
#include "document/kelxdata.h"

#include <QIODevice>

#include <cmath>

#include "document/folder.h"
#include "document/json.h"
#include "document/projectwriter.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

// The map a value holds, leaving the value empty so the map is the only owner.
QVariantMap takeMap(QVariant& value)
{
    QVariantMap map = value.toMap();
    value.clear();
    return map;
}

}

bool KelxData::saveFileAsJson(QIODevice* file, FolderFileReplacemer* replacer, PNGPacker* packer,
                              QVector<QVector<QSize>>* sizes)
{
    if (!file)
        return false;
    KelvaneSettings::AutoSaveSuppressor suppression;
    ProjectWriter writer(this, replacer, packer, sizes);
    const QByteArray text = Json::encode(writer.buildJson()).toUtf8();
    return file->write(text) == text.size();
}

bool KelxData::readDataFromKelj(QMap<QString, QVariant> root)
{
    const auto mode = root.constFind(QStringLiteral("pixel_mode"));
    bool ok = false;
    const double value = mode != root.constEnd() && mode->isValid() ? mode->toDouble(&ok) : 0.0;
    readPixelArtMode = ok && value == 1.0;
    if (window)
        applyPixelArtMode(readPixelArtMode);

    QVector<QString> sheets;
    for (const QVariant& entry : root.value(QStringLiteral("atlas")).toList())
        sheets.append(entry.toMap().value(QStringLiteral("name")).toString());

    // Every part of the tree is taken out before it is read, so it goes as
    // soon as the model holds it.
    FileIdMap fileIdMap;
    QVariantList folders = root.take(QStringLiteral("folder")).toList();
    for (int i = 0; i < folders.size(); ++i) {
        const QVariantMap object = takeMap(folders[i]);
        QString name = object.value(QStringLiteral("name")).toString();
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
    folders.clear();

    QMap<int, int> tagIdMap;
    tags.loadFromJson(root.take(QStringLiteral("tag_list")).toList(), true, &tagIdMap);

    QVariantList entities = root.take(QStringLiteral("entity")).toList();
    root.clear();
    for (QVariant& entry : entities) {
        appendEntity(new Entity(false), -1);
        entity(-1)->loadFromJson(takeMap(entry), fileIdMap, tagIdMap);
    }
    deleteCorruptTimelines();
    return true;
}
