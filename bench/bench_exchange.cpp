// Spreadsheet figures at 10,000 and 50,000 records with 20 subjects each:
// the full export and the import of its file (database writes and the
// register refresh of the Import action included), each beside its floor
// measured in the same run, with the peak memory of the step itself. At
// 200,000 records, where the exported sheet unpacks to about 700 MB, the
// file is exported and imported once, and only the import is compared with
// its floor, to keep the run short.
//   export floor: libxlsxwriter with constant_memory writing the same cells
//                 (held in memory beforehand), and SQLite reading the rows;
//   import floor: the same XML parser (expat) reading the same sheet, each
//                 cell's texts made QStrings and dropped,
//                 plus the same inserts into SQLite alone.
// openpyxl (write_only and read_only, the same cell formats) reads the
// 10,000-record file and writes 2,000 rows as a further reference. Prints figures; asserts nothing
// about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "documentstable.h"
#include "numericlocale.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "spreadsheetexport.h"
#include "spreadsheetimport.h"
#include "workbook.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QXmlStreamReader>

#include <expat.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSubjects = 20;

QVariantMap documentOf(int i)
{
    const QStringList &surnames = lvtest::sampleSurnames();
    const QStringList &names = lvtest::sampleNames();
    return { { "isTemplate", 0 }, { "isDuplicate", 0 }, { "isExcellent", i % 10 == 0 ? 1 : 0 },
        { "fio1", surnames.at(i % 10) + QString::number(i) }, { "fio2", names.at(i % 7) },
        { "fio3", QStringLiteral("Отчество") },
        { "birthDate", QDate(2003, 1, 1).addDays(i % 700).toString(Qt::ISODate) },
        { "finishYear", QStringLiteral("2021") },
        { "classNumber", i % 2 ? QStringLiteral("11") : QStringLiteral("9") },
        { "classLetter", QStringLiteral("А") }, { "protocolNumber", QStringLiteral("15-у") },
        { "protocolDate", QStringLiteral("2021-06-25") }, { "regNumber", QString::number(i) },
        { "issueDate", QStringLiteral("2021-06-30") },
        { "zelNumber", QStringLiteral("0%1").arg(100000 + i) },
        { "addInfo", i % 3 ? QString() : QStringLiteral("Похвальный лист") } };
}

