/*
 * Small helpers with no state of their own: rewriting sheet names that carry a part in angle
 * brackets, skipping XML elements, writing numbers as short text, finding free names, resolving
 * paths and judging the direction of a turn. The uniqueName overloads for collections both end in
 * the one taking a predicate, resolvesInsideFolder() rests on resolvedFilePath(), and
 * appendRealText() falls back to qrealToString() wherever its faster path might round differently.
 */
#include "document/sharedfunctions.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <charconv>
#include <iostream>
#include <cmath>

// Constant-initialised, so they are usable from other files' static initialisers.
const QColor COLOR_SELECTION(255, 160, 47);
const QColor COLOR_HOVERED(213, 158, 93);

namespace {

const int COUNTER_DIGITS = 3;
// Links followed before a path counts as unresolvable.
const int MAX_LINK_HOPS = 40;

// QChar::isDigit would also accept digits of other scripts, whose code minus '0' is not their
// value.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}

// Cuts after the last ">/": "<sheet.png>/walk/1.png" gives "walk/1.png". A name without it comes
// back unchanged.
QString removeBeginningBracketDirectory(QString name)
{
    const int position = name.lastIndexOf(QLatin1String(">/"));
    if (position < 0) {
        return name;
    }
    return name.mid(position + 2);
}

// Turns the bracketed sheet into a folder without its suffix: "<art/sheet.png>/./walk/1.png" gives
// "art/sheet/walk/1.png". A name with no bracketed part, or an empty one, is returned as it is.
QString sheetNameAsPlainPath(const QString& name)
{
    const QString sheet = extractNameFromBrackets(name);
    if (sheet.isEmpty())
        return name;
    const int dot = sheet.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash starts a suffix, so "art.v1/sheet" keeps its full text.
    const QString base = dot > sheet.lastIndexOf(QLatin1Char('/')) ? sheet.left(dot) : sheet;
    QString inside = name.mid(name.lastIndexOf(QLatin1Char('>')) + 1);
    while (inside.startsWith(QLatin1Char('/')))
        inside.remove(0, 1);
    if (inside == QLatin1String(".") || inside.startsWith(QLatin1String("./")))
        inside.remove(0, inside.size() == 1 ? 1 : 2);
    return inside.isEmpty() ? base : base + QLatin1Char('/') + inside;
}

// Takes the text between the last '<' and the last '>'; empty when either is missing or they stand
// in the wrong order.
QString extractNameFromBrackets(QString name)
{
    const int open = name.lastIndexOf(QLatin1Char('<'));
    const int close = name.lastIndexOf(QLatin1Char('>'));
    if (open < 0 || close <= open) {
        return QString();
    }
    return name.mid(open + 1, close - open - 1);
}

// Call it with the reader on the start tag to skip. It returns one token past the matching end
// tag, so a caller that reads on before looking would miss a sibling. A reader error makes atEnd()
// true and ends the loop.
void skipUnknownElement(QXmlStreamReader* reader)
{
    // Iterative with a depth count, so deeply nested input cannot exhaust the stack.
    int depth = 1;
    reader->readNext();
    while (!reader->atEnd()) {
        if (reader->isEndElement()) {
            reader->readNext();
            if (--depth == 0) {
                return;
            }
        } else if (reader->isStartElement()) {
            ++depth;
            reader->readNext();
        } else {
            reader->readNext();
        }
    }
}

QString qrealToString(double value)
{
    QString text = QString::number(value, 'f', 6);
    // "1.500000" becomes "1.5" and "2.000000" becomes "2". Infinity and NaN have no point and are
    // left whole.
    if (text.contains(QLatin1Char('.'))) {
        int end = text.size();
        while (text.at(end - 1) == QLatin1Char('0')) {
            --end;
        }
        if (text.at(end - 1) == QLatin1Char('.')) {
            --end;
        }
        text.truncate(end);
    }
    return text;
}

void appendRealText(QByteArray& out, double value)
{
    // Negative zero compares equal too, so it is written without a sign.
    if (value == 0.0) {
        out.append('0');
        return;
    }
    // The bound keeps the text within the buffer: at most a sign, 15 digits, the point and 7
    // places. The first byte stays free for a carry that makes the number longer.
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        // One place more than needed, then rounded by hand; a seventh digit
        // of 5 may be an exact half, which takes QString::number's path.
        char text[48];
        char* begin = text + 1;
        const auto result = std::to_chars(begin, text + sizeof(text), value, std::chars_format::fixed, 7);
        char* end = result.ptr - 1;
        // A printed 5 may also have been rounded up from just below the half, so it cannot decide
        // the sixth place.
        if (result.ec == std::errc() && *end != '5') {
            if (*end > '5') {
                char* p = end - 1;
                // The carry runs left through nines and over the point: 1.9999996 prints as
                // "1.9999996", the 6 rounds up, and the result is "2.000000", trimmed to "2".
                while (p >= begin && (*p == '9' || *p == '.')) {
                    if (*p == '9')
                        *p = '0';
                    --p;
                }
                if (p >= begin && *p != '-') {
                    ++*p;
                } else if (p >= begin) {
                    // "-9.99..." becomes "-10.00..."
                    *p = '1';
                    *--begin = '-';
                } else {
                    *--begin = '1';
                }
            }
            // Needs no lower bound: the point is always there and stops it before the whole
            // digits.
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.')
                --end;
            out.append(begin, int(end - begin));
            return;
        }
    }
    out.append(qrealToString(value).toLatin1());
}
// Width is a minimum: 7 at width 3 after "_" gives "_007", while 1000 gives "_1000".
QString paddedNumber(int number, int width, QString prefix)
{
    const QString digits = QString::number(number, 10);
    prefix.reserve(prefix.size() + qMax(width, digits.size()));
    for (int i = digits.size(); i < width; ++i) {
        prefix.append(QLatin1Char('0'));
    }
    prefix.append(digits);
    return prefix;
}

