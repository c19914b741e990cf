#ifndef VALINFOCOLLECTION_H
#define VALINFOCOLLECTION_H

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "variables/valinfo.h"

class Entity;
class Object;
class QXmlStreamReader;
class QXmlStreamWriter;

// The variable definitions of one entity or one object, in order. Names are
// unique within a collection. The edits that take an owner change the
// collection in place and then record one undo step that also refits the
// owner's value lines in every animation.
class ValInfoCollection
{
public:
    // Bounds of the readers: more definitions are dropped, larger ids take a fresh uid.
    static constexpr int MAX_READ_DEFINITIONS = 1024;
    static constexpr int MAX_READ_ID = 100000;

    int count() const { return infos.size(); }
    const ValInfo& at(int index) const { return infos.at(index); }

    int infoCount() const { return infos.size(); }
    bool isEmpty() const { return infos.isEmpty(); }
    QString nameFromId(int uid) const;
    ValInfo infoFromName(const QString& name) const;
    ValInfo infoFromId(int uid) const;
    int idFromName(const QString& name) const;
    int indexFromId(int uid) const;
    // -1 names the last definition.
    ValInfo infoFromIndex(int index) const;
    QVector<ValInfo> floatDefs() const { return defsOfType(VAR_FLOAT); }
    QVector<ValInfo> intDefs() const { return defsOfType(VAR_INT); }
    QVector<ValInfo> stringDefs() const { return defsOfType(VAR_STRING); }

    // For the project readers: no undo, no refit.
    void addValInfoWithoutUndo(const QString& name, const QVariant& defaultVal, VarType type, int uid);

    void addValInfo(const QString& name, const QVariant& defaultVal, VarType type, Entity* owner);
    void addValInfo(const QString& name, const QVariant& defaultVal, VarType type, Object* owner);
    // Takes a new uid and the default converted to the type; the info's uid is not used.
    void addValInfo(const ValInfo& info, Entity* owner);
    void addValInfo(const ValInfo& info, Object* owner);
    void removeValInfo(int uid, Entity* owner);
    void removeValInfo(int uid, Object* owner);
    // The caller refuses a name in use.
    void renameVal(int uid, const QString& name, Entity* owner);
    void renameVal(int uid, const QString& name, Object* owner);
    void editDefaultVal(int uid, const QVariant& value, Entity* owner);
    void editDefaultVal(int uid, const QVariant& value, Object* owner);

    // "var_defs": the "id" written is the position, which the readers take as the uid.
    void writeAllVariableDefsToStream(QXmlStreamWriter* writer) const;
    void writeAllVariableDefsToJson(QMap<QString, QVariant>* map) const;
    // Starts on the "var_defs" start element; leaves the reader on the token after its end.
    void loadFromStream(QXmlStreamReader* reader);
    void loadFromJson(const QList<QVariant>& list);

    bool operator==(const ValInfoCollection& other) const;
    bool operator!=(const ValInfoCollection& other) const { return !(*this == other); }

private:
    void readDefinition(const QString& name, const QVariant& defaultVal, VarType type, const QVariant& id);
    QVector<ValInfo> defsOfType(VarType type) const;
    bool appendIfNameFree(const QString& name, const QVariant& defaultVal, VarType type, int uid);
    bool eraseId(int uid);
    bool renameId(int uid, const QString& name);
    bool setDefaultOfId(int uid, const QVariant& value);
    template <typename Owner>
    void record(const ValInfoCollection& before, Owner* owner);

    QVector<ValInfo> infos;
};

#endif
