#ifndef PAPAGAYOFILEINFO_H
#define PAPAGAYOFILEINFO_H

#include <QString>
#include <QVector>

#include "timeline/phonemepair.h"

class QIODevice;
class Timeline;
class TimelineKey;

// A lip-sync list read from an exported .dat file (a header line, then
// "frame phoneme" lines), and the keys it makes on a mouth timeline.
class PapagayoFileInfo
{
public:
    // The most phonemes kept from one file.
    static const int MaxPairs = 100000;

    PapagayoFileInfo() = default;

    // Rereads the list from the file, within the limits of LipSyncFile. A
    // refused or unreadable file, or a rate below 1, leaves it empty; the
    // answer says why the file was refused (empty when it was read).
    QString setFile(const QString& fileName, int fps);
    QString read(QIODevice* device, int fps);

    // Adds one phoneme, keeping the list in time order: pairs at or after
    // time with another phoneme are replaced, a repeat of the last phoneme is
    // dropped, and so are empty phonemes and ones that could leave a folder.
    void push_back(int time, const QString& phoneme);

    int count() const { return pairs.size(); }
    bool isEmpty() const { return pairs.isEmpty(); }
    int time(int i) const;
    QString phoneme(int i) const;
    QString fileName() const { return name; }

    // One undo step of keys on a sprite or sub-entity timeline, timed from a
    // sound key and swapping to the image or animation named after each phoneme.
    void applyToTimeline(TimelineKey* soundKey, Timeline* mouthTimeline);

private:
    QString readText(const QByteArray& text, int fps);

    QVector<PhonemePair> pairs;
    QString name;
};

#endif
