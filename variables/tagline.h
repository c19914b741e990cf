#ifndef TAGLINE_H
#define TAGLINE_H

#include "variables/tagkey.h"
#include "variables/keyedline.h"

// The tag sets of one holder keyed over time; a set holds until the next key.
class TagLine : public KeyedLine<TagKey, ValLine>
{
public:
    TagLine() = default;

    // Empty without keys, and before the first key unless looping.
    TagState valFromTime(int time, bool looping) const;

    // "tagline" with its keys; the two numbers are not used.
    void writeToStream(QXmlStreamWriter* writer, int number, int defIndex) const override;
    QMap<QString, QVariant> asJsonChunk(int number, int defIndex) const override;

    VarType varType() const override { return VAR_TAG; }
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& unused,
                                  int length) const override;
};

#endif
