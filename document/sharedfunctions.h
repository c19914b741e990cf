#ifndef SHAREDFUNCTIONS_H
#define SHAREDFUNCTIONS_H

#include <QByteArray>
#include <QColor>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class QXmlStreamReader;

// Colour of selected items and keys.
extern const QColor COLOR_SELECTION;
// Colour of hovered rows.
extern const QColor COLOR_HOVERED;

// "<sheet.json>/run/run_000.png" -> "run/run_000.png"; names without ">/" unchanged.
QString removeBeginningBracketDirectory(QString name);

// "<sheet.json>/run/run_000.png" -> "sheet.json"; empty when there are no brackets.
QString extractNameFromBrackets(QString name);

// A sheet frame's name as a plain file beside the sheet: "<chars/hero.json>/run/a.png" ->
// "chars/hero/run/a.png", the sheet's own folder "<chars/hero.json>/." -> "chars/hero";
// names outside any sheet unchanged.
QString sheetNameAsPlainPath(const QString& name);

// Skips the element the reader stands on, with all it holds, leaving the
// reader on the token after its end element.
void skipUnknownElement(QXmlStreamReader* reader);

// Six decimals in fixed notation, trailing zeros and point removed.
QString qrealToString(double value);
// The same text appended to out (it is ASCII).
void appendRealText(QByteArray& out, double value);

// prefix + number left-filled with "0" to width characters.
QString paddedNumber(int number, int width, QString prefix);

// name, or name counted on with "_000", "_001", ... so that no entry of names equals it.
QString uniqueName(QString name, QVector<QString> names);
QString uniqueName(QString name, const QSet<QString>& names);
// The same against any list that answers whether a name is taken.
QString uniqueName(QString name, const std::function<bool(const QString&)>& taken);

// path with every link resolved, the way a write to it would go; a part that
// does not exist yet is kept by name below its resolved parent. Empty when it
// cannot be resolved (a link loop, ".." below a missing folder).
QString resolvedFilePath(const QString& path);

// "Error: Cannot write file <fileName>: <error>" on stderr.
void reportWriteError(const QString& fileName, const QString& error);

// folder with "/" separators ending in one "/"; empty stays empty.
QString folderPathWithSlash(QString folder);

// Whether path, with its links resolved, is folder itself or lies below it.
bool resolvesInsideFolder(const QString& path, const QString& folder);

// Whether the shorter turn from angle from to angle to (degrees) goes towards larger angles.
bool clockwise(double from, double to);

#endif
