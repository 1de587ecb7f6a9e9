// Figures of the two per-record workbooks: the control draft of 1,000 and
// of 10,000 records with 20 subjects each (a sheet a record; its time must
// grow linearly), and the FRDO export of 10,000 and 50,000 records beside
// libxlsxwriter writing the same cells with constant_memory in the same run
// (the floor), each from writing the workbook to the saved file, with the
// step's own peak memory. openpyxl writing workbooks of the same shape is a
// further reference. Prints figures; asserts nothing about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "controldraftexport.h"
#include "database.h"
#include "exportrecordset.h"
#include "frdoexport.h"
#include "numericlocale.h"
#include "producttypeinfo.h"
#include "sheetname.h"
#include "subjecttable.h"
#include "workbook.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace {

// The register only grows during a run: main adds records 0 to 999, then 1,000 to 9,999, then
// 10,000 to 49,999, so each of these three sizes must be larger than the one before. The larger
// draft size is also the smaller FRDO size. The printed text says "1,000-record time" literally
// and has to follow a change of the first constant.
constexpr int kDraftRecords = 1000;
constexpr int kDraftRecordsLarge = 10000;
constexpr int kFrdoRecords = 50000;
// addRecords gives the text mark to subject index 19, the last one only while this is 20, and the
// openpyxl script below has its own literal 20.
constexpr int kSubjects = 20;

// Few surnames and first names, so that many pupils share a full name and
// the sheet names need their numbered suffixes.
const QStringList kNames{"Иван", "Пётр", "Сергей", "Дмитрий", "Александр", "Михаил", "Никита"};
// The list lengths are tied to the moduli in addRecords (11 surnames, 7 names, 4 patronymics),
// since at() needs a valid index. The three share no factor, so a full name comes back after 11 *
// 7 * 4 = 308 records: three or four times among 1,000 records, 32 or 33 times among 10,000.
const QStringList kPatronymics{"Иванович", "Петрович", "Сергеевич", "Вениаминович"};

// Adds records from..to-1, each with FRDO data (every fifth a duplicate)
// and 20 subjects, in one transaction.
void addRecords(int from, int to)
{
    // The first ten common surnames and one too long for a sheet name.
    const QStringList surnames =
        lvtest::sampleSurnames().mid(0, 10) << QStringLiteral("Константинопольский");
    // Each value depends on the record number i alone, so a range added by a later call continues
    // the series as if all had been added at once.
    lvtest::insertSampleRecords(from, to, [&](int i) {
        lvtest::SampleRecord r;
        // Record 13, for instance, gets surname index 2, name index 6, patronymic index 1, birth
        // date 2003-01-14 and number "0100013". Its addInfo is empty because 13 is not a multiple
        // of 3; two records in three are like that.
        r.document = {{"isTemplate", 0},
                      {"isExcellent", i % 10 == 0 ? 1 : 0},
                      {"fio1", surnames.at(i % 11)},
                      {"fio2", kNames.at(i % 7)},
                      {"fio3", kPatronymics.at(i % 4)},
                      {"birthDate", QDate(2003, 1, 1).addDays(i % 700).toString(Qt::ISODate)},
                      {"finishYear", QStringLiteral("2021")},
                      {"classNumber", QStringLiteral("11")},
                      {"classLetter", QStringLiteral("А")},
                      {"regNumber", QString::number(i)},
                      {"issueDate", QStringLiteral("2021-06-30")},
                      {"zelNumber", QStringLiteral("0%1").arg(100000 + i)},
                      {"addInfo", i % 3 ? QString() : QStringLiteral("Похвальный лист")}};
        // Marks run from 2 to 5: record 13 has 2 + 17 % 4 = 3 in subject 4. The last subject has a
        // word instead of a number, so both kinds of mark pass through the exports.
        r.subjects = lvtest::sampleSubjects(kSubjects, [i](int s) {
            return s == 19 ? QStringLiteral("зачтено") : QString::number(2 + (i + s) % 4);
        });
        // Only docNumber and StateDuplicate change from record to record. The fields of the
        // original document are filled in whether or not the record is a duplicate.
        r.frdo = {{"sexIsMale", 1},
                  {"citizenship", QStringLiteral("643")},
                  {"snils", QStringLiteral("123-456-789 01")},
                  {"yearElistment", QStringLiteral("2010")},
                  {"studyPeriod", QStringLiteral("11")},
                  {"docSerial", QStringLiteral("05")},
                  {"docNumber", QString::number(1000000 + i)},
                  {"docName", QStringLiteral("Аттестат о среднем общем образовании")},
                  {"docType", QStringLiteral("Аттестат")},
                  {"educationLevel", QStringLiteral("Среднее общее образование")},
                  {"StateDuplicate", i % 5 == 0 ? 1 : 0},
                  {"docNameOrig", QStringLiteral("Аттестат")},
                  {"issueDateOrig", QStringLiteral("2019-06-20")},
                  {"docSerialOrig", QStringLiteral("04")},
                  {"docNumberOrig", QStringLiteral("7654321")},
                  {"regNumberOrig", QStringLiteral("42")},
                  {"fio1orig", QStringLiteral("Старов")},
                  {"fio2orig", QStringLiteral("Иван")},
                  {"fio3orig", QStringLiteral("Иванович")},
                  {"changingNumber", QStringLiteral("999")},
                  {"studyForm", QStringLiteral("Очная")},
                  {"studyForm2", QStringLiteral("Очная")},
                  {"paySource", QStringLiteral("Бюджет")},
                  {"confirmation1", 1},
                  {"confirmation2", 0},
                  {"confirmation3", 1}};
        return r;
    });
}

