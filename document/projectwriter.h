#ifndef PROJECTWRITER_H
#define PROJECTWRITER_H

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class Animation;
class CharacterMap;
class Entity;
class File;
class FolderFileReplacemer;
class KelxData;
class MainlineKey;
class Object;
class ObjectRef;
class PNGPacker;
class ProjectOutput;
class QIODevice;
class Timeline;
class TimelineKey;

// Writes a document in either project form: the XML file, or the tree of maps
// and lists that the JSON encoder writes. Both forms go through one walk; the
// output decides how an element and its fields are put down.
class ProjectWriter
{
public:
    enum Outcome { Written, Restart, Abandon };

    // While one lives, only the first write of its document removes the
    // unused files: a save that writes the project in both forms prunes once.
    class PruneOnce
    {
    public:
        explicit PruneOnce(KelxData* document);
        ~PruneOnce();
        PruneOnce(const PruneOnce&) = delete;
        PruneOnce& operator=(const PruneOnce&) = delete;

    private:
        KelxData* document;
        bool owner;
    };

    // sizes, when given, holds the size of every image as a copy writes it, one
    // list per folder; such a copy writes sheet frames as plain images, so its
    // project names them by sheetNameAsPlainPath and lists no sheets.
    ProjectWriter(KelxData* document, FolderFileReplacemer* replacer, PNGPacker* packer,
                  QVector<QVector<QSize>>* sizes);

    // In autosave mode the event loop runs at fixed points, and the write
    // stops when the document changed meanwhile.
    Outcome writeXml(QIODevice* device, bool autoSave);
    QMap<QString, QVariant> buildJson();
    // Writes the JSON form's text, the bytes Json::encodeUtf8 gives for
    // buildJson()'s tree; false when the device takes less or the write stopped.
    bool writeJson(QIODevice* device);

    // For a save run as a job on a stepped worker, whose window takes no edit
    // while it runs: at its checkpoints the write gives the window's loop a
    // turn every few milliseconds, and stops (Abandon) once the job is
    // cancelled. progress, when given, is told on the writer's thread how many
    // animations of how many are written. An autosave's write ignores it.
    void yieldAtCheckpoints(std::function<void(int done, int total)> progress = {});
    // The unused files were removed before the write: it removes none.
    void keepUnusedFiles() { pruning = false; }
    // How long a yielding write runs between two turns of the window's loop, in milliseconds.
    static constexpr int STEP_MILLISECONDS = 4;

    // A folder or sheet name as written: cleaned, relative and inside the
    // project folder, whatever the file it was read from said.
    static QString insideName(QString name);

    // Drops the snapshot keys and numbers a write gave the animation's keys.
    static void dropDynamicSaves(Animation* animation);

    // The first text of the document that the XML form cannot hold (a control
    // character, a lone surrogate, U+FFFE or U+FFFF), quoted with those
    // characters as \uXXXX and followed by where it stands; empty when the
    // XML form can hold the whole document. Changes nothing.
    QString firstTextXmlCannotHold();

private:
    Outcome write();
    bool checkpoint();
    void progress(int done);
    void writeFolders();
    void writeReference(const QString& folderField, const QString& fileField, File* file);
    bool writeEntity(Entity* entity, int index);
    void writeObjectInfo(Entity* entity, Object* object);
    void writeCharacterMap(const CharacterMap& map, int index);
    bool writeAnimation(Entity* entity, Animation* animation, int index, const QVector<int>& infoIds);
    void writeMainlineKey(MainlineKey* key, int index);
    void writeObjectRef(MainlineKey* key, ObjectRef* ref, int position, bool firstKey);
    void writeAbsolutePose(ObjectRef* ref, TimelineKey* timelineKey);
    void writeTimeline(Timeline* timeline, const QString& element, const QVector<int>& infoIds);
    void writeKeyStart(int id, int time);
    void writeSpin(double angle, double nextAngle);

    QPointer<KelxData> doc;
    FolderFileReplacemer* replacer;
    PNGPacker* packer;
    QVector<QVector<QSize>>* sizes;
    ProjectOutput* out = nullptr;
    bool autoSave = false;
    bool pruning = true;
    bool yielding = false;
    std::function<void(int, int)> reportProgress;
    QElapsedTimer sinceTurn;
    int generation = 0;
    int undoCount = 0;
    int undoIndex = 0;
    int suppressionStarts = 0;
    Outcome outcome = Written;
    int totalAnimations = 0;
};

#endif
