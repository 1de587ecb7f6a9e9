// Workbooks as they come from outside, read whole by the workbook reader.
#include "fuzzinput.h"
#include "workbookreader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    lvfuzz::quietQtLogging();
    new QCoreApplication(*argc, *argv);
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("input.xlsx"));
    lvfuzz::writeInput(path, data, size);
    WorkbookReader reader;
    if (!reader.open(path))
        return 0;
    // Every cell the sheet holds, as the import asks for them.
    for (int r = 1; r <= reader.lastRow(); ++r) {
        for (int c = 1; c <= reader.lastColumn(); ++c) {
            if (reader.hasCell(r, c))
                (void)reader.cell(r, c).text.size();
        }
    }
    return 0;
}
