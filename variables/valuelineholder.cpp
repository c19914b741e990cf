#include "variables/valuelineholder.h"

ValLine* ValueLineHolder::line(LineId& id)
{
    Q_UNUSED(id);
    return nullptr;
}
