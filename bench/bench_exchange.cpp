// Spreadsheet figures over 10,000 records with 20 subjects each: the full
// export and the import of its file (database writes included), beside
// openpyxl writing and reading the same data in the same run, and peak
// memory. Prints figures; asserts nothing about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "producttypeinfo.h"
#include "spreadsheetexport.h"
#include "spreadsheetimport.h"
#include "workbook.h"
#include "workbookreader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

namespace {

constexpr int kRecords = 10000;
constexpr int kSubjects = 20;

void fillRegister()
{
    const QStringList &surnames = lvtest::sampleSurnames();
    const QStringList &names = lvtest::sampleNames();
    lvtest::insertSampleRecords(0, kRecords, [&](int i) {
        lvtest::SampleRecord r;
        r.document = {{"isTemplate", 0},
                      {"isDuplicate", 0},
                      {"isExcellent", i % 10 == 0 ? 1 : 0},
                      {"fio1", surnames.at(i % 10) + QString::number(i)},
                      {"fio2", names.at(i % 7)},
                      {"fio3", QStringLiteral("Отчество")},
                      {"birthDate", QDate(2003, 1, 1).addDays(i % 700).toString(Qt::ISODate)},
                      {"finishYear", QStringLiteral("2021")},
                      {"classNumber", i % 2 ? QStringLiteral("11") : QStringLiteral("9")},
                      {"classLetter", QStringLiteral("А")},
                      {"protocolNumber", QStringLiteral("15-у")},
                      {"protocolDate", QStringLiteral("2021-06-25")},
                      {"regNumber", QString::number(i)},
                      {"issueDate", QStringLiteral("2021-06-30")},
                      {"zelNumber", QStringLiteral("0%1").arg(100000 + i)},
                      {"addInfo", i % 3 ? QString() : QStringLiteral("Похвальный лист")}};
        r.subjects = lvtest::sampleSubjects(kSubjects, [i](int s) {
            return s == 19 ? QStringLiteral("зачтено") : QString::number(2 + (i + s) % 4);
        });
        return r;
    });
}

int count(const QString &table)
{
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// openpyxl writes the same sheet (10,000 rows of 13 fixed columns and 20
// pairs) and reads the exported file cell by cell; it reports its own times
// and peak memory.
const char *const kBaseline = R"PY(
import sys, time, resource, openpyxl
exported, out = sys.argv[1], sys.argv[2]
t = time.perf_counter()
wb = openpyxl.load_workbook(exported, read_only=True)
ws = wb.active
cells = 0
for row in ws.iter_rows(values_only=True):
    for v in row:
        if v is not None:
            cells += 1
read_ms = (time.perf_counter() - t) * 1000
t = time.perf_counter()
wb = openpyxl.Workbook()
ws = wb.active
for i in range(10000):
    row = ['Фамилия%d' % i, 'Имя', 'Отчество', '01.01.2003', '0%d' % (100000 + i), '2021',
           '30.06.2021', '11', 'А', '25.06.2021', '15-у', str(i), '']
    for s in range(20):
        row += ['Предмет %d' % s, str(2 + (i + s) % 4)]
    ws.append(row)
wb.save(out)
write_ms = (time.perf_counter() - t) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print('%.0f %.0f %d %.1f' % (read_ms, write_ms, cells, peak))
)PY";

} // namespace

using lvtest::ms;

int main(int argc, char **argv)
{
    const QString root = lvtest::isolateEnvironment("bench_exchange");
    QApplication app(argc, argv);
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    if (!lvtest::DatabaseFixture::freshDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }

    QElapsedTimer t;
    t.start();
    fillRegister();
    std::printf("register filled: %d records, %d subject rows in %.0f ms\n", count("ZelDocuments"),
                count("ZelDetails"), ms(t));
    const double rssBefore = lvtest::peakRssMiB();

    const QString exported = root + QStringLiteral("/tmp/bench-export.xlsx");
    t.restart();
    // The export as the Export action runs it once the file is chosen, less
    // opening the file.
    Workbook document;
    SpreadsheetExport::fill(document, SpreadsheetExport::Full, {});
    const bool written = document.saveAs(exported);
    const double exportMs = ms(t);
    const double rssExport = lvtest::peakRssMiB();
    std::printf("full export (target < 3000 ms): %.0f ms, %s, %.1f MiB file, peak RSS %.1f MiB "
                "(%.1f before)\n",
                exportMs, written ? "saved" : "NOT SAVED", QFileInfo(exported).size() / 1048576.0,
                rssExport, rssBefore);

    {
        t.restart();
        WorkbookReader reader;
        const bool read = reader.open(exported);
        std::printf("  of the import: reading the workbook alone %.0f ms, %d cells%s\n", ms(t),
                    reader.cellCount(), read ? "" : " (FAILED)");
    }

    if (!lvtest::DatabaseFixture::freshDatabase())
        return 1;
    t.restart();
    const SpreadsheetImport::Result result = SpreadsheetImport::importFile(exported);
    const double importMs = ms(t);
    std::printf("import incl. database writes (target < 5000 ms): %.0f ms, %d records, %d subject "
                "rows stored, %d error lines, peak RSS %.1f MiB\n",
                importMs, result.recordsStored, result.subjectsStored, int(result.errorLines.size()),
                lvtest::peakRssMiB());

    QByteArray out, err;
    t.restart();
    const int rc = lvtest::runPython(QString::fromUtf8(kBaseline),
                                     {exported, root + QStringLiteral("/tmp/bench-openpyxl.xlsx")},
                                     &out, &err, 600000);
    const double pyMs = ms(t);
    if (rc == 0) {
        const QList<QByteArray> f = out.trimmed().split(' ');
        std::printf("baseline openpyxl: reads the exported file in %s ms (%s cells), writes the same "
                    "sheet in %s ms, peak RSS %s MiB (process %.0f ms)\n",
                    f.value(0).constData(), f.value(2).constData(), f.value(1).constData(),
                    f.value(3).constData(), pyMs);
    } else {
        std::printf("baseline openpyxl failed (%d): %s\n", rc, err.constData());
    }
    lvtest::cleanupEnvironment();
    return 0;
}
