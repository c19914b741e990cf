// Feeds bytes to the atlas reader as the JSON description of a sprite sheet
// in a project. The sheet images it may name are small files beside it;
// every frame it lists is drawn, and each picture drawn must have the
// frame's source size within the image limits.

#include "fuzz/fuzzrun.h"
#include "fuzz/sidefilechecks.h"

namespace {

QString project;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    project = FuzzRun::start(argc, argv);
    SideFileChecks::writeAtlasProject(project);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!SideFileChecks::writeBytes(SideFileChecks::atlasPath(project), bytes))
        return 0;
    FuzzRun::check(SideFileChecks::atlasProblem(project));
    return 0;
}
