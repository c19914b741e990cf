#ifndef STRINGLINE_H
#define STRINGLINE_H

#include "variables/stringkey.h"
#include "variables/valline.h"

// The keys of one string variable in one holder; values step from key to key.
class StringLine : public ValLine
{
public:
    explicit StringLine(int id = LineId::NO_ID) : ValLine(id) {}

    const QVector<StringKey>& keys() const { return lineKeys; }

    VarType varType() const override { return VAR_STRING; }
    int keyCount() const override { return lineKeys.size(); }
    const ValKey* valKey(int index) const override { return keyAt(lineKeys, index); }
    ValKey* valKey(int index) override { return keyAt(lineKeys, index); }
    // The key in force, with a new uid; the default value is not used.
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                  int length) const override;
    void deleteKey(int index, ValueLineHolder* holder) override { removeKeyAt(lineKeys, index, holder); }
    void insertKey(const ValKey* key, int index, ValueLineHolder* holder) override
    {
        insertKeyCopy(lineKeys, key, index, holder);
    }

private:
    QVector<StringKey> lineKeys;
};

#endif
