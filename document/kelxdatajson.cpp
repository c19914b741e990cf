#include "document/kelxdata.h"

#include <QAction>
#include <QIODevice>

#include <cmath>

#include "app/kelvanewindow.h"
#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/projectwriter.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/guideline.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "packing/folderfilereplacemer.h"

namespace {

struct SuppressAutoSave
{
    SuppressAutoSave() { KelvaneSettings::startSuppressAutoSave(); }
    ~SuppressAutoSave() { KelvaneSettings::endSuppressAutoSave(); }
    SuppressAutoSave(const SuppressAutoSave&) = delete;
    SuppressAutoSave& operator=(const SuppressAutoSave&) = delete;
};

}

bool KelxData::saveFileAsJson(QIODevice* file, FolderFileReplacemer* replacer, PNGPacker* packer,
                              QVector<QVector<QSize>>* sizes)
{
    if (!file)
        return false;
    SuppressAutoSave suppression;
    ProjectWriter writer(this, replacer, packer, sizes);
    const QByteArray text = Json::encode(writer.buildJson()).toUtf8();
    file->write(text.constData(), text.size());
    return true;
}

bool KelxData::readDataFromKelj(QMap<QString, QVariant> root)
{
    const auto mode = root.constFind(QStringLiteral("pixel_mode"));
    bool ok = false;
    const double value = mode != root.constEnd() && mode->isValid() ? mode->toDouble(&ok) : 0.0;
    readPixelArtMode = ok && value == 1.0;
    if (window) {
        const bool pixels = readPixelArtMode;
        if (QAction* action = window->findChild<QAction*>(QStringLiteral("actionPixel_Art_Mode")))
            action->setChecked(pixels);
        KelvaneSettings::pixelArtMode = pixels;
    }

    QVector<QString> sheets;
    for (const QVariant& entry : root.value(QStringLiteral("atlas")).toList())
        sheets.append(entry.toMap().value(QStringLiteral("name")).toString());

    FileIdMap fileIdMap;
    const QVariantList folders = root.value(QStringLiteral("folder")).toList();
    for (int i = 0; i < folders.size(); ++i) {
        const QVariantMap object = folders.at(i).toMap();
        QString name = object.value(QStringLiteral("name")).toString();
        if (!projectFolder.isEmpty())
            name.remove(projectFolder);
        int slashes = 0;
        while (slashes < name.size() && name.at(slashes) == QLatin1Char('/'))
            ++slashes;
        name = name.mid(slashes);
        if (name.isEmpty())
            name = QStringLiteral(".");
        const auto atlas = object.constFind(QStringLiteral("atlas"));
        if (atlas != object.constEnd()) {
            bool ok = false;
            const double value = atlas->toDouble(&ok);
            const int position = ok && std::isfinite(value) && std::fabs(value) < 1e9 ? int(value) : 0;
            if (position >= 0 && position < sheets.size() && !sheets.at(position).isEmpty()) {
                const QString sheet = QLatin1Char('<') + sheets.at(position) + QLatin1Char('>');
                // The sheet's top frames live in the folder named by the sheet alone.
                name = name == QLatin1String(".") ? sheet : sheet + QLatin1Char('/') + name;
            }
        }
        Folder* target = folder(name);
        if (!target) {
            appendFolder(new Folder(QString(), false));
            target = folder(-1);
        }
        target->loadFromJsonMap(object, name, fileIdMap, i);
    }

    QMap<int, int> tagIdMap;
    tags.loadFromJson(root.value(QStringLiteral("tag_list")).toList(), true, &tagIdMap);

    for (const QVariant& entry : root.value(QStringLiteral("entity")).toList()) {
        appendEntity(new Entity(false), -1);
        entity(-1)->loadFromJson(entry.toMap(), fileIdMap, tagIdMap);
    }
    deleteCorruptTimelines();
    return true;
}
