#ifndef LINETIMEID_H
#define LINETIMEID_H

#include "variables/lineid.h"

// One key position on a value line: the line plus a time in ms.
class LineTimeId : public LineId
{
public:
    LineTimeId() = default;
    LineTimeId(const LineId& line, int time) : LineId(line), time(time) {}
    LineTimeId(VarType type, int id, int time) : LineId(type, id), time(time) {}

    LineId lineId() const { return LineId(type, id); }

    int time = -1;
};

#endif
