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

#ifdef KELVANE_FUZZ_JSON
// Key arrays are read straight from the text where they can be. The same text with
// every "key" member spelled with an escape, the same to Qt's parser, goes through
// the general reader: it must open and save to the same bytes.
void checkKeyArraysReadAlike(const uint8_t* data, size_t size, const QString& saved)
{
    QByteArray general(reinterpret_cast<const char*>(data), int(size));
    general.replace("\"key\"", "\"k\\u0065y\"");
    if (general.size() == int(size))
        return;
    const QString input = folder + QStringLiteral("general") + QLatin1String(extension);
    const QString output = folder + QStringLiteral("general_output") + QLatin1String(extension);
    if (!writeInput(input, reinterpret_cast<const uint8_t*>(general.constData()), size_t(general.size())))
        return;
    SideFileChecks::ProjectDocument open(folder);
    if (!open.document.openFile(input)) {
        FuzzRun::check(QStringLiteral("the general reader refused what the key reader read: ") + input);
        return;
    }
    if (!open.document.saveFile(open.document.filePath(), output, false, false)) {
        FuzzRun::check(QStringLiteral("save failed: ") + output);
        return;
    }
    QFile direct(saved);
    QFile through(output);
    if (!direct.open(QIODevice::ReadOnly) || !through.open(QIODevice::ReadOnly) || direct.readAll() != through.readAll())
        FuzzRun::check(QStringLiteral("the key reader and the general reader differ: ") + input);
}
#endif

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
#ifdef KELVANE_FUZZ_JSON
        checkKeyArraysReadAlike(data, size, output);
#endif
    }
    KelvaneSettings::pixelArtMode = false;
    return 0;
}
