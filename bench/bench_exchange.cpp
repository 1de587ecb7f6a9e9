// Spreadsheet figures over 10,000 records with 20 subjects each: the full
// export and the import of its file (database writes included), beside
// openpyxl writing and reading the same data in the same run, and peak
// memory. Prints figures; asserts nothing about time.

#include "databasefixture.h"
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

const char *const kSurnames[] = {"Иванов", "Петров", "Сидоров", "Смирнов", "Кузнецов",
                                 "Попов", "Васильев", "Соколов", "Михайлов", "Новиков"};
const char *const kNames[] = {"Иван", "Пётр", "Анна", "Мария", "Сергей", "Ольга", "Дмитрий"};
const char *const kSubjectNames[] = {"Русский язык", "Литература", "Алгебра", "Геометрия",
                                     "История", "Обществознание", "География", "Биология",
                                     "Физика", "Химия", "Информатика", "Английский язык",
                                     "Физическая культура", "ОБЖ", "Технология", "Музыка",
                                     "ИЗО", "Астрономия", "Родной язык", "Право"};

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

void fillRegister()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery doc(db), det(db);
    doc.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (isTemplate, isDuplicate, isExcellent, fio1, fio2, fio3, "
        "birthDate, finishYear, classNumber, classLetter, protocolNumber, protocolDate, regNumber, "
        "issueDate, zelNumber, addInfo) VALUES (0, 0, ?, ?, ?, ?, ?, '2021', ?, ?, ?, "
        "'2021-06-25', ?, '2021-06-30', ?, ?)"));
    det.prepare(QStringLiteral("INSERT INTO ZelDetails (zelId, name, rate) VALUES (?, ?, ?)"));
    for (int i = 0; i < kRecords; ++i) {
        doc.addBindValue(i % 10 == 0 ? 1 : 0);
        doc.addBindValue(QString::fromUtf8(kSurnames[i % 10]) + QString::number(i));
        doc.addBindValue(QString::fromUtf8(kNames[i % 7]));
        doc.addBindValue(QStringLiteral("Отчество"));
        doc.addBindValue(QDate(2003, 1, 1).addDays(i % 700).toString(Qt::ISODate));
        doc.addBindValue(i % 2 ? QStringLiteral("11") : QStringLiteral("9"));
        doc.addBindValue(QStringLiteral("А"));
        doc.addBindValue(QStringLiteral("15-у"));
        doc.addBindValue(QString::number(i));
        doc.addBindValue(QStringLiteral("0%1").arg(100000 + i));
        doc.addBindValue(i % 3 ? QString() : QStringLiteral("Похвальный лист"));
        doc.exec();
        const int id = doc.lastInsertId().toInt();
        for (int s = 0; s < kSubjects; ++s) {
            det.addBindValue(id);
            det.addBindValue(QString::fromUtf8(kSubjectNames[s]));
            det.addBindValue(s == 19 ? QStringLiteral("зачтено") : QString::number(2 + (i + s) % 4));
            det.exec();
        }
    }
    db.commit();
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
