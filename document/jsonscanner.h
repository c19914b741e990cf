#ifndef JSONSCANNER_H
#define JSONSCANNER_H

#include <QByteArray>

#include "document/readcheckpoint.h"

// Walks JSON text only as far as splitting it needs: strings, nesting and
// the keys of the levels the parts come from. It gives up on anything it does
// not expect, and the text is then parsed whole as before.
class JsonScanner
{
public:
    // Qt's parser refuses deeper nesting; text that comes near it is parsed whole.
    static constexpr int MAX_DEPTH = 1000;

    // Bytes walked between the turns a long read hands back.
    static constexpr int TURN_BYTES = 1 << 20;

    JsonScanner(const char* begin, const char* end) : p(begin), end(end), nextTurn(begin + TURN_BYTES) {}

    const char* position() const { return p; }
    // The read was told to stop while a long value was walked.
    bool stopped() const { return stop; }

    bool at(char c)
    {
        space();
        return p < end && *p == c;
    }

    // Past the value at p, which stands inside depth containers.
    bool value(int depth)
    {
        space();
        if (p >= end)
            return false;
        if (*p == '"')
            return string();
        if (*p != '{' && *p != '[') {
            while (p < end && !isDelimiter(*p))
                ++p;
            return true;
        }
        int level = 0;
        while (p < end) {
            if (p >= nextTurn) {
                if (!ReadCheckpoint::goOn()) {
                    stop = true;
                    return false;
                }
                nextTurn = p + TURN_BYTES;
            }
            const char c = *p;
            if (c == '"') {
                if (!string())
                    return false;
                continue;
            }
            if (c == '{' || c == '[') {
                if (depth + ++level > MAX_DEPTH)
                    return false;
            } else if ((c == '}' || c == ']') && --level == 0) {
                ++p;
                return true;
            }
            ++p;
        }
        return false;
    }

    // Calls member(key) with p before each member's value; it must take p past
    // the value. Keys are the raw text between the quotes.
    template <typename Member>
    bool members(Member member)
    {
        return listed('{', '}', [&](int) {
            if (!at('"'))
                return false;
            const char* key = p + 1;
            if (!string())
                return false;
            const QByteArray name = QByteArray::fromRawData(key, int(p - 1 - key));
            if (!at(':'))
                return false;
            ++p;
            return member(name);
        });
    }

    // Calls element(index) with p before each element of an array; it must take p past it.
    template <typename Element>
    bool elements(Element element)
    {
        return listed('[', ']', element);
    }

private:
    // Calls item(index) for each comma-separated item between open and close,
    // with p before the item; it must take p past it.
    template <typename Item>
    bool listed(char open, char close, Item item)
    {
        if (!at(open))
            return false;
        ++p;
        if (at(close)) {
            ++p;
            return true;
        }
        for (int index = 0;; ++index) {
            if (!item(index))
                return false;
            if (at(',')) {
                ++p;
                continue;
            }
            if (!at(close))
                return false;
            ++p;
            return true;
        }
    }

    static bool isDelimiter(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    // Past the string whose opening quote is at p.
    bool string()
    {
        ++p;
        while (p < end && *p != '"')
            p += *p == '\\' ? 2 : 1;
        if (p >= end)
            return false;
        ++p;
        return true;
    }

    const char* p;
    const char* end;
    const char* nextTurn;
    bool stop = false;
};

#endif
