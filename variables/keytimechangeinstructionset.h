#ifndef KEYTIMECHANGEINSTRUCTIONSET_H
#define KEYTIMECHANGEINSTRUCTIONSET_H

#include <QPair>
#include <QVector>

// Key moves on a set of lines: per line, pairs of old and new key time in the
// producer's key order. A pair with equal times is no change; a negative new
// time removes the key. The meaning of a line comes from its position: the
// holder's lines (numbered without the cluster line, with the tag line), or
// the timeline editor's rows (mainline, object rows, meta data).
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
    void appendKeyChanges(const QVector<QPair<int, int> >& changes);
    void prependKeyChanges(const QVector<QPair<int, int> >& changes);
    // The line must exist; nothing otherwise.
    void appendKeyChange(int line, int oldTime, int newTime);
    // Nothing for a line or index out of range.
    void setNewTime(int line, int key, int time);
    // Every pair of the line with that old time keeps its old time.
    void removeChangesAtOldTime(int line, int time);
    // The same on every line from 0 (withZeroLine) or from 1.
    void removeAllChangesAtOldTime(int time, bool withZeroLine);
    // Keys of the other lines at the old time of a moved (or deleted) pair of
    // line 0 stop moving on their own: they travel with that pair's key. With
    // skipLast the last pair of line 0 is not examined.
    void removeAllChangesFromSharedKeysWithZeroLine(bool skipLast);

private:
    const QPair<int, int>* change(int line, int key) const;

    QVector<QVector<QPair<int, int> > > lines;
};

#endif
