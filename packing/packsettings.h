/*
 * Holds the choices of one packing request as a plain value that can be copied to a worker and
 * compared as a whole.
 */
#ifndef PACKSETTINGS_H
#define PACKSETTINGS_H

#include <QString>

// What the packing dialog asks of its sheets.
struct PackSettings
{
    QString widthType;
    // The packer knows "fixed", "max" and "target"; with keepSquare the width's type is used
    // instead.
    QString heightType;
    int width = -1;
    int height = -1;
    // 0 to 4 choose one placement rule, 5 tries all five and keeps the best.
    int heuristic = 5;
    int multipleSheetsMode = -1;
    bool keepSquare = false;
    int padding = 0;
    bool allowFlipping = true;

    bool operator==(const PackSettings& other) const
    {
        return widthType == other.widthType && heightType == other.heightType && width == other.width
               && height == other.height && heuristic == other.heuristic
               && multipleSheetsMode == other.multipleSheetsMode && keepSquare == other.keepSquare
               && padding == other.padding && allowFlipping == other.allowFlipping;
    }
    bool operator!=(const PackSettings& other) const { return !(*this == other); }
};

#endif
