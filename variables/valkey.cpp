#include "variables/valkey.h"

int ValKey::currentUniqueId = 0;

ValKey::ValKey() : keyUid(currentUniqueId++) {}

void ValKey::setTime(int time, ValLine* line)
{
    if (line)
        keyTime = time;
}

void ValKey::setTime(int time, ValueLineHolder* holder)
{
    if (holder)
        keyTime = time;
}
