#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>

class QSqlQuery;
struct FilterState;
struct sqlite3_stmt;

// The records a spreadsheet export writes: the rows of a record query that
// pass the filter panel's current filter list, under the register's own
// matching rules (name, issue-date range, class label, honours flag).
//
//     ExportRecordSet records(filterPanel->filterList());
//     while (records.next())
//         sheet.write(row, 1, records.fullName());
//
// The list type is FilterListType (register/filterlisttype.h); it is spelled
// out here so this header stands alone.
class ExportRecordSet
{
public:
    using FilterList = QList<QPair<QString, QVariant>>;

    // Every column of ZelDocuments plus the class label as "classNumber_",
    // records that are no templates (isTemplate = 0), ordered by fio1, fio2,
    // fio3.
    static QString documentsQuery();
    // The same records with only the given columns of ZelDocuments and the
    // ones the filters read (zelId, fio1, fio2, fio3, issueDate,
    // isExcellent, classNumber_).
    static QString documentsQuery(const QStringList &columns);
    // The columns filterList reads (zelId, fio1, fio2, fio3, classNumber_,
    // issueDate, isExcellent; only zelId when it filters nothing) of the
    // same records, in no particular order.
    static QString filterColumnsQuery(const FilterList &filterList);
    // The select-list term of the class label: "classNumber_", built from
    // classNumber and classLetter.
    static QString classLabelColumn();
    // The FRDO export's records: the columns of ZelDocuments the sheet and
    // the filters read, with the class label "classNumber_", and the columns
    // of the record's ZelFrdo row (records without one are left out),
    // templates excluded, ordered by zelId so two exports of one register
    // are identical.
    static QString frdoQuery();

    // Runs queryText at once on the default connection (a failure is
    // logged). The query must yield the columns zelId, fio1,
    // fio2, fio3, classNumber_, issueDate and isExcellent, which the filters
    // read.
    explicit ExportRecordSet(const FilterList &filterList,
                             const QString &queryText = documentsQuery());
    ~ExportRecordSet();
    ExportRecordSet(const ExportRecordSet &) = delete;
    ExportRecordSet &operator=(const ExportRecordSet &) = delete;

    // Whether the query ran. A failed query yields no records.
    bool isActive() const;

    // Moves to the next record that passes the filters; false at the end.
    bool next();
    // Records handed out by next() so far.
    int passedCount() const { return m_passed; }

    // Position of a column in the query's rows (the first of equal names,
    // without regard to case, as in QSqlRecord), -1 when there is none. A
    // large export looks its columns up once and reads values by position.
    int columnIndex(const QString &column) const;
    QVariant value(int position) const; // invalid for -1 or off a record
    QString text(int position) const; // NULL gives ""
    QString date(int position) const; // "dd.MM.yyyy", "" when not a date
    // The value's text as UTF-8 bytes, valid until the next record, without
    // making a string of it: true when the value is NULL (no bytes) or a
    // text whose stored bytes satisfy isPlainUtf8(); they then equal
    // text(position).toUtf8(). False for anything else, which text() gives.
    bool utf8Text(int position, const char **bytes, int *size) const;
    // date(position) as UTF-8 into out without making a string of it: true
    // when the value is a text "yyyy-MM-dd" of a valid date, false (out
    // untouched) for anything else, which date() gives.
    bool dateUtf8(int position, char out[10]) const;

    // Values of the current record.
    int zelId() const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;  // NULL gives ""
    QString date(const QString &column) const;  // "dd.MM.yyyy", "" when not a date
    QString fullName() const;                   // fio1 fio2 fio3, single blanks
    QString classLabel() const;                 // classNumber_
    QSqlRecord record() const;

    // The export's date text of a stored "yyyy-MM-dd" value: "dd.MM.yyyy",
    // or "" when the value is not a date.
    static QString exportDate(const QVariant &stored);
    // The three name parts joined by single blanks; NULL parts give empty
    // pieces, so the blanks stay.
    static QString joinName(const QVariant &fio1, const QVariant &fio2, const QVariant &fio3);

private:
    // A SQLite connection is read through its own handle (m_stmt): a query
    // object makes a value of every column of every row, which cost a large
    // export more than writing them. Other drivers go through m_query.
    sqlite3_stmt *m_stmt = nullptr;
    bool m_done = false; // m_stmt has given its last row (stepping again would rerun it)
    QStringList m_names; // m_stmt's column names
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<FilterState> m_filter;
    mutable QHash<QString, int> m_columns; // lower-cased name -> position
    bool m_onRow = false;
    int m_passed = 0;
};