void fillRegister(int records)
{
    lvtest::insertSampleRecords(0, records, [&](int i) {
        lvtest::SampleRecord r;
        r.document = documentOf(i);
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

// The cells of the record sheet as the export writes them, row after row,
// in one character pool (each text ends with a zero byte).
struct SheetCells
{
    std::vector<char> pool;
    std::vector<size_t> cells; // start of each text in pool
    std::vector<size_t> rows; // first cell of each row; one more at the end
    std::vector<int> columns; // column (0-based) of each cell

    void add(int column, const QString &text)
    {
        const QByteArray b = text.toUtf8();
        cells.push_back(pool.size());
        columns.push_back(column);
        pool.insert(pool.end(), b.constData(), b.constData() + b.size() + 1);
    }
    void endRow() { rows.push_back(cells.size()); }
    const char *text(size_t cell) const { return pool.data() + cells[cell]; }
};

QString dotted(const QVariant &iso)
{
    const QDate d = QDate::fromString(iso.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Reads the register as the export does (records in name order, subjects in
// table order) and returns the time SQLite took.
double gatherCells(SheetCells *out)
{
    QElapsedTimer t;
    t.start();
    QHash<int, QVector<QPair<QString, QString>>> subjects;
    int pairs = 1;
    {
        QSqlQuery q(QSqlDatabase::database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT zelId, name, rate FROM ZelDetails"));
        while (q.next())
            subjects[q.value(0).toInt()].append({ q.value(1).toString(), q.value(2).toString() });
    }
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT zelId, fio1, fio2, fio3, birthDate, zelNumber, finishYear, "
                          "issueDate, classNumber, classLetter, protocolDate, protocolNumber, "
                          "regNumber, addInfo FROM ZelDocuments WHERE isTemplate = 0 "
                          "ORDER BY fio1, fio2, fio3"));
    for (const auto &s : subjects)
        pairs = std::max(pairs, int(s.size()));
    out->cells.clear();
    out->rows.clear();
    out->rows.push_back(0);
    const QStringList headers = { "Фамилия", "Имя", "Отчество", "Дата рождения", "Номер бланка",
        "Год окончания", "Дата выдачи", "Класс", "Буква класса", "Дата приказа", "Номер приказа",
        "Рег. номер", "Доп. сведения" };
    for (int c = 0; c < headers.size(); ++c)
        out->add(c, headers.at(c));
    for (int k = 0; k < pairs; ++k) {
        out->add(13 + 2 * k, QStringLiteral("Предмет"));
        out->add(14 + 2 * k, QStringLiteral("Оценка"));
    }
    out->endRow();
    // Each row goes to the pool as it is read (at 200,000 records a copy of
    // every row's texts first would take a gigabyte); the pool's time is
    // left out.
    QElapsedTimer pooling;
    qint64 poolNs = 0;
    while (q.next()) {
        QStringList row;
        for (int c = 1; c <= 13; ++c)
            row << ((c == 4 || c == 7 || c == 10) ? dotted(q.value(c)) : q.value(c).toString());
        for (const auto &p : subjects.value(q.value(0).toInt()))
            row << p.first << p.second;
        pooling.start();
        for (int c = 0; c < row.size(); ++c)
            out->add(c, row.at(c));
        out->endRow();
        poolNs += pooling.nsecsElapsed();
    }
    return lvtest::ms(t) - poolNs / 1e6;
}

// libxlsxwriter alone, constant_memory, the export's formats and widths.
double floorExport(const SheetCells &cells, const QString &path)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options {};
    options.constant_memory = 1;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *header = workbook_add_format(wb);
    lxw_format *body = workbook_add_format(wb);
    for (lxw_format *f : { header, body }) {
        format_set_font_name(f, "Times New Roman");
        format_set_font_size(f, 9);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_text_wrap(f);
        format_set_num_format(f, "@");
    }
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_align(body, LXW_ALIGN_LEFT);
    worksheet_set_column(ws, 0, 10, 16, nullptr);
    worksheet_set_row(ws, 0, 70, nullptr);
    for (size_t r = 0; r + 1 < cells.rows.size(); ++r)
        for (size_t c = cells.rows[r]; c < cells.rows[r + 1]; ++c)
            worksheet_write_string(
                ws, lxw_row_t(r), lxw_col_t(cells.columns[c]), cells.text(c), r ? body : header);
    workbook_close(wb);
    return lvtest::ms(t);
}

// What both parsers hand out for every cell of the sheet: its reference,
// type and style attributes and its value text (<v>, or the <t> runs of an
// inline string), each as a QString, as a reader of cells needs them.
struct ParsedCells
{
    int cells = 0;
    qint64 chars = 0; // of all four texts: both parsers must agree

    void add(const QString &r, const QString &t, const QString &s, const QString &value)
    {
        ++cells;
        chars += r.size() + t.size() + s.size() + value.size();
    }
};

// Feeds the sheet part of path to feed() in 64 KiB pieces, as the reader
// unpacks it; feed(nullptr, 0) marks the end.
template <class Feed> void feedSheet(const QString &path, Feed feed)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (zip && unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK) {
        std::vector<char> chunk(1 << 16);
        for (;;) {
            const int got = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
            if (got <= 0 || !feed(chunk.data(), got))
                break;
        }
        feed(nullptr, 0);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
}

double parseWithQt(const QString &path, ParsedCells *out)
{
    QElapsedTimer t;
    t.start();
    QXmlStreamReader x;
    QString r, type, style, value;
    bool inValue = false;
    auto drain = [&] {
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (token == QXmlStreamReader::Invalid)
                break;
            if (token == QXmlStreamReader::StartElement) {
                const QStringRef name = x.name();
                if (name == QLatin1String("c")) {
                    const QXmlStreamAttributes a = x.attributes();
                    r = a.value(QLatin1String("r")).toString();
                    type = a.value(QLatin1String("t")).toString();
                    style = a.value(QLatin1String("s")).toString();
                    value.clear();
                } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
                    inValue = true;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringRef name = x.name();
                if (name == QLatin1String("c"))
                    out->add(r, type, style, value);
                else if (name == QLatin1String("v") || name == QLatin1String("t"))
                    inValue = false;
            } else if (token == QXmlStreamReader::Characters && inValue) {
                value += x.text();
            }
        }
        return !x.hasError() || x.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    };
    feedSheet(path, [&](const char *data, int size) {
        if (!data)
            return drain();
        x.addData(QByteArray(data, size));
        return drain();
    });
    return lvtest::ms(t);
}

struct ExpatCells
{
    ParsedCells *out;
    QString r, type, style;
    std::string value;
    bool inValue = false;
};

double parseWithExpat(const QString &path, ParsedCells *out)
{
    QElapsedTimer t;
    t.start();
    ExpatCells state { out, {}, {}, {}, {}, false };
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void *user, const XML_Char *name, const XML_Char **attributes) {
            auto *s = static_cast<ExpatCells *>(user);
            if (std::strcmp(name, "c") == 0) {
                s->r.clear();
                s->type.clear();
                s->style.clear();
                s->value.clear();
                for (const XML_Char **a = attributes; *a; a += 2) {
                    if (std::strcmp(a[0], "r") == 0)
                        s->r = QString::fromUtf8(a[1]);
                    else if (std::strcmp(a[0], "t") == 0)
                        s->type = QString::fromUtf8(a[1]);
                    else if (std::strcmp(a[0], "s") == 0)
                        s->style = QString::fromUtf8(a[1]);
                }
            } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
                s->inValue = true;
            }
        },
        [](void *user, const XML_Char *name) {
            auto *s = static_cast<ExpatCells *>(user);
            if (std::strcmp(name, "c") == 0)
                s->out->add(s->r, s->type, s->style,
                    QString::fromUtf8(s->value.data(), int(s->value.size())));
            else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0)
                s->inValue = false;
        });
    XML_SetCharacterDataHandler(parser, [](void *user, const XML_Char *text, int size) {
        auto *s = static_cast<ExpatCells *>(user);
        if (s->inValue)
            s->value.append(text, size_t(size));
    });
    feedSheet(path, [&](const char *data, int size) {
        return XML_Parse(parser, data, size, data ? XML_FALSE : XML_TRUE) == XML_STATUS_OK;
    });
    XML_ParserFree(parser);
    return lvtest::ms(t);
}

