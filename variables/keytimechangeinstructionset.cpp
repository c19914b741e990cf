#include "variables/keytimechangeinstructionset.h"

int KeyTimeChangeInstructionSet::keyCount(int line) const
{
    return line >= 0 && line < lines.size() ? lines.at(line).size() : 0;
}

const QPair<int, int>* KeyTimeChangeInstructionSet::change(int line, int key) const
{
    if (key < 0 || key >= keyCount(line))
        return nullptr;
    return &lines.at(line).at(key);
}

int KeyTimeChangeInstructionSet::oldKeyTime(int line, int key) const
{
    const QPair<int, int>* found = change(line, key);
    return found ? found->first : -1;
}

int KeyTimeChangeInstructionSet::newKeyTime(int line, int key) const
{
    const QPair<int, int>* found = change(line, key);
    return found ? found->second : -1;
}

void KeyTimeChangeInstructionSet::appendChange(int line, int oldTime, int newTime)
{
    if (line < 0)
        return;
    if (line >= lines.size())
        lines.resize(line + 1);
    lines[line].append(qMakePair(oldTime, newTime));
}
