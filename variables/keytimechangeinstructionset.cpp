/*
 * Keeps planned key moves as one list of old/new time pairs per line and edits them in place. Key
 * times are read through change(), whose bounds check turns a bad index into -1. Cancelling a move
 * sets the new time back to the old one and leaves the pair in its list, so pair indexes stay
 * valid.
 */
#include "variables/keytimechangeinstructionset.h"

int KeyTimeChangeInstructionSet::keyCount(int line) const
{
    return line >= 0 && line < lines.size() ? lines.at(line).size() : 0;
}

const QPair<int, int>* KeyTimeChangeInstructionSet::change(int line, int key) const
{
    // keyCount() gives 0 for a bad line, so this covers both indexes.
    if (key < 0 || key >= keyCount(line))
        return nullptr;
    return &lines.at(line).at(key);
}

int KeyTimeChangeInstructionSet::oldKeyTime(int line, int key) const
{
    const QPair<int, int>* found = change(line, key);
    return found ? found->first : -1;
}

// A removed key can also have -1 here, so compare the index with keyCount() to tell the two apart.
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

void KeyTimeChangeInstructionSet::appendKeyChanges(const QVector<QPair<int, int> >& changes)
{
    lines.append(changes);
}

// Lines already present move up by one index.
void KeyTimeChangeInstructionSet::prependKeyChanges(const QVector<QPair<int, int> >& changes)
{
    lines.prepend(changes);
}

void KeyTimeChangeInstructionSet::appendKeyChange(int line, int oldTime, int newTime)
{
    if (line < 0 || line >= lines.size())
        return;
    lines[line].append(qMakePair(oldTime, newTime));
}

void KeyTimeChangeInstructionSet::setNewTime(int line, int key, int time)
{
    if (line < 0 || line >= lines.size() || key < 0 || key >= lines.at(line).size())
        return;
    lines[line][key].second = time;
}

void KeyTimeChangeInstructionSet::removeChangesAtOldTime(int line, int time)
{
    if (line < 0 || line >= lines.size())
        return;
    for (QPair<int, int>& pair : lines[line]) {
        if (pair.first == time)
            pair.second = pair.first;
    }
}

void KeyTimeChangeInstructionSet::removeAllChangesAtOldTime(int time, bool withZeroLine)
{
    for (int line = withZeroLine ? 0 : 1; line < lines.size(); ++line)
        removeChangesAtOldTime(line, time);
}

void KeyTimeChangeInstructionSet::removeAllChangesFromSharedKeysWithZeroLine(bool skipLast)
{
    if (lines.isEmpty())
        return;
    const int count = lines.at(0).size() - (skipLast ? 1 : 0);
    for (int k = 0; k < count; ++k) {
        const QPair<int, int> pair = lines.at(0).at(k);
        if (pair.first != pair.second)
            removeAllChangesAtOldTime(pair.first, false);
    }
}
