// Feeds bytes to the lip-sync reader as a .dat file: read from the file
// within its limits, then split into frames and phonemes. Refused text gives
// nothing, and what is given comes from whole lines within the limits.

#include "document/lipsyncfile.h"
#include "fuzz/fuzzrun.h"
#include "fuzz/sidefilechecks.h"

namespace {

QString datPath;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    datPath = FuzzRun::start(argc, argv) + QStringLiteral("lips.dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!SideFileChecks::writeBytes(datPath, bytes))
        return 0;
    QString why;
    const QByteArray text = LipSyncFile::read(datPath, &why);
    if (!why.isEmpty() || text != bytes)
        FuzzRun::check(QStringLiteral("the file was not read as written: ") + why);

    int taken = 0;
    QString bad;
    const QString refusal = LipSyncFile::parse(text, [&](int frame, const QString& phoneme) {
        Q_UNUSED(frame);
        ++taken;
        if (phoneme.contains(QLatin1Char('\n')) || phoneme.contains(QLatin1Char('\r')))
            bad = QStringLiteral("a phoneme holds a line break");
        else if (phoneme.size() > LipSyncFile::MaxLineBytes)
            bad = QStringLiteral("a phoneme longer than a line may be");
        return taken < 50;
    });
    FuzzRun::check(bad);
    if (!refusal.isEmpty() && taken > 0)
        FuzzRun::check(QStringLiteral("refused text gave %1 phonemes").arg(taken));
    if (taken > text.count('\n') + 1)
        FuzzRun::check(QStringLiteral("more phonemes than lines"));
    return 0;
}