// What the control draft writes on one record's sheet, read from the
// register before the floor's clock starts.
struct DraftSheet
{
    // Unique within the workbook: it comes from the name registry and may differ from fullName.
    QByteArray name;
    // Texts are kept as UTF-8 because libxlsxwriter takes zero-terminated UTF-8 strings;
    // constData() of a QByteArray can be passed to it without any conversion under the clock.
    QByteArray fullName;
    QByteArray birthDate;
    QByteArray zelNumber;
    QByteArray addInfo;
    // The whole confirmation sentence with the full name already put in, so that the floor does no
    // text building.
    QByteArray confirmation;
    // Subject and mark, in the order they are written. Their number decides where the closing rows
    // of the sheet start.
    std::vector<std::pair<QByteArray, QByteArray>> subjects;
};

// Collects the texts through the program's own record set, subject table and sheet name registry,
// so that the floor writes what the program derives from the same register. The sheets keep the
// order of the record set. firstSheet must not be null; it receives the name of the sheet that
// comes before the pupils' sheets.
std::vector<DraftSheet> draftSheets(QByteArray *firstSheet)
{
    std::vector<DraftSheet> sheets;
    ExportRecordSet records({});
    // Built once before the loop; each record then looks up its own subjects by zelId.
    const SubjectTable subjects(SubjectTable::detailsViewQuery());
    // A temporary workbook tells which sheet names a new one already has. They go into the
    // registry as taken, so no pupil's sheet can clash with the opening sheet.
    const QStringList existing = Workbook().sheetNames();
    *firstSheet = existing.value(0).toUtf8();
    SheetName::Registry names(existing);
    while (records.next()) {
        DraftSheet sheet;
        const QString fullName = records.fullName();
        // The result depends on the names taken earlier, so this must run once for each record and
        // in record order. libxlsxwriter returns no worksheet for a repeated name or one over 31
        // characters, and draftFloor uses the returned pointer directly.
        sheet.name = names.take(fullName).toUtf8();
        sheet.fullName = fullName.toUtf8();
        sheet.birthDate = records.date(QStringLiteral("birthDate")).toUtf8();
        sheet.zelNumber = records.text(QStringLiteral("zelNumber")).toUtf8();
        sheet.addInfo = records.text(QStringLiteral("addInfo")).toUtf8();
        sheet.confirmation
            = QStringLiteral("Я, %1, подтверждаю вышеизложенные данные").arg(fullName).toUtf8();
        // The exporter's own helper supplies the pairs, so a change in how it words subjects or
        // marks reaches the floor as well.
        for (const auto &subject : ControlDraftExport::subjectsOf(subjects, records.zelId()))
            sheet.subjects.emplace_back(subject.first.toUtf8(), subject.second.toUtf8());
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// libxlsxwriter alone writing the control draft's sheets, in the same
// in-memory mode and call order as the program (row heights, merged ranges,
// then the texts row by row), from texts read beforehand: the library's own
// share of the draft, and how that share grows with the sheets.
double draftFloor(const QString &path, const std::vector<DraftSheet> &sheets,
    const QByteArray &firstSheet, const QByteArray &orgName, const QByteArray &director)
{
    // The clock covers the library's work from creating the workbook to closing it; all the texts
    // are ready as bytes by now.
    QElapsedTimer t;
    t.start();
    // options holds only a pointer to this text, so it needs a named variable that is still alive
    // when workbook_new_opt reads it.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    // Zeroed options leave constant_memory off. The code below depends on that: it merges ranges
    // down the whole sheet and then goes back to row 0 for the texts, while constant_memory
    // accepts rows in ascending order only.
    lxw_workbook_options options {};
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
    lxw_format *title = workbook_add_format(wb);
    format_set_text_wrap(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_font_size(title, 18);
    // Used for the two long texts, the organisation name and the additional information, whose
    // rows get a height of their own.
    lxw_format *wrappedTop = workbook_add_format(wb);
    format_set_text_wrap(wrappedTop);
    format_set_align(wrappedTop, LXW_ALIGN_VERTICAL_TOP);

    lxw_worksheet *ws = workbook_add_worksheet(wb, firstSheet.constData());
    // The range A1:I40 is merged with empty text, and the title then goes into its top-left cell,
    // the one whose content a merged range shows.
    worksheet_merge_range(ws, 0, 0, 39, 8, "", nullptr);
    worksheet_write_string(ws, 0, 0, "Контрольный черновик", title);

    // FirstSubjectRow counts from 1 as a spreadsheet does, libxlsxwriter from 0. The fixed part of
    // the sheet fills rows 0 to 7, so the subjects must start below it or the merged ranges would
    // overlap.
    const int first = ControlDraftExport::FirstSubjectRow - 1;
    for (const DraftSheet &sheet : sheets) {
        ws = workbook_add_worksheet(wb, sheet.name.constData());
        const int count = int(sheet.subjects.size());
        // First row after the subjects. With first at 8 and 20 subjects it is 28, which is sheet
        // row 29, where the openpyxl script puts the same label. Without subjects it equals first
        // and the closing rows follow the fixed part at once.
        const int f = first + count; // zero-based
        worksheet_set_row(ws, 5, 54, nullptr);
        // The row of the additional information gets its height from the exporter, which works it
        // out from the number of subjects.
        worksheet_set_row(
            ws, lxw_row_t(f + 1), ControlDraftExport::additionalInfoHeight(count), nullptr);
        // Each triple is a row, its first column and its last column, all from 0: { 3, 2, 8 } is
        // C4:I4.
        const int merges[][3] = { { 0, 1, 8 }, { 1, 0, 1 }, { 2, 0, 3 }, { 3, 0, 1 }, { 3, 2, 8 },
            { 4, 0, 5 }, { 5, 0, 8 }, { 6, 0, 1 }, { 6, 2, 8 }, { 7, 0, 1 } };
        for (const auto &m : merges)
            worksheet_merge_range(ws, lxw_row_t(m[0]), lxw_col_t(m[1]), lxw_row_t(m[0]),
                lxw_col_t(m[2]), "", nullptr);
        // A subject row is split in two: columns 0 to 5 for the subject and 6 to 8 for its mark.
        for (int r = first; r < f; ++r) {
            worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r), 5, "", nullptr);
            worksheet_merge_range(ws, lxw_row_t(r), 6, lxw_row_t(r), 8, "", nullptr);
        }
        worksheet_merge_range(ws, lxw_row_t(f), 0, lxw_row_t(f), 2, "", nullptr);
        // Additional information, confirmation and signature line, each over the full width of
        // nine columns.
        for (int r = f + 1; r <= f + 3; ++r)
            worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r), 8, "", nullptr);

        // Each text goes to the first column of its merged range, such as column 2 in row 3 for
        // the range from 2 to 8; a text in any other cell of a range would not be seen.
        worksheet_write_string(ws, 0, 0, "ФИО", nullptr);
        worksheet_write_string(ws, 0, 1, sheet.fullName.constData(), nullptr);
        worksheet_write_string(ws, 1, 0, "Дата рождения:", nullptr);
        worksheet_write_string(ws, 1, 2, sheet.birthDate.constData(), nullptr);
        worksheet_write_string(ws, 2, 0, "Аттестат и приложение к аттестату:", nullptr);
        worksheet_write_string(ws, 3, 0, "Серия и номер:", nullptr);
        worksheet_write_string(ws, 3, 2, sheet.zelNumber.constData(), nullptr);
        worksheet_write_string(
            ws, 4, 0, "Наименование учебного заведения выдавшего документ", nullptr);
        worksheet_write_string(ws, 5, 0, orgName.constData(), wrappedTop);
        worksheet_write_string(ws, 6, 0, "ФИО директора:", nullptr);
        worksheet_write_string(ws, 6, 2, director.constData(), nullptr);
        worksheet_write_string(ws, 7, 0, "Список дисциплин:", nullptr);
        for (int i = 0; i < count; ++i) {
            worksheet_write_string(
                ws, lxw_row_t(first + i), 0, sheet.subjects[size_t(i)].first.constData(), nullptr);
            worksheet_write_string(
                ws, lxw_row_t(first + i), 6, sheet.subjects[size_t(i)].second.constData(), nullptr);
        }
        worksheet_write_string(ws, lxw_row_t(f), 0, "Дополнительные сведения:", nullptr);
        // When addInfo is empty, the library writes a blank cell that carries only the format.
        worksheet_write_string(ws, lxw_row_t(f + 1), 0, sheet.addInfo.constData(), wrappedTop);
        worksheet_write_string(ws, lxw_row_t(f + 2), 0, sheet.confirmation.constData(), nullptr);
        worksheet_write_string(
            ws, lxw_row_t(f + 3), 0, "Дата ________________ Подпись ____________", nullptr);
    }
    // Closing belongs inside the timing: in this mode the library holds the cells in memory until
    // now, then writes and packs the sheets. It also frees the workbook, so wb, ws and the formats
    // are invalid afterwards.
    workbook_close(wb);
    return lvtest::ms(t);
}

