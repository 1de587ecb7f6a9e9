#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class ExportRecordSet;
class Workbook;
struct CellFormat;

// The sheet writers of the full export, the certificate book and the
// register blocks: free functions on the workbook's current sheet.
namespace ExportSheets {

// Header texts of the record sheet's 13 fixed columns, as the import reads them.
QStringList recordSheetHeaders();

// Row 1 of the record sheet with pairCount (subject, mark) pairs, its
// column widths and height.
void writeExportHeader(Workbook &document, int pairCount);
// Row `row` of the certificate book: ten headers, widths, height 70.
void writeCertificateBookHeader(Workbook &document, int row);
// Row `row` of a register block: seven headers.
void writeRegisterBookHeader(Workbook &document, int row);

// The subject block of a register block, from row + 1 on: one row per
// subject row (name, then the marks), filled with empty rows up to
// minimumRows, and the merged side cell of column 1. Returns the rows used.
// The rows are those of ViewZelDetails (name, rate) or ViewZelCertificates
// (name, yearRate, finalRate, gosRate) of one record.
int writeSubjectBlock(Workbook &document, int row, const QVector<QStringList> &subjects,
                      int valueColumns, int minimumRows = 20);
int writeDetailsBlock(Workbook &document, int row, int zelId, int minimumRows = 20);
int writeCertificatesBlock(Workbook &document, int row, int zelId, int minimumRows = 20);

// Subjects and marks of one record in one text: "name mark" joined by
// "; " over the rows of ViewZelDetails (name, rate).
QString subjectsText(const QVector<QStringList> &detailRows);
QString subjectsText(int zelId);

// A cell of the current record of records: the text of the column at
// position (NULL an empty text), or its date as "dd.MM.yyyy". Stored texts
// and dates go to the sheet as the register's UTF-8 bytes where they need
// no conversion, the rest as strings.
void writeRecordText(Workbook &document, int row, int column, const ExportRecordSet &records,
    int position, const CellFormat &format);
void writeRecordDate(Workbook &document, int row, int column, const ExportRecordSet &records,
    int position, const CellFormat &format);

} // namespace ExportSheets
