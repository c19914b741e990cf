/*
 * A definition and a line give equal ids when type and number agree.
 */
#include "variables/lineid.h"

#include "variables/valinfo.h"
#include "variables/valline.h"

LineId::LineId(const ValInfo& definition) : type(definition.lineType()), id(definition.uid()) {}

LineId::LineId(const ValLine& line) : type(line.varType()), id(line.id()) {}