// The two parsers over the same sheet, best of three each: the reader uses
// the faster.
void compareParsers(const QString &path)
{
    double qt = 1e100, expat = 1e100;
    ParsedCells a, b;
    for (int i = 0; i < 3; ++i) {
        a = {};
        b = {};
        qt = std::min(qt, parseWithQt(path, &a));
        expat = std::min(expat, parseWithExpat(path, &b));
    }
    std::printf("sheet parsers, same cells out (reference, type, style, value as QString), best "
                "of 3: QXmlStreamReader %.0f ms, expat %.0f ms (%d / %d cells, %s); expat %.2fx "
                "as fast\n",
        qt, expat, a.cells, b.cells,
        a.cells == b.cells && a.chars == b.chars ? "same texts" : "TEXTS DIFFER", qt / expat);
}

// The import's parser (expat) over the sheet part, streamed from the zip as
// the import reads it; every cell's texts are read as QStrings and dropped.
double floorRead(const QString &path, int *cellsRead)
{
    ParsedCells cells;
    const double ms = parseWithExpat(path, &cells);
    *cellsRead = cells.cells;
    return ms;
}

// The import's statements alone: one record and its subject rows a row,
// prepared once, a commit every 1,000 records.
double floorInserts(const SheetCells &cells)
{
    QSqlDatabase db = QSqlDatabase::database();
    QElapsedTimer t;
    t.start();
    QSqlQuery document(db), subject(db);
    document.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (fio1, fio2, fio3, birthDate, zelNumber, finishYear, issueDate, "
        "classNumber, protocolDate, protocolNumber, regNumber, isTemplate, isDuplicate, "
        "isExcellent, classLetter, addInfo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, "
        "?)"));
    subject.prepare(QStringLiteral("INSERT INTO ZelDetails (zelId, name, rate) VALUES (?, ?, ?)"));
    db.transaction();
    for (size_t r = 1; r + 1 < cells.rows.size(); ++r) {
        const size_t first = cells.rows[r];
        auto text = [&](int c) { return QString::fromUtf8(cells.text(first + size_t(c))); };
        const int order[] = { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 8, 12 };
        // The exported dates "dd.MM.yyyy" become "yyyy-MM-dd" by moving their
        // digits: the least any reader of them can do.
        auto iso = [](const QString &v) {
            return v.size() == 10
                ? v.mid(6, 4) + QLatin1Char('-') + v.mid(3, 2) + QLatin1Char('-') + v.left(2)
                : QString();
        };
        for (int k = 0; k < 13; ++k) {
            const QString v = text(order[k]);
            document.bindValue(k,
                (order[k] == 3 || order[k] == 6 || order[k] == 9) ? QVariant(iso(v))
                    : order[k] == 7                               ? QVariant(v.toInt())
                                                                  : QVariant(v));
        }
        document.exec();
        const int id = document.lastInsertId().toInt();
        for (size_t c = first + 13; c + 1 < cells.rows[r + 1]; c += 2) {
            subject.bindValue(0, id);
            subject.bindValue(1, QString::fromUtf8(cells.text(c)));
            const QString mark = QString::fromUtf8(cells.text(c + 1));
            bool ok = false;
            const int rate = mark.toInt(&ok);
            subject.bindValue(2, ok ? QVariant(rate) : QVariant(mark));
            subject.exec();
        }
        if (r % 1000 == 0) {
            db.commit();
            db.transaction();
        }
    }
    db.commit();
    return lvtest::ms(t);
}

