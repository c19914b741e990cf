// Feeds bytes to the palette readers as an image in the project's
// "_palettes/" folder: read as a palette, applied to indexed images, and
// recoloured itself as a project image. The chunk checksums of PNG input are
// set right first, so that mutations reach past the checksum test.

#include "fuzz/fuzzrun.h"
#include "fuzz/pngchecksums.h"
#include "fuzz/sidefilechecks.h"

namespace {

QString project;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    project = FuzzRun::start(argc, argv);
    SideFileChecks::writePaletteProject(project);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!SideFileChecks::writeBytes(SideFileChecks::palettePath(project), PngChecksums::withChunkChecksums(bytes)))
        return 0;
    FuzzRun::check(SideFileChecks::paletteProblem(project));
    return 0;
}
