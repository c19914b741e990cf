#ifndef PALETTECHANGECOLLECTION_H
#define PALETTECHANGECOLLECTION_H

#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

class PaletteChangeEntry;

// The palettes loaded so far, by their names relative to the project's
// "_palettes/" folder. Only valid palettes are added; entries stay for the
// collection's lifetime.
class PaletteChangeCollection
{
public:
    using Entries = QMap<QString, PaletteChangeEntry*>;

    PaletteChangeCollection() = default;
    PaletteChangeCollection(const PaletteChangeCollection&) = delete;
    PaletteChangeCollection& operator=(const PaletteChangeCollection&) = delete;
    ~PaletteChangeCollection();

    // The palette file of a name; empty without a project folder or when the
    // name would leave the "_palettes/" folder.
    static QString palettePath(const QString& name);

    void refreshPaletteChanges();
    // The held entry, or a newly loaded valid one; end() when there is none.
    Entries::iterator addPaletteChange(const QString& name);
    Entries::iterator end() { return entries.end(); }
    int count() const { return entries.size(); }
    bool contains(const QString& name) const { return entries.contains(name); }

    // The file as loaded, recoloured by each palette in list order when it is
    // a palette-indexed PNG; null for a PNG with a chunk that claims more bytes
    // than the file holds.
    QPixmap applyPaletteChanges(const QString& fullPath, const QStringList* paletteNames);
    QImage applyPaletteChangesToImage(const QString& fullPath, const QStringList* paletteNames);

private:
    void recolour(QImage* image, const QStringList* paletteNames);

    Entries entries;
};

#endif