// libxlsxwriter alone, constant_memory: the FRDO sheet's cells (read from
// the register beforehand), its formats, widths and row heights.
double frdoFloor(const QString &path)
{
    // All rows are held here before the clock starts, so neither SQLite nor the conversion to
    // UTF-8 counts towards the floor.
    std::vector<QList<QByteArray>> rows;
    {
        QSqlQuery q;
        // Each row is read once, so Qt need not keep the rows already passed.
        q.setForwardOnly(true);
        q.exec(ExportRecordSet::frdoQuery());
        while (q.next()) {
            QList<QByteArray> row;
            // The query, this mapping to cell texts and the headers, widths and row height below
            // all come from the exporter, which keeps the floor's sheet in step with it.
            for (const QString &v : FrdoExport::rowValues(q.record()))
                row << v.toUtf8();
            rows.push_back(row);
        }
    }
    const QStringList headers = FrdoExport::headerTexts();
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options {};
    // Only the current row stays in memory and is flushed when a later one begins. Rows therefore
    // have to be written from top to bottom: the header first, then the data.
    options.constant_memory = 1;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *header = workbook_add_format(wb);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_text_wrap(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *data = workbook_add_format(wb);
    format_set_border(data, LXW_BORDER_THIN);
    for (int c = 0; c < headers.size(); ++c) {
        // columnWidth counts columns from 1. A result of zero or less means that the column keeps
        // the default width.
        if (FrdoExport::columnWidth(c + 1) > 0)
            worksheet_set_column(
                ws, lxw_col_t(c), lxw_col_t(c), FrdoExport::columnWidth(c + 1), nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), headers.at(c).toUtf8().constData(), header);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row 0 holds the header, so record r goes to row r + 1. The height is set while that row
        // is the current one, before its cells.
        worksheet_set_row(ws, lxw_row_t(r + 1), FrdoExport::DataRowHeight, nullptr);
        for (int c = 0; c < rows[r].size(); ++c)
            worksheet_write_string(
                ws, lxw_row_t(r + 1), lxw_col_t(c), rows[r].at(c).constData(), data);
    }
    workbook_close(wb);
    return lvtest::ms(t);
}

