#ifndef STRINGLINE_H
#define STRINGLINE_H

#include "variables/stringkey.h"
#include "variables/keyedline.h"

// The keys of one string variable in one holder; values step from key to key.
class StringLine : public KeyedLine<StringKey, ValLine>
{
public:
    explicit StringLine(int id = LineId::NO_ID) : KeyedLine(id) {}

    VarType varType() const override { return VAR_STRING; }
    // The key in force, with a new uid; the default value is not used.
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                  int length) const override;
};

#endif
