#ifndef JSONKEYARRAYS_H
#define JSONKEYARRAYS_H

#include <QByteArray>
#include <QHash>
#include <QPair>

class JsonKeyReader;

// An animation's JSON text with the "key" arrays of its timelines cut out, so
// that Qt's parser reads only the rest and each array is read straight from
// its text as its timeline is read (JsonKeyReader). An array it does not read
// that way stays in the text; text laid out otherwise keeps them all.
class JsonKeyArrays
{
public:
    // The lists whose elements hold key arrays: "timeline", "soundline", "eventline".
    enum List { Timelines, Soundlines, Eventlines };

    JsonKeyArrays() = default;
    // An animation object's text, which it keeps while the arrays are read.
    explicit JsonKeyArrays(const QByteArray& animation);

    // The text for Qt's parser: each array cut out left as an empty one.
    QByteArray takeRest();
    // A reader over the key array of element index of the list; false when none was cut there.
    bool reader(List list, int index, JsonKeyReader* reader) const;
    int count() const { return ranges.size(); }
    // The read was told to stop while the text was looked over: nothing was cut.
    bool stopped() const { return stop; }

private:
    QByteArray text;
    QByteArray rest;
    // By list and element: the array's first byte and its length in text.
    QHash<QPair<int, int>, QPair<int, int> > ranges;
    bool stop = false;
};

#endif
