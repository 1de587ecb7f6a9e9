#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class PrintRecords;
class ReportPage;

// Fills a report page with the report variables and the two table models of
// one register record. With isRecord true the record is the ZelDocuments row
// whose zelId is recordId (a missing row leaves the page untouched); with
// isRecord false the first row of ZelDocuments gives sample values. The page
// takes ownership of the two models.
void recordLoader(ReportPage *page, int recordId, bool isRecord);

// The same loader for many records in a row, as a batch print fills a page
// for every record: it keeps its reader of the register (PrintRecords),
// whose statements are prepared once and run again for each record.
class RecordLoader
{
public:
    RecordLoader();
    ~RecordLoader();
    RecordLoader(const RecordLoader &) = delete;
    RecordLoader &operator=(const RecordLoader &) = delete;

    // As recordLoader(page, recordId, isRecord).
    void load(ReportPage *page, int recordId, bool isRecord);

private:
    std::unique_ptr<PrintRecords> m_records;
};

// Text helpers of the loader, free functions so tests can call them.
QString monthNameGenitive(int month);
// Day of the month; a leading "0" below 10 unless the data settings' switch
// "HideZeroInDate" is on. Empty for an invalid date.
QString dayText(const QDate &date);
// "05 июня 2020"; empty for an invalid date.
QString dateToWords(const QDate &date);
// "Aaa Bbb Ccc" -> "Aaa B.C.".
QString shortFullName(const QString &name);
// School year ending in finishYear: 2021 -> "2020/21"; empty for 0 or less.
QString studyYears(int finishYear);

// The names of the 42 report variables in the order the loader sets them
// (Reg_Number and reg_Number name one variable), and of its two models.
const QStringList &recordLoaderVariableNames();
const QStringList &recordLoaderModelNames();
