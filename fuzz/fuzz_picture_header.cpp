// Feeds bytes to the picture header reader and the image gate as a file
// under every name a picture may have: the header reader, the file's check,
// the thumbnail and the decode (of pictures whose decode is small) must
// agree, and stay within the allocation and time limits the run gives. The
// chunk checksums of PNG input are set right first, so that mutations reach
// the decoders past their checksum test.

#include <QtGlobal>

#include "fuzz/fuzzrun.h"
#include "fuzz/picturechecks.h"
#include "fuzz/pngchecksums.h"

namespace {

QString folder;

// The gate writes every refusal on stderr: thousands a second here.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    folder = FuzzRun::start(argc, argv);
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    FuzzRun::check(PictureChecks::pictureProblem(folder, PngChecksums::set(bytes)));
    return 0;
}