// openpyxl writes a workbook of 201 sheets laid out like the control draft,
// then one sheet of 2,000 rows of 33 texts (it is slow: these sizes show its
// pace); it prints both times and its peak memory.
const char *const kBaseline = R"PY(
import sys, time, resource, openpyxl
draft, frdo = sys.argv[1], sys.argv[2]
t = time.perf_counter()
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 'Контрольный черновик'
ws.merge_cells('A1:I40')
for i in range(200):
    ws = wb.create_sheet('Ученик %d' % i)
    ws['A1'] = 'ФИО'
    ws['B1'] = 'Иванов Иван Иванович'
    ws.merge_cells('B1:I1')
    for r, t1 in ((2, 'Дата рождения:'), (4, 'Серия и номер:'), (7, 'ФИО директора:'), (8, 'Список дисциплин:')):
        ws.cell(r, 1, t1)
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=2)
    for r in (3, 5, 6):
        ws.cell(r, 1, 'Подпись строки %d' % r)
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=9 if r == 6 else 4)
    ws.row_dimensions[6].height = 54
    for s in range(20):
        r = 9 + s
        ws.cell(r, 1, 'Предмет %d' % s)
        ws.cell(r, 7, '5 (отлично)')
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=6)
        ws.merge_cells(start_row=r, start_column=7, end_row=r, end_column=9)
    for r, t1 in ((29, 'Дополнительные сведения:'), (30, ''), (31, 'Я, Иванов Иван Иванович, подтверждаю вышеизложенные данные'), (32, 'Дата ________________ Подпись ____________')):
        ws.cell(r, 1, t1)
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=3 if r == 29 else 9)
    ws.row_dimensions[30].height = 180
