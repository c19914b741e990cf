#ifndef LINEID_H
#define LINEID_H

#include "variables/vartype.h"

// Names one value line of a holder: its type and id.
class LineId
{
public:
    static constexpr int NO_ID = -32000;

    LineId() = default;
    LineId(VarType type, int id) : type(type), id(id) {}
    virtual ~LineId() = default;
    LineId(const LineId&) = default;
    LineId& operator=(const LineId&) = default;

    bool operator==(const LineId& other) const { return type == other.type && id == other.id; }
    bool operator!=(const LineId& other) const { return !(*this == other); }

    VarType type = VAR_INVALID;
    int id = NO_ID;
};

#endif
