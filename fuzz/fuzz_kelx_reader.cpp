// Feeds bytes to the project reader as a project file: .kelx, or .kelj when
// built with KELVANE_FUZZ_JSON. A document that opens must be sane and must
// save to a file of the same form that opens again.

#include <QFile>
#include <QUndoStack>

#include "document/kelxdata.h"
#include "fuzz/fuzzrun.h"
#include "fuzz/projectsanity.h"
#include "fuzz/sidefilechecks.h"
#include "model/kelvanesettings.h"

namespace {

#ifdef KELVANE_FUZZ_JSON
const char* const extension = ".kelj";
#else
const char* const extension = ".kelx";
#endif

QString folder;

bool writeInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    folder = FuzzRun::start(argc, argv);
    KelvaneSettings::showMessageAboutMissingImages = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = folder + QStringLiteral("input") + QLatin1String(extension);
    const QString output = folder + QStringLiteral("output") + QLatin1String(extension);
    if (!writeInput(input, data, size))
        return 0;
    // Readers reach the main document through the editor's hooks, as in the program.
    SideFileChecks::ProjectDocument open(folder);
    KelxData& document = open.document;
    if (document.openFile(input)) {
        FuzzRun::check(projectInsanity(document));
        if (!document.saveFile(document.filePath(), output, false, false))
            FuzzRun::check(QStringLiteral("save failed: ") + output);
        SideFileChecks::ProjectDocument again(folder);
        if (!again.document.openFile(output))
            FuzzRun::check(QStringLiteral("saved project does not open: ") + output);
    }
    KelvaneSettings::pixelArtMode = false;
    return 0;
}
