#ifndef LINEID_H
#define LINEID_H

#include "variables/vartype.h"

class ValInfo;
class ValLine;

// Names one line of a holder: its type and id. The id of a variable line is
// its definition's uid; the tag and cluster lines have the id NO_ID.
class LineId
{
public:
    static constexpr int NO_ID = -32000;

    LineId() = default;
    LineId(VarType type, int id) : type(type), id(id) {}
    explicit LineId(const ValInfo& definition);
    explicit LineId(const ValLine& line);
    virtual ~LineId() = default;
    LineId(const LineId&) = default;
    LineId& operator=(const LineId&) = default;

    bool operator==(const LineId& other) const { return type == other.type && id == other.id; }
    bool operator!=(const LineId& other) const { return !(*this == other); }

    VarType type = VAR_INVALID;
    int id = NO_ID;
};

#endif
