// KelxData's baked project files: every animation posed frame by frame, in the
// XML (".kelxb") or the JSON (".keljb") form. The writers run on the bake job's
// worker; the frames come from the canvas through the editor's queries, posed
// through the job's turns on the window's thread.
#include "document/kelxdata.h"

#include <QFileInfo>
#include <QXmlStreamWriter>

#include <cmath>
#include <memory>
#include <utility>

#include "charmaps/charactermap.h"
#include "document/bakejob.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/jsonstreamwriter.h"
#include "document/projectwriter.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timelinekey.h"

namespace {

using JsonMap = QMap<QString, QVariant>;

// The ";;" separates the two choices as in Qt's file dialogs. The choice made there is not asked
// for (the last argument of saveFileName is null): the ending of the returned name alone decides
// the form.
const char* const BAKED_FILTER = "baked kelxb/xml file (*.kelxb);;baked keljb/json file (*.keljb)";

// NaN and the infinities become 0, as JSON has no number for them and a reader of the XML form
// could stumble over "nan" or "inf" in an attribute.
double finiteValue(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Six significant digits, as the baked document level writes its reals.
QString realText(double value)
{
    // With 'g' the exponent form appears for large values: 0.12345678 gives "0.123457", 1234567
    // gives "1.23457e+06".
    return QString::number(finiteValue(value), 'g', 6);
}

// The file's name in the table: project-relative, without "./" and "//", a sheet
// frame without its sheet part.
QString tableName(const File* file)
{
    QString name = file->fileName(false);
    name.remove(QStringLiteral("./"));
    name.remove(QStringLiteral("//"));
    return removeBeginningBracketDirectory(name);
}

// The ids of the entity's objects that are not bones, in object order.
QVector<int> bakedObjectIds(const Entity* entity)
{
    // The writers use this one list both for the object records and for the frames, so the two
    // agree on which objects there are and in which order. Bone 0, sprite 3 and box 5 give 3, 5.
    QVector<int> ids;
    for (int o = 0; o < entity->objectCount(); ++o) {
        const Object* object = entity->object(o);
        if (object && !object->isBone())
            ids.append(object->id());
    }
    return ids;
}

// The file of an image reference when it sits in a folder.
File* folderedFile(const AddressWrapper& address)
{
    // Null stands for both cases, no file at all and a file without a folder, so callers need one
    // test only.
    File* file = address->file(false);
    return file && file->parentFolder() ? file : nullptr;
}

// Variables are enough for any type: a box with one variable gets a list even with the setting
// off, while a sprite without variables gets one only with it on. Bones do not come here, since
// bakedObjectIds leaves them out.
bool writesFrameList(Object* object)
{
    return object->variableDefinitions()->count() > 0
        || (KelvaneSettings::saveSpriteFrameData && (object->isSprite() || object->isSkin()));
}

// Empty for every other looping type. The callers then leave "lp" out, so a missing "lp" means
// neither "f" nor "pp".
QString loopText(const Animation* animation)
{
    if (animation->loopingType() == Animation::NotLooping)
        return QStringLiteral("f");
    if (animation->loopingType() == Animation::PingPong)
        return QStringLiteral("pp");
    return QString();
}

}

// Everything that can be refused (name, ending, target file) is settled before the document is
// touched. Then empty timelines go, and the job takes over the opened writer and runs on after
// this returns.
BakeJob* KelxData::saveBakedFile(QString directory, QString fileName)
{
    // No autosave while the name is asked for; the job holds it back while it runs.
    KelvaneSettings::AutoSaveSuppressor suppression;
    if (fileName.isEmpty()) {
        fileName = Prompts::instance()->saveFileName(tr("Save Baked Kelvane Project"), directory,
                                                     QString::fromLatin1(BAKED_FILTER), nullptr);
        if (fileName.isEmpty())
            return nullptr;
    }
    // The form follows the name; any other name is refused before anything is touched.
    const QString suffix = fileName.right(5).toLower();
    // The ending was put in lower case first, so "Walk.KELJB" is taken as JSON as well.
    const bool json = suffix == QLatin1String("keljb");
    // Takes fileName by value because the handler of the job's end keeps a copy of this lambda and
    // calls it long after this function has returned. Both texts go into one arg() call, so a "%2"
    // inside the file name is not mistaken for the place of the reason.
    const auto refuse = [fileName](const QString& reason, const QString& text) {
        reportWriteError(fileName, reason);
        Prompts::instance()->warning(tr("Export Baked Project"), text.arg(fileName, reason));
    };
    if (!json && suffix != QLatin1String("kelxb")) {
        refuse(tr("the name does not end in .kelxb or .keljb"), tr("%1 was not written: %2."));
        return nullptr;
    }
    // Only in the folder chosen: never through a link at the name.
    auto file = std::make_unique<SafeFileWriter>();
    // Opened before the document is changed, so a folder that cannot be written to costs the user
    // nothing but the warning.
    if (!file->openInside(fileName, QFileInfo(fileName).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
        refuse(file->errorString(), tr("%1 could not be written: %2.\nAn existing file of that name was kept."));
        return nullptr;
    }
    // The first change to the document, made only now that the name and the target are accepted.
    // It has to come before the job starts, as the job's writers read the same timelines.
    dropEmptyTimelines(true);
    // The XML form leaves out the files nothing uses.
    if (!json)
        removeUnusedFiles();

    // The job owns the writer from here on and file is empty; do not use it below.
    auto* job = new BakeJob(this, std::move(file), fileName, json);
    job->start();
    // Comes before the connect below on purpose: Qt calls directly connected receivers in the
    // order they were connected, so whatever showJob ties to the job's end runs ahead of the
    // message.
    EditorFeedback::current().showJob(job);
    // After the progress has gone: the outcome is told over the window.
    connect(job, &LongJob::ended, job, [job, fileName, refuse](LongJob::Outcome outcome) {
        // Not a plain delete: the job is the sender of the signal being handled, and failure() is
        // still read from it below. A bake that succeeded gets no message here.
        job->deleteLater();
        if (outcome == LongJob::Cancelled)
            EditorFeedback::current().showStatusMessage(tr("Baking cancelled; %1 was left as it was.").arg(fileName), 0);
        else if (outcome == LongJob::Failed)
            refuse(job->failure(), tr("%1 could not be written: %2.\nAn existing file of that name was kept."));
    });
    // A caller may watch the job but not delete it, and must not keep the pointer past the job's
    // end.
    return job;
}

// Writes sheets, file table and tags first, then each entity with its objects, character maps,
// variables and posed animations. Later records name files by number, so the numbering has to be
// done before them. A false return can leave half a document in the device, which the caller must
// not put in place of the old file.
bool KelxData::writeBakedXml(QIODevice* device, BakeTurns* turns)
{
    QXmlStreamWriter w(device);
    w.setAutoFormatting(KelvaneSettings::prettifyXML);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("baked_kelvane_data"));
    w.writeAttribute(QStringLiteral("kelx_version"), QStringLiteral("1.0"));
    w.writeAttribute(QStringLiteral("generator"), QStringLiteral("Ostrovane Kelvane"));
    w.writeAttribute(QStringLiteral("generator_version"), documentName);
    if (KelvaneSettings::pixelArtMode)
        w.writeAttribute(QStringLiteral("px"), QStringLiteral("1"));

    const QStringList sheets = bakedSheetNames();
    if (!sheets.isEmpty()) {
        w.writeStartElement(QStringLiteral("at"));
        for (const QString& sheet : sheets) {
            w.writeStartElement(QStringLiteral("i"));
            w.writeAttribute(QStringLiteral("nm"), sheet);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    // Must run before the first flattenedSort() below; object records, frame lists and character
    // maps all refer to files by that number.
    setFileFlattenedSorts();
    for (Folder* folder : qAsConst(folders)) {
        // Images before sounds within each folder: a folder with s.wav and a.png followed by one
        // with b.png gives a.png, s.wav, b.png.
        for (bool sounds : {false, true}) {
            // The null test stands in the loop condition, so an empty slot in folders simply
            // yields no entries.
            for (int i = 0; folder && i < folder->fileCount(); ++i) {
                File* file = folder->file(i);
                if (!file || file->isSound() != sounds)
                    continue;
                w.writeStartElement(QStringLiteral("fi"));
                w.writeAttribute(QStringLiteral("nm"), tableName(file));
                if (sounds) {
                    w.writeAttribute(QStringLiteral("typ"), file->typeString());
                } else {
                    const QSize size = file->recordedSize();
                    w.writeAttribute(QStringLiteral("w"), QString::number(size.width()));
                    w.writeAttribute(QStringLiteral("h"), QString::number(size.height()));
                    w.writeAttribute(QStringLiteral("pivX"), realText(file->defaultPivotX()));
                    // The vertical pivot is counted from the opposite edge in the baked file: 0.25
                    // in the document is written as 0.75, and 1 as 0.
                    w.writeAttribute(QStringLiteral("pivY"), realText(1.0 - file->defaultPivotY()));
                }
                w.writeEndElement();
            }
        }
    }
    tags.writeAllTagsToStream(&w);

    // Frames can be posed only with a main instance. Without one no entity is written, yet the
    // document is still closed properly with its file table and tags, and the result is true.
    if (EditorQueries::current().hasMainInstance()) {
        for (Entity* entity : qAsConst(entities)) {
            if (!entity)
                continue;
            w.writeStartElement(QStringLiteral("ent"));
            w.writeAttribute(QStringLiteral("nm"), entity->name());
            // Not const, as the frame writer takes the list by pointer.
            QVector<int> objectIds = bakedObjectIds(entity);
            for (int id : qAsConst(objectIds))
                writeBakedObject(&w, nullptr, entity, entity->objectFromId(id));
            for (const CharacterMap& map : entity->charMaps()) {
                w.writeStartElement(QStringLiteral("cm"));
                w.writeAttribute(QStringLiteral("nm"), map.name);
                for (const MapInstruction& instruction : map.instructions) {
                    // An instruction without an original in a folder is dropped. One without a
                    // replacement is kept with "fi" alone: original 4 and replacement 9 give
                    // fi="4" tfi="9", no replacement gives just fi="4".
                    File* original = folderedFile(instruction.original);
                    if (!original)
                        continue;
                    w.writeStartElement(QStringLiteral("m"));
                    w.writeAttribute(QStringLiteral("fi"), QString::number(original->flattenedSort()));
                    if (File* replacement = folderedFile(instruction.replacement))
                        w.writeAttribute(QStringLiteral("tfi"), QString::number(replacement->flattenedSort()));
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            entity->variableDefinitions()->writeAllVariableDefsToStream(&w);
            for (int a = 0; a < entity->animationCount(); ++a) {
                Animation* animation = entity->animation(a);
                if (!animation)
                    continue;
                // Stopped: back at once, the document left alone.
                if (!turns->showAnimation(animation))
                    return false;
                // Opened only after the animation could be shown, since its frames are posed as
                // they are written.
                w.writeStartElement(QStringLiteral("anim"));
                w.writeAttribute(QStringLiteral("nm"), animation->name());
                w.writeAttribute(QStringLiteral("len"), QString::number(animation->length()));
                // Only the XML form carries the interval; the JSON record has no such key.
                w.writeAttribute(QStringLiteral("ivr"), realText(animation->snappingInterval()));
                const QString loop = loopText(animation);
                if (!loop.isEmpty())
                    w.writeAttribute(QStringLiteral("lp"), loop);
                // A loop target of 0 is left out, so a reader has to take a missing "lpto" as 0.
                if (animation->loopTo() > 0)
                    w.writeAttribute(QStringLiteral("lpto"), QString::number(animation->loopTo()));
                // Pairs with dropDynamicSaves below. The frames and the value lines are written
                // between the two, while the prepared data is there.
                prepareDynamicSaves(animation);
                // Inside baked_kelvane_data, ent and anim.
                if (!EditorQueries::current().writeBakedFrames(&w, &objectIds, turns, 3))
                    return false;
                animation->valueLines()->writeToStream(&w, entity->variableDefinitions());
                ProjectWriter::dropDynamicSaves(animation);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
    }
    // Also closes baked_kelvane_data, which has no writeEndElement of its own.
    w.writeEndDocument();
    // The stream writer remembers a failed write to the device, so one test at the end covers all
    // the writes above.
    return !w.hasError();
}

// Holds the same content as the XML form, but builds the small parts as maps in memory and streams
// the entities and animations. The nesting of beginMap, beginList and their ends must match
// exactly, as the writer puts the text down as it goes.
bool KelxData::saveBakedFileAsJson(QIODevice* file, BakeTurns* turns)
{
    JsonMap root;
    root.insert(QStringLiteral("kelj_version"), QStringLiteral("1.0"));
    root.insert(QStringLiteral("generator"), QStringLiteral("Ostrovane Kelvane"));
    root.insert(QStringLiteral("generator_version"), documentName);
    if (KelvaneSettings::pixelArtMode)
        root.insert(QStringLiteral("px"), 1);

    const QStringList sheets = bakedSheetNames();
    if (!sheets.isEmpty()) {
        QVariantList list;
        for (const QString& sheet : sheets)
            list.append(JsonMap{{QStringLiteral("nm"), sheet}});
        root.insert(QStringLiteral("at"), list);
    }

    setFileFlattenedSorts();
    QVariantList table;
    // Here the kind is the outer loop: all images of all folders come first, then all sounds.
    // Folders with a.png and s.wav, then b.png, give a.png, b.png, s.wav.
    for (bool sounds : {false, true}) {
        for (Folder* folder : qAsConst(folders)) {
            for (int i = 0; folder && i < folder->fileCount(); ++i) {
                File* file = folder->file(i);
                if (!file || file->isSound() != sounds)
                    continue;
                JsonMap entry;
                // Sounds use the XML form's short keys, while images spell theirs out, such as
                // "name" and "pivot_x"; renaming either would break readers of the format.
                if (sounds) {
                    entry.insert(QStringLiteral("nm"), tableName(file));
                    entry.insert(QStringLiteral("typ"), file->typeString());
                } else {
                    const QSize size = file->recordedSize();
                    entry.insert(QStringLiteral("name"), tableName(file));
                    entry.insert(QStringLiteral("width"), size.width());
                    entry.insert(QStringLiteral("height"), size.height());
                    // JSON reals are not cut to six digits as in XML; only values that are not
                    // finite are replaced.
                    entry.insert(QStringLiteral("pivot_x"), finiteValue(file->defaultPivotX()));
                    entry.insert(QStringLiteral("pivot_y"), finiteValue(1.0 - file->defaultPivotY()));
                }
                table.append(entry);
            }
        }
    }
    root.insert(QStringLiteral("fi"), table);
    tags.writeAllTagsToJson(&root);

    // The text goes down as it is made, the entities' records in their place among
    // the others; each record is made before its animations are posed.
    JsonStreamWriter out(file, KelvaneSettings::prettifyJson);
    // A QMap runs in key order, so "at" stands before "ent" and "fi" after it. The same root goes
    // to endMap at the end and must not change in between.
    out.beginMap(root, QStringLiteral("ent"));
    out.beginStreamed();
    out.beginList();
    // The list is opened and closed outside this test, so without a main instance "ent" is an
    // empty list and not a missing key.
    if (EditorQueries::current().hasMainInstance()) {
        for (Entity* entity : qAsConst(entities)) {
            if (!entity)
                continue;
            JsonMap record;
            record.insert(QStringLiteral("nm"), entity->name());
            QVector<int> objectIds = bakedObjectIds(entity);
            QVariantList objects;
            for (int id : qAsConst(objectIds)) {
                JsonMap object;
                writeBakedObject(nullptr, &object, entity, entity->objectFromId(id));
                objects.append(object);
            }
            // Unlike an XML entity, the record has its "obj" and "cm" lists even when they are
            // empty.
            record.insert(QStringLiteral("obj"), objects);
            QVariantList maps;
            for (const CharacterMap& map : entity->charMaps()) {
                JsonMap mapRecord;
                mapRecord.insert(QStringLiteral("nm"), map.name);
                QVariantList instructions;
                for (const MapInstruction& instruction : map.instructions) {
                    File* original = folderedFile(instruction.original);
                    if (!original)
                        continue;
                    JsonMap entry;
                    entry.insert(QStringLiteral("fi"), original->flattenedSort());
                    if (File* replacement = folderedFile(instruction.replacement))
                        entry.insert(QStringLiteral("tfi"), replacement->flattenedSort());
                    instructions.append(entry);
                }
                mapRecord.insert(QStringLiteral("m"), instructions);
                maps.append(mapRecord);
            }
            record.insert(QStringLiteral("cm"), maps);
            entity->variableDefinitions()->writeAllVariableDefsToJson(&record);
            // Called after the null test, so a skipped entity leaves no entry behind in the list.
            out.nextEntry();
            out.beginMap(record, QStringLiteral("anim"));
            out.beginStreamed();
            out.beginList();
            for (int a = 0; a < entity->animationCount(); ++a) {
                Animation* animation = entity->animation(a);
                if (!animation)
                    continue;
                JsonMap animationRecord;
                animationRecord.insert(QStringLiteral("nm"), animation->name());
                animationRecord.insert(QStringLiteral("len"), animation->length());
                const QString loop = loopText(animation);
                if (!loop.isEmpty())
                    animationRecord.insert(QStringLiteral("lp"), loop);
                if (animation->loopTo() > 0)
                    animationRecord.insert(QStringLiteral("lpto"), animation->loopTo());
                // Stopped: back at once, the document left alone.
                if (!turns->showAnimation(animation))
                    return false;
                prepareDynamicSaves(animation);
                out.nextEntry();
                // No beginStreamed or beginList follows, unlike for "ent" and "anim": the value of
                // "frm" is left to the frame writer.
                out.beginMap(animationRecord, QStringLiteral("frm"));
                // The frame writer's own result is not enough; failed() is asked as well, so that
                // a device error ends the bake now and the remaining animations are not posed for
                // nothing.
                if (!EditorQueries::current().writeBakedJsonFrames(&out, &objectIds, turns) || out.failed())
                    return false;
                // Added to the record only after the frames have gone out, so endMap gets a fuller
                // map than beginMap did.
                animation->valueLines()->writeToJson(&animationRecord, entity->variableDefinitions());
                ProjectWriter::dropDynamicSaves(animation);
                out.endMap(animationRecord);
                // Tried once per finished animation, which keeps the waiting text from growing
                // with the whole project.
                if (!out.flushIfFull())
                    return false;
            }
            out.endList();
            out.endMap(record);
        }
    }
    out.endList();
    out.endMap(root);
    // Hands over what is still waiting, so only this result tells whether the device took the end
    // of the text.
    return out.flush();
}

QStringList KelxData::bakedSheetNames() const
{
    QStringList sheets;
    for (Folder* folder : folders) {
        if (!folder || !folder->spriteSheet())
            continue;
        const QString sheet = folder->spriteSheetName();
        // Several folders can belong to one sheet: folders of "a", "b", "a" give "a", "b".
        if (!sheets.contains(sheet))
            sheets.append(sheet);
    }
    return sheets;
}

// One body for both forms, so that they cannot drift apart. The helpers choose by xml alone, so
// json must be set whenever xml is null.
void KelxData::writeBakedObject(QXmlStreamWriter* xml, QMap<QString, QVariant>* json, Entity* entity,
                                Object* object)
{
    // Leaves before any element is opened, so the XML stays balanced. In the JSON form the caller
    // still appends its map, which is then empty.
    if (!object)
        return;
    // Attributes in XML, keys in JSON; reals as the form writes them.
    auto text = [&](const QString& key, const QString& value) {
        if (xml)
            xml->writeAttribute(key, value);
        else
            json->insert(key, value);
    };
    // A number stays a number in JSON and becomes text in XML.
    auto integer = [&](const QString& key, int value) {
        if (xml)
            xml->writeAttribute(key, QString::number(value));
        else
            json->insert(key, value);
    };
    auto real = [&](const QString& key, double value) {
        if (xml)
            xml->writeAttribute(key, realText(value));
        else
            json->insert(key, finiteValue(value));
    };

    if (xml)
        xml->writeStartElement(QStringLiteral("obj"));
    // Objects of different entities may share a name, so the entity's name is put in front: "arm"
    // of "hero" gets nm "hero_arm" and rnm "arm".
    if (KelvaneSettings::saveObjInfoNamesUniqueToFile && object->parentEntity()) {
        text(QStringLiteral("nm"), object->parentEntity()->name() + QLatin1Char('_') + object->name());
        text(QStringLiteral("rnm"), object->name());
    } else {
        text(QStringLiteral("nm"), object->name());
    }
    // XML leaves the type out for sprites, so there a missing "typ" means a sprite; JSON names the
    // type of every object. The two forms also ask for the type's text with a different flag.
    if (!xml)
        text(QStringLiteral("typ"), object->objectTypeString(false));
    else if (!object->isSprite())
        text(QStringLiteral("typ"), object->objectTypeString(true));

    const TimelineKey& state = object->defaultState();
    const DisplayInfo& info = state.displayInfo();
    // Boxes and skins take their size and pivot from the default state; a sprite's size and pivot
    // stand in the file table.
    if (object->isBox() || object->isSkin()) {
        real(QStringLiteral("w"), info.width());
        real(QStringLiteral("h"), info.height());
        real(QStringLiteral("pivX"), info.pivotX(false));
        real(QStringLiteral("pivY"), info.pivotY(false));
    }
    if (object->isSkin()) {
        // A skin without an image gets no "fi" but keeps its transform.
        if (const File* file = state.fileInfo().file(false))
            integer(QStringLiteral("fi"), file->flattenedSort());
        real(QStringLiteral("x"), info.x());
        real(QStringLiteral("y"), info.y());
        real(QStringLiteral("ang"), info.angle());
        real(QStringLiteral("sclX"), info.scaleX());
        real(QStringLiteral("sclY"), info.scaleY());
        // QXmlStreamWriter takes attributes only until the element's first child, so new attribute
        // calls belong above this point, ahead of the variables and the frame list.
        if (xml)
            state.skinInfo().writeInfo(xml, 1);
        else
            json->insert(QStringLiteral("skin"), state.skinInfo().toJson());
    }
    if (xml)
        object->variableDefinitions()->writeAllVariableDefsToStream(xml);
    else
        object->variableDefinitions()->writeAllVariableDefsToJson(json);
    if (writesFrameList(object)) {
        // Filled only for JSON; in XML each entry goes straight out as a child of "frm".
        QVariantList list;
        if (xml)
            xml->writeStartElement(QStringLiteral("frm"));
        // Entries are used without a null test, so objectFrameFiles has to return existing files
        // only. An object that shows no image still gets its "frm", just empty.
        for (File* file : objectFrameFiles(entity, object)) {
            if (xml) {
                xml->writeStartElement(QStringLiteral("i"));
                xml->writeAttribute(QStringLiteral("fi"), QString::number(file->flattenedSort()));
                xml->writeEndElement();
            } else {
                list.append(JsonMap{{QStringLiteral("fi"), file->flattenedSort()}});
            }
        }
        if (xml)
            xml->writeEndElement();
        else
            json->insert(QStringLiteral("frm"), list);
    }
    if (xml)
        xml->writeEndElement();
}
