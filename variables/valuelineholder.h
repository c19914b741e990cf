#ifndef VALUELINEHOLDER_H
#define VALUELINEHOLDER_H

#include "variables/lineid.h"

class ValLine;

// The variable and tag lines of one animation or one timeline.
class ValueLineHolder
{
public:
    ValLine* line(LineId& id);
};

#endif