QString uniqueName(QString name, QVector<QString> names)
{
    if (!names.contains(name)) {
        return name;
    }
    // The set is built only after a clash, so the many lookups that may follow do not each scan
    // the vector.
    return uniqueName(name, QSet<QString>(names.constBegin(), names.constEnd()));
}

QString uniqueName(QString name, const QSet<QString>& names)
{
    return uniqueName(std::move(name), [&names](const QString& candidate) { return names.contains(candidate); });
}

QString uniqueName(QString name, const std::function<bool(const QString&)>& taken)
{
    // Only "_" and exactly three ASCII digits count as a counter; a free name,
    // numbered or not, comes back as it is.
    if (!taken(name)) {
        return name;
    }

    QString base = name;
    // One below the first number tried, so a taken "walk" becomes "walk_000" and a taken
    // "walk_007" becomes "walk_008".
    int counter = -1;
    const int size = name.size();
    if (size >= COUNTER_DIGITS + 1 && name.at(size - COUNTER_DIGITS - 1) == QLatin1Char('_')) {
        int value = 0;
        bool digits = true;
        for (int i = size - COUNTER_DIGITS; i < size && digits; ++i) {
            digits = isAsciiDigit(name.at(i));
            value = value * 10 + (name.at(i).unicode() - '0');
        }
        if (digits) {
            counter = value;
            base.chop(COUNTER_DIGITS + 1);
        }
    }

    QString candidate;
    do {
        // Past 999 the number grows wider: "walk_999" leads to "walk_1000". That name no longer
        // reads as a counter, so if taken it leads to "walk_1000_000".
        ++counter;
        candidate = base + paddedNumber(counter, COUNTER_DIGITS, QStringLiteral("_"));
    } while (taken(candidate));
    return candidate;
}

// Resolves links even when the end of the path does not exist yet. Missing names are peeled off
// until something exists, then put back on its canonical path: with /data/link leading to /srv,
// "/data/link/new/a.png" gives "/srv/new/a.png". Empty means it could not be resolved.
QString resolvedFilePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString current = path;
    QStringList missing;
    int hops = 0;
    for (;;) {
        const QFileInfo info(current);
        if (info.exists()) {
            QString resolved = info.canonicalFilePath();
            if (resolved.isEmpty())
                return QString();
            for (const QString& name : qAsConst(missing)) {
                if (!resolved.endsWith(QLatin1Char('/')))
                    resolved += QLatin1Char('/');
                resolved += name;
            }
            return resolved;
        }
        // exists() follows links, so a link with a missing target arrives here; the hop limit ends
        // links that lead round in a circle.
        if (info.isSymLink()) {
            // A dangling link: a write goes to its target.
            if (++hops > MAX_LINK_HOPS)
                return QString();
            current = info.symLinkTarget();
            continue;
        }
        const int slash = current.lastIndexOf(QLatin1Char('/'));
        const QString name = current.mid(slash + 1);
        // What ".." means below a missing name cannot be known, so the path is given up instead of
        // guessed.
        if (name == QLatin1String(".."))
            return QString();
        if (!name.isEmpty() && name != QLatin1String("."))
            missing.prepend(name);
        const QString parent =
            slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : current.left(slash);
        // Even the top of the path is missing.
        if (parent == current)
            return QString();
        current = parent;
    }
}

QString folderPathWithSlash(QString folder)
{
    // A slash added to an empty folder would turn it into the root.
    if (folder.isEmpty())
        return folder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool resolvesInsideFolder(const QString& path, const QString& folder)
{
    // Empty when the folder does not exist, and then nothing counts as inside it.
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    const QString resolved = resolvedFilePath(path);
    if (resolvedFolder.isEmpty() || resolved.isEmpty())
        return false;
    if (resolved == resolvedFolder)
        return true;
    // The closing slash keeps "/art/sheet2" from passing as inside "/art/sheet".
    const QString prefix =
        resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder : resolvedFolder + QLatin1Char('/');
    return resolved.startsWith(prefix);
}

// Tells whether the shorter turn between two angles in degrees is positive: 350 to 10 differs by
// -340, which wraps to +20, so true; 10 to 350 wraps to -20, so false. Equal or non-finite angles
// give false.
bool clockwise(double from, double to)
{
    if (!std::isfinite(from) || !std::isfinite(to) || from == to) {
        return false;
    }
    double difference = to - from;
    // Two huge finite angles can overflow when subtracted; reducing each first keeps the
    // difference finite.
    if (!std::isfinite(difference)) {
        difference = std::fmod(to, 360.0) - std::fmod(from, 360.0);
    }
    // fmod keeps the sign, so a difference of exactly +-180 (mod 360) keeps
    // its direction: +180 turns clockwise, -180 does not.
    double turn = std::fmod(difference, 360.0);
    if (turn < -180.0) {
        turn += 360.0;
    } else if (turn > 180.0) {
        turn -= 360.0;
    }
    return turn > 0.0;
}

void reportWriteError(const QString& fileName, const QString& error)
{
    std::cerr << "Error: Cannot write file " << fileName.toLocal8Bit().constData() << ": "
              << error.toLocal8Bit().constData() << std::endl;
}
