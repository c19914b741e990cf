#ifndef SIDEFILECHECKS_H
#define SIDEFILECHECKS_H

// The readers of a project's side files (stack files, atlas descriptions,
// palette images) run on one file in a small project folder, and what they
// must leave behind; each check is empty when the reader did right. The fuzz
// targets and the regression test of their finds share them. The project's
// document is reached through hooks, without the window.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVector>

#include "charmaps/charactermap.h"
#include "charmaps/palettechangecollection.h"
#include "charmaps/palettechangeentry.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "packing/jsonspritesheet.h"
#include "packing/spritesheetcollection.h"
#include "tests/support/indexedimage.h"

namespace SideFileChecks {

// Answers the document in use as the program's main document.
class DocumentHooks : public EditorQueries
{
public:
    KelxData* document() override { return current; }
    KelxData* current = nullptr;
};

// Installs the hooks once; the caller sets and clears current.
inline DocumentHooks& hooks()
{
    static DocumentHooks* installed = nullptr;
    if (!installed) {
        installed = new DocumentHooks;
        EditorQueries::install(installed);
    }
    return *installed;
}

// A document on the project folder (a path with a trailing slash), in use
// as the main document while it lives.
struct ProjectDocument
{
    explicit ProjectDocument(const QString& project) : document(&undo, QStringLiteral("r10"))
    {
        document.setFilePath(project);
        hooks().current = &document;
    }
    ~ProjectDocument() { hooks().current = nullptr; }

    QUndoStack undo;
    KelxData document;
};

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stack files

// Where a stack file goes in a project made by writeStackProject().
inline QString stackPath(const QString& project) { return project + QStringLiteral("stack.kelm"); }

// x.png (indexed), the palettes _palettes/p.png and _palettes/sub/q.png.
inline void writeStackProject(const QString& project)
{
    const QVector<QRgb> table{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)};
    QDir().mkpath(project + QStringLiteral("_palettes/sub"));
    indexedImage(table, 4, 4).save(project + QStringLiteral("x.png"), "PNG");
    indexedImage({qRgb(1, 1, 1), qRgb(9, 9, 9)}, 2, 2).save(project + QStringLiteral("_palettes/p.png"), "PNG");
    indexedImage(table, 2, 2).save(project + QStringLiteral("_palettes/sub/q.png"), "PNG");
}

inline QStringList activeNames(Entity* entity)
{
    QStringList names;
    for (int i = 0; entity->activeMap(i); ++i)
        names << entity->activeMap(i)->name;
    return names;
}

