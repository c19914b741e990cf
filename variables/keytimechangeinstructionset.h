#ifndef KEYTIMECHANGEINSTRUCTIONSET_H
#define KEYTIMECHANGEINSTRUCTIONSET_H

#include <QPair>
#include <QVector>

// Key moves on the lines of one holder (numbered without the cluster line,
// with the tag line): per line, pairs of old and new key time. A negative
// new time removes the key.
class KeyTimeChangeInstructionSet
{
public:
    KeyTimeChangeInstructionSet() = default;

    int lineCount() const { return lines.size(); }
    // 0 for a line out of range.
    int keyCount(int line) const;
    // -1 for an index out of range.
    int oldKeyTime(int line, int key) const;
    int newKeyTime(int line, int key) const;

    // Adds lines up to the given one as needed.
    void appendChange(int line, int oldTime, int newTime);

private:
    const QPair<int, int>* change(int line, int key) const;

    QVector<QVector<QPair<int, int> > > lines;
};

#endif
