#ifndef COSTLYREFUSALS_H
#define COSTLYREFUSALS_H

#include <QString>

#include "document/pictures/filestamp.h"

// Pictures refused for what their decode costs (past their CpuDeadline), remembered for the file as
// it stands: the same length, modification time, device and inode. A picture refused whole is
// refused whole at once from then on, its time spent but once; its thumbnail, which may cost far
// less, is tried. One refused as a thumbnail is refused at once both ways. A file written again is
// tried again. Holds the last MaxFiles; any thread may call.
class CostlyRefusals
{
public:
    static constexpr int MaxFiles = 256;

    // Remembers why for the file of stamp, decoded whole or as a thumbnail, where why is a
    // refusal by cost.
    static void remember(const FileStamp& stamp, bool whole, const QString& why);
    // Why the file of stamp, decoded whole or as a thumbnail, was refused by cost; empty when it
    // was not.
    static QString recalled(const FileStamp& stamp, bool whole);
    // Forgets them all; for tests.
    static void forget();
};

#endif