// An entity with maps a, b and c (b active) checks and puts in force the
// stack file: its map list is taken whole or not at all.
inline QString stackFileProblem(const QString& project)
{
    const QString stack = stackPath(project);
    ProjectDocument open(project);
    KelxData& document = open.document;
    Folder* folder = new Folder(QStringLiteral("."));
    document.appendFolder(folder);
    folder->appendFile(new File(QStringLiteral("x.png")));
    Entity* entity = new Entity(true);
    document.appendEntity(entity, -1);
    for (const char* name : {"a", "b", "c"}) {
        CharacterMap map;
        map.name = QString::fromLatin1(name);
        map.addMap(folder->file(0)->address(), Address());
        entity->appendCharMap(map, -1);
    }
    entity->makeCharMapActive(QStringLiteral("b"), true);

    // What the file lists, parsed as the reader parses it.
    const QVariantMap root = Json::fromFile(stack);
    const bool parsed = Json::lastError().isEmpty();
    QStringList listed;
    int palettes = 0;
    if (parsed) {
        const QVariantMap kelm = root.value(QStringLiteral("kelm")).toMap();
        for (const QVariant& name : kelm.value(QStringLiteral("cm")).toList())
            listed << name.toString();
        palettes = kelm.value(QStringLiteral("ps")).toList().size();
    }
    bool known = parsed;
    for (const QString& name : qAsConst(listed))
        known = known && entity->charMapFromName(name);

    if (entity->checkKelm(stack) != known)
        return QStringLiteral("the check says %1").arg(!known);
    const QStringList before = activeNames(entity);
    if (entity->loadAndApplyKelm(stack) != known)
        return QStringLiteral("the load says %1").arg(!known);
    QStringList expected = before;
    if (known) {
        expected.clear();
        for (const QString& name : qAsConst(listed)) {
            if (!expected.contains(name))
                expected << name;
        }
    }
    if (activeNames(entity) != expected)
        return QStringLiteral("active maps %1, not %2")
            .arg(activeNames(entity).join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
    if (document.paletteChanges.count() > (known ? palettes : 0))
        return QStringLiteral("%1 palettes loaded").arg(document.paletteChanges.count());
    if (KelvaneSettings::suppressAutoSave())
        return QStringLiteral("autosave left suppressed");
    return QString();
}

// Atlases

inline QString atlasPath(const QString& project) { return project + QStringLiteral("sheets/s.json"); }

// Sheet images beside the description: a.png (16 x 16), i.png (indexed
// 5 x 3), one.png (1 x 1), bad.png (a signature alone) and claims.png (a
// header, then a text chunk that claims a gigabyte).
inline void writeAtlasProject(const QString& project)
{
    QDir().mkpath(project + QStringLiteral("sheets"));
    QImage sheet(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            sheet.setPixel(x, y, qRgba(16 * x, 16 * y, 128, 255));
    }
    sheet.save(project + QStringLiteral("sheets/a.png"), "PNG");
    indexedImage({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)}, 5, 3)
        .save(project + QStringLiteral("sheets/i.png"), "PNG");
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::red);
    one.save(project + QStringLiteral("sheets/one.png"), "PNG");
    writeBytes(project + QStringLiteral("sheets/bad.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    writeBytes(project + QStringLiteral("sheets/claims.png"),
               QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06\x00\x00"
                          "\x00\xa9\xf1\x9e\x7e\x40\x00\x00\x00tEXtab",
                          43));
}

// The entry of each frame the description lists, parsed as the reader parses it.
inline QVariantMap frameEntries(const QString& description)
{
    const QVariantMap root = Json::fromFile(description);
    QVariantMap entries = root.value(QStringLiteral("frames")).toMap();
    if (entries.isEmpty()) {
        for (const QVariant& value : root.value(QStringLiteral("frames")).toList()) {
            const QVariantMap entry = value.toMap();
            entries.insert(entry.value(QStringLiteral("filename")).toString(), entry);
        }
    }
    return entries;
}

// Every frame drawn: a picture has its frame's source size within the image limits.
inline QString framesProblem(const JsonSpriteSheet& sheet, const QVariantMap& entries)
{
    if (sheet.frameNames().size() > entries.size())
        return QStringLiteral("%1 frames of %2 listed").arg(sheet.frameNames().size()).arg(entries.size());
    const QString unknown = QStringLiteral("\x01no such frame");
    if (!sheet.hasFrame(unknown) && !sheet.pixmapFromFileName(unknown).isNull())
        return QStringLiteral("a picture for a frame it does not have");
    for (const QString& name : sheet.frameNames()) {
        const QPixmap picture = sheet.pixmapFromFileName(name);
        if (picture.isNull())
            continue;
        if (sheet.sheetImage().isNull())
            return QStringLiteral("frame %1 drawn without a sheet").arg(name);
        if (!ImageLimits::sizeAllowed(picture.size()))
            return QStringLiteral("frame %1 beyond the image limits").arg(name);
        const JsonFrame frame = sheet.frameFromJson(entries.value(name).toMap());
        if (picture.size() != QSize(frame.sourceWidth, frame.sourceHeight))
            return QStringLiteral("frame %1 not of its source size").arg(name);
        if (sheet.pixmapFromFileName(name).cacheKey() != picture.cacheKey())
            return QStringLiteral("frame %1 drawn twice").arg(name);
    }
    return QString();
}

