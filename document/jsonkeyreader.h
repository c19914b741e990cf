#ifndef JSONKEYREADER_H
#define JSONKEYREADER_H

struct JsonKeyRecord;

// Reads a timeline's "key" array straight from its JSON text, one element at a
// time, without Qt's parser: a large project's keys are most of its text.
class JsonKeyReader
{
public:
    JsonKeyReader() = default;
    // Over the text of one array, from its '[' to its ']'.
    JsonKeyReader(const char* begin, const char* end);

    // Whether next() reads each element of the array as Qt's parser and
    // Json::toVariant give it: valid JSON whose strings are plain ASCII without
    // escapes, whose numbers are finite and within their types, where no member the
    // reader takes is given twice or holds an object or array, nested within bounds.
    static bool readable(const char* begin, const char* end);

    // The next element into record, cleared first; an element that is no object
    // reads as an empty one. False past the last element.
    bool next(JsonKeyRecord* record);

private:
    const char* p = nullptr;
    const char* end = nullptr;
    bool started = false;
    bool finished = true;
};

#endif
