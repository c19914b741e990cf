#ifndef JSONWRITER_H
#define JSONWRITER_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Appends JSON text as UTF-8 to a byte array, in the layout of ECMAScript's
// JSON.stringify: compact, or indented with tabs when pretty.
class JsonWriter
{
public:
    JsonWriter(QByteArray& out, bool pretty);

    bool pretty() const { return m_pretty; }
    QByteArray& out() { return m_out; }

    // Outside lists, map members of kinds the file formats do not use are
    // left out; inside lists every value is written, unknown kinds as null.
    void writeMap(const QVariantMap& map, int level, bool insideList);
    void writeList(const QVariantList& list, int level);
    void writeValue(const QVariant& value, int level, bool insideList);

    void writeString(const QString& text);
    void writeInteger(qint64 value);
    // Numbers as ECMAScript writes them; not finite ones as null.
    void writeNumber(double value);
    // A line break and the indentation of level, when pretty.
    void newLine(int level);
    // What stands between a member's key and its value.
    void writeColon();

    static bool isMapMemberKind(int type);
    // Number.prototype.toString of a finite value into out, which holds 32
    // characters; gives the length.
    static int numberText(double value, char* out);

private:
    // "[", each entry on its own line through writeEntry, "]".
    template <typename List, typename WriteEntry>
    void writeArray(const List& list, int level, WriteEntry writeEntry)
    {
        m_out.append('[');
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            newLine(level + 1);
            writeEntry(list.at(i));
        }
        if (!list.isEmpty())
            newLine(level);
        m_out.append(']');
    }
    // Room for extra bytes at the end; finish() trims what was not used.
    char* grow(int extra);
    void finish(const char* end);

    QByteArray& m_out;
    bool m_pretty;
};

#endif
