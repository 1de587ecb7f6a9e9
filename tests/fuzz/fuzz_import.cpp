// Workbooks as they come from outside, imported into a register of their own.
#include "database.h"
#include "databasefixture.h"
#include "fuzzinput.h"
#include "numericlocale.h"
#include "spreadsheetimport.h"
#include "testenvironment.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    lvtest::isolateEnvironment("fuzz_import");
    lvfuzz::quietQtLogging();
    new QApplication(*argc, *argv);
    resetNumericLocale(); // as the program does
    if (!lvtest::DatabaseFixture::freshDatabase())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = lvtest::isolatedRoot() + QStringLiteral("/input.xlsx");
    lvfuzz::writeInput(path, data, size);
    const SpreadsheetImport::Result result = SpreadsheetImport::importFile(path);
    (void)SpreadsheetImport::resultText(result);
    // The next input starts from an empty register.
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM ZelDetails"));
    q.exec(QStringLiteral("DELETE FROM ZelDocuments"));
    return 0;
}
