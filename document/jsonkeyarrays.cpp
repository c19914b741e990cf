/*
 * Walks an animation's text once, notes where each readable key array of the three lists lies, and
 * builds rest by copying the text with "[]" in place of those ranges. The caller parses takeRest()
 * and then calls reader() with a list and element index to read an array that was cut. The ranges
 * are offsets into text and a reader points straight into it, so this object must outlive its
 * readers.
 */
#include "document/jsonkeyarrays.h"

#include "document/jsonkeyreader.h"
#include "document/jsonscanner.h"
#include "document/readcheckpoint.h"

#include <QVector>

#include <array>

JsonKeyArrays::JsonKeyArrays(const QByteArray& animation) : text(animation)
{
    const char* begin = text.constData();
    JsonScanner scan(begin, begin + text.size());
    // A key written with escapes could name a list or the key array a second time.
    auto plain = [](const QByteArray& key) { return !key.contains('\\'); };
    const char* names[] = {"timeline", "soundline", "eventline"};
    bool listSeen[3] = {false, false, false};
    // Each array: its list, its element, its first byte and its length.
    QVector<std::array<int, 4> > found;
    const bool laidOut = scan.members([&](const QByteArray& key) {
        if (!plain(key))
            return false;
        int list = -1;
        for (int i = 0; i < 3; ++i) {
            if (key == names[i])
                list = i;
        }
        if (list < 0)
            return scan.value(1);
        // A list given twice would put two arrays under one (list, element) pair, so the whole
        // text counts as not laid out.
        if (listSeen[list])
            return false;
        listSeen[list] = true;
        if (!scan.at('['))
            return scan.value(1);
        return scan.elements([&](int element) {
            // A long read hands the thread back between timelines, or stops.
            if (!ReadCheckpoint::goOn()) {
                stop = true;
                return false;
            }
            if (!scan.at('{'))
                return scan.value(2);
            bool keys = false;
            return scan.members([&](const QByteArray& key) {
                if (!plain(key))
                    return false;
                if (key != "key")
                    return scan.value(3);
                if (keys)
                    return false;
                keys = true;
                if (!scan.at('['))
                    return scan.value(3);
                const char* start = scan.position();
                if (!scan.value(3))
                    return false;
                // This stop is the end of the array and hides the member of that name.
                const char* stop = scan.position();
                // An array the key reader does not take stays for the general one.
                if (JsonKeyReader::readable(start, stop))
                    found.append({list, element, int(start - begin), int(stop - start)});
                return true;
            });
        });
    });
    stop = stop || scan.stopped();
    // A stopped read leaves text, rest and ranges all empty.
    if (stop) {
        text = QByteArray();
        return;
    }
    // Arrays found before the layout failed are dropped too: with ranges empty, reader() answers
    // false for every index.
    if (!laidOut || found.isEmpty()) {
        rest = text;
        text = QByteArray();
        return;
    }
    // The scan found the arrays in text order, so one forward pass is enough. In
    // {"timeline":[{"key":[{}]}]} the array starts at 20 with length 4: bytes 0 to 19 are copied,
    // "[]" is added, and from becomes 24.
    int from = 0;
    ranges.reserve(found.size());
    for (const std::array<int, 4>& array : qAsConst(found)) {
        rest.append(begin + from, array[2] - from);
        rest.append("[]", 2);
        from = array[2] + array[3];
        ranges.insert(qMakePair(array[0], array[1]), qMakePair(array[2], array[3]));
    }
    rest.append(begin + from, text.size() - from);
}

QByteArray JsonKeyArrays::takeRest()
{
    QByteArray taken = std::move(rest);
    // A moved-from value isn't promised to be empty; this makes a second call return an empty
    // text.
    rest = QByteArray();
    return taken;
}

bool JsonKeyArrays::reader(List list, int index, JsonKeyReader* reader) const
{
    const auto range = ranges.constFind(qMakePair(int(list), index));
    if (range == ranges.constEnd())
        return false;
    const char* start = text.constData() + range->first;
    *reader = JsonKeyReader(start, start + range->second);
    return true;
}
