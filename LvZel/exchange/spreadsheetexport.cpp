/*
 * Fills a workbook with one of four exports of the filtered records: a flat record sheet, a
 * certificate book, or register blocks with either of two sets of marks. fill() checks the mode,
 * sets common widths and hands over to one writer, which walks the records and looks up their
 * subjects in a SubjectTable built beforehand. The caller has to create the workbook with the mode
 * that workbookMode() names, since fill() receives it ready made.
 */
#include "spreadsheetexport.h"

#include "exportrecordset.h"
#include "exportsheets.h"
#include "filesuffix.h"
#include "lvlog.h"
#include "subjecttable.h"
#include "workbook.h"

#include <algorithm>

namespace {

const QString TimesNewRoman = QStringLiteral("Times New Roman");

CellFormat recordFormat()
{
    return CellFormat().font(TimesNewRoman, 9).border().wrapped().align(CellFormat::HAlignLeft).text();
}

// The order is that of the sheet's columns 1 to 13; isDate in writeRecordSheet() follows it by
// position, so both change together.
const char *const RecordColumns[]
    = { "fio1", "fio2", "fio3", "birthDate", "zelNumber", "finishYear", "issueDate", "classNumber",
          "classLetter", "protocolDate", "protocolNumber", "regNumber", "addInfo" };

int writeRecordSheet(Workbook &document, const SpreadsheetExport::FilterList &filters)
{
    QStringList columnNames;
    for (const char *c : RecordColumns)
        columnNames << QLatin1String(c);
    ExportRecordSet records(filters, ExportRecordSet::documentsQuery(columnNames));
    const SubjectTable subjects(SubjectTable::detailsQuery());
    // The header (as many pairs as the longest record needs) comes first,
    // so that a streaming workbook gets its rows in order.
    // The order of the records does not matter here, so the count needs
    // no sorting.
    int pairs = 1;
    {
        // Uses the same filters as records, so no record written below can have more pairs than
        // the header. With no record or no subjects, pairs stays 1 and the header still shows one
        // pair.
        ExportRecordSet passing(filters, ExportRecordSet::filterColumnsQuery(filters));
        const int id = passing.columnIndex(QStringLiteral("zelId"));
        while (passing.next())
            pairs = std::max(pairs, subjects.count(passing.value(id).toInt()));
    }
    ExportSheets::writeExportHeader(document, pairs);
    const CellFormat format = recordFormat();
    // True at indexes 3, 6 and 9: birthDate, issueDate and protocolDate.
    static const bool isDate[] = {false, false, false, true,  false, false, true,
                                  false, false, true,  false, false, false};
    int positions[13];
    for (int c = 0; c < 13; ++c)
        positions[c] = records.columnIndex(QLatin1String(RecordColumns[c]));
    const int idPosition = records.columnIndex(QStringLiteral("zelId"));
    int row = 1;
    while (records.next()) {
        ++row;
        for (int c = 0; c < 13; ++c) {
            if (isDate[c])
                ExportSheets::writeRecordDate(document, row, c + 1, records, positions[c], format);
            else
                ExportSheets::writeRecordText(document, row, c + 1, records, positions[c], format);
        }
        const int id = records.value(idPosition).toInt();
        const int count = subjects.count(id);
        // Each pair takes two columns behind the 13 fixed ones: k = 0 fills 14 and 15, k = 2 fills
        // 18 and 19. A record with fewer pairs than the header leaves the remaining cells
        // unwritten.
        for (int k = 0; k < count; ++k) {
            document.write(row, 14 + 2 * k, subjects.value(id, k, 0), format);
            document.write(row, 15 + 2 * k, subjects.value(id, k, 1), format);
        }
    }
    // Read after the loop, once the records have been gone through.
    return records.passedCount();
}

void writeCertificateBook(Workbook &document, ExportRecordSet &records)
{
    const SubjectTable subjects(SubjectTable::detailsViewQuery());
    const CellFormat format = recordFormat();
    int counter = 0;
    int row = 1;
    while (records.next()) {
        // The header waits for the first record, so an empty result leaves the sheet without one.
        // The first record then stands in row 2 with number 1.
        if (counter == 0) {
            ExportSheets::writeCertificateBookHeader(document, row);
            ++row;
        }
        ++counter;
        // One value for each of the ten headers, in their order. The two empty texts at the end
        // are still written, so that those cells get their border.
        const QStringList values = {
            QString::number(counter),
            records.text(QStringLiteral("regNumber")),
            records.fullName(),
            records.date(QStringLiteral("birthDate")),
            records.text(QStringLiteral("zelNumber")),
            ExportSheets::subjectsText(subjects.rows(records.zelId())),
            records.date(QStringLiteral("protocolDate")) + QLatin1Char(' ')
                + records.text(QStringLiteral("protocolNumber")),
            records.date(QStringLiteral("issueDate")),
            QString(),
            QString(),
        };
        for (int c = 0; c < values.size(); ++c)
            document.write(row, c + 1, values.at(c), format);
        ++row;
    }
}

void writeRegisterBlocks(Workbook &document, ExportRecordSet &records, bool certificates)
{
    const SubjectTable subjects(certificates ? SubjectTable::certificatesViewQuery()
                                             : SubjectTable::detailsViewQuery());
    const CellFormat line = CellFormat().border().text();
    // Each variant changes a copy, so line itself stays without alignment and bold type.
    const CellFormat centred = CellFormat(line).align(CellFormat::HAlignCenter);
    const CellFormat centredBold = CellFormat(centred).setBold();
    const CellFormat leftBold = CellFormat(line).setBold().align(CellFormat::HAlignLeft);
    const CellFormat rightBold = CellFormat(line).setBold().align(CellFormat::HAlignRight);
    int counter = 0;
    int h = 1;
    while (records.next()) {
        ExportSheets::writeRegisterBookHeader(document, h);
        ++counter;
        document.write(h + 1, 1, QString::number(counter), centred);
        document.write(h + 1, 2, records.fullName(), leftBold);
        document.write(h + 1, 3, records.date(QStringLiteral("birthDate")), rightBold);
        document.write(h + 1, 4, records.text(QStringLiteral("zelNumber")), centredBold);
        document.write(h + 1, 5, records.date(QStringLiteral("issueDate")), rightBold);
        // Empty, but written so that the record's row is framed across all seven columns.
        document.write(h + 1, 6, QString(), rightBold);
        document.write(h + 1, 7, QString(), rightBold);
        // The count 4 or 2 must match the query chosen for subjects above: name with three marks,
        // or name with one.
        const int n = ExportSheets::writeSubjectBlock(document, h + 1, subjects.rows(records.zelId()),
                                                      certificates ? 4 : 2, 20);
        // Narrows columns 3 to 7 from the 20 set in fill(); column 2 keeps that width for the
        // names.
        document.setColumnWidth(3, 7, 12);
        // Steps over the header, the record's row, the n subject rows and one blank row. With h =
        // 1 and n = 20 the next header goes to row 24.
        h += n + 3;
    }
}

} // namespace