// The description read alone, copied and cleared, and as the project reads it.
inline QString atlasProblem(const QString& project)
{
    const QString description = atlasPath(project);
    const QVariantMap entries = frameEntries(description);
    {
        JsonSpriteSheet sheet(description);
        QString problem = framesProblem(sheet, entries);
        if (!problem.isEmpty())
            return problem;
        const JsonSpriteSheet copy = sheet;
        sheet.clear();
        if (!sheet.isEmpty() || !sheet.frameNames().isEmpty())
            return QStringLiteral("a cleared sheet keeps frames");
        problem = framesProblem(copy, entries);
        if (!problem.isEmpty())
            return QStringLiteral("copy: ") + problem;
    }
    ProjectDocument open(project);
    if (JsonSpriteSheet* held = open.document.spriteSheetCollection()->spriteSheet(QStringLiteral("sheets/s.json"), true)) {
        if (held->isEmpty())
            return QStringLiteral("an empty sheet held");
        const QString problem = framesProblem(*held, entries);
        if (!problem.isEmpty())
            return QStringLiteral("held: ") + problem;
    }
    return QString();
}

// Palette images

inline QString palettePath(const QString& project) { return project + QStringLiteral("_palettes/in.png"); }

// _palettes/fixed.png: black, red, magenta (kept) and blue.
inline void writePaletteProject(const QString& project)
{
    QDir().mkpath(project + QStringLiteral("_palettes"));
    indexedImage({qRgb(0, 0, 0), qRgb(255, 0, 0), 0xffff00ffu, qRgb(0, 0, 255)}, 2, 2)
        .save(project + QStringLiteral("_palettes/fixed.png"), "PNG");
}

inline QString recolouredProblem(const QImage& image)
{
    if (image.isNull())
        return QString();
    if (!ImageLimits::sizeAllowed(image.size()))
        return QStringLiteral("beyond the image limits");
    if (image.colorCount() > 256)
        return QStringLiteral("a colour table of %1 entries").arg(image.colorCount());
    // Drawing it reads every pixel's colour.
    (void)image.convertToFormat(QImage::Format_ARGB32);
    return QString();
}

// The file read as a palette and applied to indexed images, and recoloured
// itself as a project image by fixed.png and itself.
inline QString paletteProblem(const QString& project)
{
    const QString input = palettePath(project);
    const PaletteChangeEntry palette(input);
    if (palette.isValid() && !File::checkFileIndexed(input))
        return QStringLiteral("a palette that is no palette-indexed PNG");
    int previous = 0;
    for (const QPair<int, unsigned int>& change : palette.changes()) {
        if (change.first <= previous || change.first > 255)
            return QStringLiteral("a change of index %1").arg(change.first);
        previous = change.first;
    }
    QImage target = indexedImage({qRgb(10, 10, 10), qRgb(20, 20, 20), qRgb(30, 30, 30), qRgb(40, 40, 40)}, 4, 4);
    palette.applyColorChanges(&target);
    QString problem = recolouredProblem(target);
    if (!problem.isEmpty())
        return QStringLiteral("target: ") + problem;
    QImage mono(3, 3, QImage::Format_Mono);
    mono.fill(1);
    palette.applyColorChanges(&mono);
    problem = recolouredProblem(mono);
    if (!problem.isEmpty())
        return QStringLiteral("mono: ") + problem;

    ProjectDocument open(project);
    PaletteChangeCollection collection;
    const QStringList names{QStringLiteral("fixed.png"), QStringLiteral("in.png")};
    problem = recolouredProblem(collection.applyPaletteChangesToImage(input, &names));
    if (!problem.isEmpty())
        return QStringLiteral("recoloured: ") + problem;
    const QPixmap picture = collection.applyPaletteChanges(input, &names);
    if (!picture.isNull() && !ImageLimits::sizeAllowed(picture.size()))
        return QStringLiteral("recoloured picture beyond the image limits");
    if (collection.count() > 2 || collection.contains(names.at(1)) != palette.isValid())
        return QStringLiteral("%1 palettes held").arg(collection.count());
    return QString();
}

}

#endif