wb.save(draft)
draft_ms = (time.perf_counter() - t) * 1000
t = time.perf_counter()
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['Заголовок %d' % c for c in range(33)])
for i in range(2000):
    ws.append(['Аттестат', 'Аттестат о среднем общем образовании', 'Оригинал', 'Нет', 'Нет', 'Нет',
               'Среднее общее образование', '05', str(1000000 + i), '30.06.2021', str(i), '2010',
               '2021', '11', 'Иванов', 'Иван', 'Иванович', '01.01.2003', '123-456-789 01', '643',
               'Очная', 'Муж', 'Бюджет', 'Очная', '', '', '', '', '', '', '', '', ''])
    ws.row_dimensions[i + 2].height = 20
wb.save(frdo)
frdo_ms = (time.perf_counter() - t) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print('%.0f %.0f %.1f' % (draft_ms, frdo_ms, peak))
)PY";

} // namespace

using lvtest::ms;

// Fills one register step by step and measures first the drafts and then the FRDO exports on it.
// The exit status is 1 when there is no database or when any of the program's own files could not
// be saved; a failure of the openpyxl script is only printed.
int main(int argc, char **argv)
{
    const QString root = lvtest::isolateEnvironment("bench_frdo");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    if (!lvtest::DatabaseFixture::freshDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    // Both values are read back below and handed to the floor, which writes them on every pupil's
    // sheet.
    Database::setVariable(QStringLiteral("OrgName_1"), QStringLiteral("МБОУ \"Школа № 1\""));
    Database::setVariable(QStringLiteral("Boss"), QStringLiteral("Сидорова Мария Ивановна"));

    QElapsedTimer t;
    t.start();
    addRecords(0, kDraftRecords);
    std::printf("register filled: %d records with %d subjects and FRDO data in %.0f ms\n",
        kDraftRecords, kSubjects, ms(t));

    // The control draft as its action runs it once the file is chosen, less
    // opening the file; at 1,000 and at 10,000 records.
    QString error;
    // Gathers the outcome of every save by the program and becomes the exit status.
    bool saved = true;
    // Set in the pass over 1,000 records and used as divisors in the pass over 10,000, so the
    // smaller size has to come first.
    double draftSmall = 0;
    double floorSmall = 0;
    const QByteArray orgName = Database::variable(QStringLiteral("OrgName_1")).toUtf8();
    const QByteArray director = Database::variable(QStringLiteral("Boss")).toUtf8();
    for (int records : { kDraftRecords, kDraftRecordsLarge }) {
        if (records > kDraftRecords) {
            t.restart();
            // The first 1,000 records are already there; only the rest is added.
            addRecords(kDraftRecords, records);
            std::printf("register filled up to %d records in %.0f ms\n", records, ms(t));
        } else {
            // Both timed drafts follow a draft in this process: the larger
            // one follows the smaller, so the smaller follows one untimed.
            t.restart();
            // The call stands before "&& saved" so that it runs even after an earlier failure; the
            // other way round, the short circuit would skip the write.
            saved = ControlDraftExport::writeFile(
                        root + QStringLiteral("/tmp/bench-control-draft-warm-up.xlsx"), {}, &error)
                && saved;
            std::printf("control draft, %d records, untimed warm-up: %.0f ms\n", records, ms(t));
        }
        const QString draft
            = root + QStringLiteral("/tmp/bench-control-draft-%1.xlsx").arg(records);
        QByteArray firstSheet;
        // Read after the register has reached this size, and shared by all five floor rounds.
        const std::vector<DraftSheet> texts = draftSheets(&firstSheet);
        // Set by writeFile to the number of pupils' sheets; the report adds one for the opening
        // sheet.
        int sheets = 0;
        // One draft's time moves by several percent from run to run on a busy
        // machine, and so does the floor's: the draft and its floor take
        // turns (each first in every other round), so that a busy spell
        // falls on both alike, and the medians of five are compared.
        constexpr int kRounds = 5;
        QVector<double> times;
        QVector<double> floorTimes;
        double peak = 0;
        double floorPeak = 0;
        double before = 0;
        bool draftSaved = true;
        const auto timeDraft = [&](bool first) {
            // Every timed draft starts with the freed memory handed back to
            // the system, so each faults in all it needs, as a first draft
            // does; otherwise one would find it ready from the draft before.
            lvtest::resetPeakRss();
            // Resident memory before the step, subtracted from the peak so that only the step's
            // own growth is reported.
            const double start = lvtest::peakRssSinceResetMiB();
            t.restart();
            draftSaved = ControlDraftExport::writeFile(draft, {}, &error, &sheets) && draftSaved;
            times.append(ms(t));
            // The memory figures come from round 0 alone, so the printed peak and the base it is
            // measured from belong to the same draft.
            if (first) {
                before = start;
                peak = lvtest::peakRssSinceResetMiB() - start;
            }
        };
        const auto timeFloor = [&](bool first) {
            lvtest::resetPeakRss();
            const double start = lvtest::peakRssSinceResetMiB();
            // draftFloor keeps its own clock, so the memory reset and the building of the path
            // stay out of its time.
            floorTimes.append(
                draftFloor(root + QStringLiteral("/tmp/bench-control-draft-floor.xlsx"), texts,
                    firstSheet, orgName, director));
            if (first)
                floorPeak = lvtest::peakRssSinceResetMiB() - start;
        };
        for (int round = 0; round < kRounds; ++round) {
            // Rounds 0, 2 and 4 start with the draft, rounds 1 and 3 with the floor.
            if (round % 2 == 0) {
                timeDraft(round == 0);
                timeFloor(round == 0);
            } else {
                timeFloor(false);
                timeDraft(false);
            }
        }
        // After sorting, index 2 of the five is the median, and first and last are the fastest and
        // slowest times printed as the range. kRounds has to stay odd for a true middle value.
        std::sort(times.begin(), times.end());
        std::sort(floorTimes.begin(), floorTimes.end());
        const double draftMs = times.at(kRounds / 2);
        const double floorMs = floorTimes.at(kRounds / 2);
        saved = saved && draftSaved;
        if (records == kDraftRecords) {
            draftSmall = draftMs;
            floorSmall = floorMs;
        }
        // Growth is judged against the library's own. If the draft goes from 200 to 2,100 ms and
        // the floor from 100 to 1,000 ms, this prints 10.5x against a target of 1.2 x 10.0x =
        // 12.0x. The qPrintable pointers refer to temporaries that live until the end of this
        // statement, so they cannot be stored beforehand.
        std::printf("control draft, %d records (%d sheets): median of %d %.0f ms (%.0f-%.0f), %s, "
                    "%.1f MiB file, peak +%.1f MiB over %.0f MiB%s\n",
            sheets, sheets + 1, kRounds, draftMs, times.first(), times.last(),
            draftSaved ? "saved" : qPrintable("NOT SAVED: " + error),
            QFileInfo(draft).size() / 1048576.0, peak, before,
            records > kDraftRecords
                ? qPrintable(QStringLiteral("; %1x the 1,000-record time (target <= 1.2 x the "
                                            "floor's %2x = %3x)")
                                 .arg(draftMs / draftSmall, 0, 'f', 1)
                                 .arg(floorMs / floorSmall, 0, 'f', 1)
                                 .arg(1.2 * floorMs / floorSmall, 0, 'f', 1))
                : "");
        std::printf("  floor: libxlsxwriter alone writing the same sheets, median of %d %.0f ms "
                    "(%.0f-%.0f), peak +%.1f MiB; the program %.2fx the floor%s\n",
            kRounds, floorMs, floorTimes.first(), floorTimes.last(), floorPeak, draftMs / floorMs,
            records > kDraftRecords
                ? qPrintable(QStringLiteral(" (target <= 1.2x); the floor itself %1x its "
                                            "1,000-record time")
                                 .arg(floorMs / floorSmall, 0, 'f', 1))
                : "");
    }

    // The first pass finds its 10,000 records left by the drafts; only the second has to add any.
    for (int records : { kDraftRecordsLarge, kFrdoRecords }) {
        if (records > kDraftRecordsLarge) {
            t.restart();
            addRecords(kDraftRecordsLarge, records);
            std::printf("register filled up to %d records in %.0f ms\n", records, ms(t));
        }
        const QString frdo = root + QStringLiteral("/tmp/bench-frdo-%1.xlsx").arg(records);
        int rows = 0;
        lvtest::resetPeakRss();
        const double before = lvtest::peakRssSinceResetMiB();
        t.restart();
        // rows receives the number of records written, which the report prints in place of the
        // number asked for.
        const bool frdoSaved = FrdoExport::writeFile(frdo, {}, &error, &rows);
        const double frdoMs = ms(t);
        const double peak = lvtest::peakRssSinceResetMiB() - before;
        saved = saved && frdoSaved;
        // Run once, after the export's time and peak have been taken, so its reading of all the
        // rows into memory affects neither figure.
        const double floorMs = frdoFloor(root + QStringLiteral("/tmp/bench-frdo-floor.xlsx"));
        std::printf("FRDO export, %d records: %.0f ms, %s, %.1f MiB file, peak +%.1f MiB over %.0f "
                    "MiB; floor libxlsxwriter constant_memory %.0f ms; ratio %.2f (target <= 1.3x, "
                    "peak <= 100 MiB)\n",
            rows, frdoMs, frdoSaved ? "saved" : qPrintable("NOT SAVED: " + error),
            QFileInfo(frdo).size() / 1048576.0, peak, before, floorMs, frdoMs / floorMs);
    }

    QByteArray out, err;
    const int rc = lvtest::runPython(QString::fromUtf8(kBaseline),
                                     {root + QStringLiteral("/tmp/baseline-draft.xlsx"),
                                      root + QStringLiteral("/tmp/baseline-frdo.xlsx")},
                                     &out, &err, 600000);
    // The script prints three numbers on one line, such as "5200 3100 120.5", so splitting at
    // spaces gives three parts, the last with the line end that is trimmed below. Any other number
    // of parts is reported as a failure, even with exit code 0.
    const QStringList b = QString::fromLatin1(out).split(QLatin1Char(' '));
    if (rc == 0 && b.size() == 3)
        std::printf("openpyxl: control-draft-shaped workbook of 200 sheets %s ms, FRDO-shaped "
                    "sheet of 2,000 rows %s ms, peak RSS %s MiB\n",
            qPrintable(b.at(0)), qPrintable(b.at(1)), qPrintable(b.at(2).trimmed()));
    else
        std::printf("baseline openpyxl failed (%d): %s\n", rc, err.constData());

    lvtest::DatabaseFixture::reset();
    lvtest::cleanupEnvironment();
    return saved ? 0 : 1;
}
