#ifndef PALETTECHANGEENTRY_H
#define PALETTECHANGEENTRY_H

#include <QPair>
#include <QString>
#include <QVector>

class QImage;

// One palette file: the colour-table entries it sets, from index 1 on,
// leaving out the entries of the exact colour magicMagenta.
class PaletteChangeEntry
{
public:
    static unsigned int magicMagenta;

    explicit PaletteChangeEntry(const QString& path);

    void setFile(const QString& path);
    bool isValid() const { return valid; }
    const QVector<QPair<int, unsigned int>>& changes() const { return colorChanges; }
    // Rewrites colour-table entries only; entries the image cannot hold are skipped.
    void applyColorChanges(QImage* image) const;

private:
    bool valid = false;
    QVector<QPair<int, unsigned int>> colorChanges;
};

#endif