bool SpreadsheetExport::isKnownMode(int mode)
{
    return mode == RegisterDetails || mode == RegisterCertificates || mode == CertificateBook
        || mode == Full;
}

bool SpreadsheetExport::fill(Workbook &document, int mode, const FilterList &filters)
{
    // Checked before anything is written, so an unknown mode leaves the workbook untouched.
    if (!isKnownMode(mode))
        return false;
    // Set before the writers run, so that their own widths and heights can replace these.
    document.setColumnWidth(1, 4);
    document.setColumnWidth(2, 10, 20);
    document.setRowHeight(1, 70);
    int passed = 0;
    if (mode == Full) {
        passed = writeRecordSheet(document, filters);
    } else {
        // Built only for these modes; the full export runs its own queries with the columns it
        // needs.
        ExportRecordSet records(filters);
        if (mode == CertificateBook)
            writeCertificateBook(document, records);
        else
            writeRegisterBlocks(document, records, mode == RegisterCertificates);
        passed = records.passedCount();
    }
    LV_LOG << "export mode" << mode << "records" << passed;
    // True means the mode was known, not that records passed: an empty result also returns true.
    return true;
}

QString SpreadsheetExport::withXlsxSuffix(const QString &path)
{
    return withFileSuffix(path, QStringLiteral("xlsx"));
}

Workbook::Mode SpreadsheetExport::workbookMode(int mode)
{
    // Only the full export is written strictly from top to bottom with its widths set first. The
    // register blocks, for one, still set column widths after rows have been written, so they are
    // built in memory.
    return mode == Full ? Workbook::Streaming : Workbook::InMemory;
}
