// Feeds bytes to the entity's stack-file reader (.kelm: the character maps
// and palettes to put in force). The map list must be taken whole or not at
// all, and a refused file must leave the active maps as they were. The dock's
// own reading of a stack file, in the editor, is the same few lines.

#include "fuzz/fuzzrun.h"
#include "fuzz/sidefilechecks.h"

namespace {

QString project;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    project = FuzzRun::start(argc, argv);
    SideFileChecks::writeStackProject(project);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (!SideFileChecks::writeBytes(SideFileChecks::stackPath(project), bytes))
        return 0;
    FuzzRun::check(SideFileChecks::stackFileProblem(project));
    return 0;
}
