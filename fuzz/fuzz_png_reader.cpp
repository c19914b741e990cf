// Feeds bytes to the PNG reader as a picture of the project folder: judged
// first as the program judges a picture, then read whole and as a thumbnail
// (fuzz/pngreaderchecks.h). The chunk checksums of PNG input are set right
// first, so that mutations reach past the checksum test.

#include "fuzz/fuzzrun.h"
#include "fuzz/pngchecksums.h"
#include "fuzz/pngreaderchecks.h"

#include <QFile>

namespace {

QString picture;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    picture = FuzzRun::start(argc, argv) + QStringLiteral("x.png");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = PngChecksums::set(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    QFile file(picture);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    FuzzRun::check(PngReaderChecks::problem(picture));
    return 0;
}
