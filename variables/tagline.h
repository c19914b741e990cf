#ifndef TAGLINE_H
#define TAGLINE_H

#include "variables/tagkey.h"
#include "variables/valline.h"

// The tag sets of one holder keyed over time; a set holds until the next key.
class TagLine : public ValLine
{
public:
    TagLine() = default;

    // Empty without keys, and before the first key unless looping.
    TagState valFromTime(int time, bool looping) const;

    const QVector<TagKey>& keys() const { return lineKeys; }

    // "tagline" with its keys; the two numbers are not used.
    void writeToStream(QXmlStreamWriter* writer, int number, int defIndex) const override;
    QMap<QString, QVariant> asJsonChunk(int number, int defIndex) const override;

    VarType varType() const override { return VAR_TAG; }
    int keyCount() const override { return lineKeys.size(); }
    const ValKey* valKey(int index) const override { return keyAt(lineKeys, index); }
    ValKey* valKey(int index) override { return keyAt(lineKeys, index); }
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& unused,
                                  int length) const override;
    void deleteKey(int index, ValueLineHolder* holder) override { removeKeyAt(lineKeys, index, holder); }
    void insertKey(const ValKey* key, int index, ValueLineHolder* holder) override
    {
        insertKeyCopy(lineKeys, key, index, holder);
    }

private:
    QVector<TagKey> lineKeys;
};

#endif