// openpyxl in its streaming modes with the export's cell format.
const char *const kOpenpyxl = R"PY(
import sys, time, resource, openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font, Border, Side, Alignment
exported, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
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
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet()
thin = Side(style='thin')
font = Font(name='Times New Roman', size=9)
border = Border(left=thin, right=thin, top=thin, bottom=thin)
align = Alignment(horizontal='left', wrap_text=True)
def cell(v):
    c = WriteOnlyCell(ws, value=v)
    c.font = font
    c.border = border
    c.alignment = align
    c.number_format = '@'
    return c
for i in range(n):
    row = ['Фамилия%d' % i, 'Имя', 'Отчество', '01.01.2003', '0%d' % (100000 + i), '2021',
           '30.06.2021', '11', 'А', '25.06.2021', '15-у', str(i), '']
    for s in range(20):
        row += ['Предмет %d' % s, str(2 + (i + s) % 4)]
    ws.append([cell(v) for v in row])
wb.save(out)
write_ms = (time.perf_counter() - t) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print('%.0f %.0f %d %.1f' % (read_ms, write_ms, cells, peak))
)PY";

// Processor time of the process since start, in milliseconds: on a busy
// machine it tells the work apart from the waiting.
double cpuMs(std::clock_t start)
{
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

// Packed and unpacked bytes of the sheet part of path.
std::pair<qint64, qint64> sheetSizes(const QString &path)
{
    std::pair<qint64, qint64> sizes { 0, 0 };
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    unz_file_info64 info {};
    if (zip && unzLocateFile(zip, "xl/worksheets/sheet1.xml", 1) == UNZ_OK
        && unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
        sizes = { qint64(info.compressed_size), qint64(info.uncompressed_size) };
    if (zip)
        unzClose(zip);
    return sizes;
}

// One size. everything: also the export's floor and the two parsers side by
// side; without, the file is exported and imported once, and only the import
// is compared with its floor.
void runSize(const QString &root, int records, bool everything)
{
    using lvtest::ms;
    if (!lvtest::DatabaseFixture::freshDatabase()) {
        std::printf("no database\n");
        return;
    }
    QElapsedTimer t;
    t.start();
    fillRegister(records);
    std::printf("\n--- %d records: register filled (%d records, %d subject rows) in %.0f ms\n",
        records, count("ZelDocuments"), count("ZelDetails"), ms(t));

    // The export as the Export action runs it once the file is chosen, less
    // opening the file.
    const QString exported = root + QStringLiteral("/tmp/bench-export-%1.xlsx").arg(records);
    lvtest::resetPeakRss();
    const double rssStart = lvtest::peakRssSinceResetMiB();
    t.restart();
    bool written = false;
    {
        Workbook document(SpreadsheetExport::workbookMode(SpreadsheetExport::Full));
        SpreadsheetExport::fill(document, SpreadsheetExport::Full, {});
        written = document.saveAs(exported);
    }
    const double exportMs = ms(t);
    const double exportPeak = lvtest::peakRssSinceResetMiB() - rssStart;

    SheetCells cells;
    const double sqlMs = gatherCells(&cells);
    const auto sheet = sheetSizes(exported);
    std::printf("full export: %.0f ms, %s, %.1f MiB file (sheet part %.1f MiB unpacked, packed "
                "%.1f times), peak +%.1f MiB over the %.0f MiB before\n",
        exportMs, written ? "saved" : "NOT SAVED", QFileInfo(exported).size() / 1048576.0,
        sheet.second / 1048576.0, sheet.first ? double(sheet.second) / sheet.first : 0.0,
        exportPeak, rssStart);
    if (everything) {
        const double writerMs = floorExport(cells, root + QStringLiteral("/tmp/bench-floor.xlsx"));
        std::printf(
            "  floor: libxlsxwriter constant_memory alone %.0f ms; SQLite reading the rows %.0f "
            "ms\n"
            "  ratio %.2f to the writer alone, %.2f to writer + SQLite (target <= 1.3x the "
            "writer, peak <= 100 MiB)\n",
            writerMs, sqlMs, exportMs / writerMs, exportMs / (writerMs + sqlMs));
    }
    std::fflush(stdout);

    // The import as the Import action runs it once the file is chosen: the
    // records stored, then the register refreshed.
    if (!lvtest::DatabaseFixture::freshDatabase())
        return;
    {
        DocumentsTable table;
        // What the steps before left to write goes to disk first, untimed,
        // so that neither the import's commits nor the floor's wait for it.
        ::sync();
        lvtest::resetPeakRss();
        const double before = lvtest::peakRssSinceResetMiB();
        t.restart();
        const std::clock_t cpu = std::clock();
        const SpreadsheetImport::Result result = SpreadsheetImport::importFile(exported);
        const double storeMs = ms(t);
        table.updateNewRecords();
        const double importMs = ms(t);
        const double importCpuMs = cpuMs(cpu);
        const double importPeak = lvtest::peakRssSinceResetMiB() - before;

        int cellsRead = 0;
        const std::clock_t floorCpu = std::clock();
        const double readMs = floorRead(exported, &cellsRead);
        double floorCpuMs = cpuMs(floorCpu);
        lvtest::DatabaseFixture::freshDatabase();
        ::sync();
        const std::clock_t insertCpu = std::clock();
        const double insertMs = floorInserts(cells);
        floorCpuMs += cpuMs(insertCpu);
        if (everything)
            compareParsers(exported);
        const bool everyRecord = result.recordsStored == records
            && result.subjectsStored == records * kSubjects && result.errorLines.isEmpty();
        std::printf(
            "import with register refresh: %.0f ms (refresh %.0f ms), %d records, %d subject "
            "rows, %d error lines, %d rows shown (%s)%s%s, peak +%.1f MiB over the %.0f MiB "
            "before\n"
            "  floor: the same parser reading the sheet %.0f ms (%d cells) + the same inserts "
            "%.0f ms = %.0f ms\n"
            "  ratio %.2f (target <= 1.5x, peak <= 150 MiB); processor time %.0f against %.0f "
            "ms, %.2f\n",
            importMs, importMs - storeMs, result.recordsStored, result.subjectsStored,
            int(result.errorLines.size()), table.proxy()->rowCount(),
            everyRecord ? "every record stored" : "NOT EVERY RECORD",
            result.readable ? "" : ", unreadable: ", qPrintable(result.readError), importPeak,
            before, readMs, cellsRead, insertMs, readMs + insertMs, importMs / (readMs + insertMs),
            importCpuMs, floorCpuMs, importCpuMs / floorCpuMs);
        for (int i = 0; i < std::min(3, int(result.errorLines.size())); ++i)
            std::printf("  %s", qPrintable(result.errorLines.at(i)));
    }

    if (records <= 10000) {
        // openpyxl writing styled cells is slow: 2,000 rows show its pace.
        QByteArray out, err;
        const int rc = lvtest::runPython(QString::fromUtf8(kOpenpyxl),
            { exported, root + QStringLiteral("/tmp/bench-openpyxl.xlsx"), QStringLiteral("2000") },
            &out, &err, 600000);
        if (rc == 0) {
            const QList<QByteArray> f = out.trimmed().split(' ');
            std::printf(
                "openpyxl (streaming modes, same formats): reads the exported file in %s ms "
                "(%s cells), writes 2,000 rows of the sheet in %s ms, peak RSS %s MiB\n",
                f.value(0).constData(), f.value(2).constData(), f.value(1).constData(),
                f.value(3).constData());
        } else {
            std::printf("openpyxl failed (%d): %s\n", rc, err.constData());
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const QString root = lvtest::isolateEnvironment("bench_exchange");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    std::printf("spreadsheet exchange benchmark: %d subjects a record; peaks are the step's own "
                "growth of resident memory\n",
        kSubjects);
    for (int records : { 10000, 50000 })
        runSize(root, records, true);
    runSize(root, 200000, false);
    lvtest::cleanupEnvironment();
    return 0;
}
