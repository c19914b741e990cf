#ifndef PHONEMEPAIR_H
#define PHONEMEPAIR_H

#include <QString>

// One phoneme of a lip-sync list and its time in ms from the sound's start.
class PhonemePair
{
public:
    PhonemePair() = default;
    PhonemePair(int time, const QString& phoneme) : time(time), phoneme(phoneme) {}

    int time = -1;
    QString phoneme = QStringLiteral("rest");
};

#endif
