#ifndef COPY_H
#define COPY_H

#include <QPair>
#include <QVector>

#include "document/kelxdata.h"

// The clipboard: a document of its own holding one entity with the
// animations "rel" (the copied keys, moved to start at 0), "abs" (unused)
// and "paste" (the copy prepared for one paste), and copies of the object
// definitions the copied keys belong to. Copying is not undoable.
class Copy : public KelxData
{
    Q_OBJECT
public:
    explicit Copy(KelxData* document);

    KelxData* ownerDocument() const { return owner; }
    int copyType() const { return clipboardCopyType; }
    void setCopyType(int type) { clipboardCopyType = type; }
    const QVector<QPair<AddressWrapper, ValueLineHolder>>& copiedValueLines() const { return valueLines; }

    Animation* copiedRelAnimation() const;
    Animation* copiedAbsAnimation() const;
    Animation* pasteReadySlot() const;

    void clearCopies();
    void setCopiedValueLines(const QVector<QPair<AddressWrapper, ValueLineHolder>>& lines) { valueLines = lines; }
    void normalizeKeysToZero();
    // Gives "paste" the copied keys with fresh mainline key ids, the clipboard's object ids
    // renumbered to the target entity's ids for the same names.
    Animation* pasteReadyClone(Entity* target);
    void replaceObjectIdInEntity(Entity* entity, int oldId, int newId);

private:
    Entity* holder() const;

    KelxData* owner;
    QVector<QPair<AddressWrapper, ValueLineHolder>> valueLines;
};

#endif
