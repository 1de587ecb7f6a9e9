#pragma once

// Writing records into the register database of a test or benchmark: one
// row at a time, or a generated register in one transaction; and reading
// rows back.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace lvtest {

// Inserts one row of fields (column -> value; columns not given take their
// default) into table of the default connection. Returns the new row id;
// a failure is logged and gives 0.
int insertRow(const QString &table, const QVariantMap &fields);

// A complete school-leaving certificate record as the factory templates
// print it: names in both cases, dates, class, numbers, protocol, duplicate
// mark and an additional note. Tests change single fields of a copy.
QVariantMap certificateRecord();

// The school's variables every factory template prints (head, city,
// region), set in the register of the default connection.
void setSchoolVariables();

// Every row sql gives on the default connection, each as its columns' texts
// (NULL reads as an empty text).
QList<QStringList> rowsOf(const QString &sql);

// The first column of the first row sql gives as a number; -1 when it gives
// no row.
int countOf(const QString &sql);

// The pools generated registers draw from: 15 surnames, 7 first names and
// the 20 subject names of a full school-leaving certificate.
const QStringList &sampleSurnames();
const QStringList &sampleNames();
const QStringList &sampleSubjectNames();

// One generated record: its ZelDocuments columns, its subjects (name, rate)
// and its ZelFrdo columns besides zelId (empty: no FRDO row).
struct SampleRecord
{
    QVariantMap document;
    QList<QPair<QString, QString>> subjects;
    QVariantMap frdo;
};

// The first count subjects of sampleSubjectNames(), each with rate(s).
QList<QPair<QString, QString>> sampleSubjects(int count, const std::function<QString(int)> &rate);

// Inserts the records make(i) for i = from .. to-1 in one transaction of the
// default connection; the ids of the new records go to *ids. Stops at the
// first failing insert (logged) and returns false; true once committed.
bool insertSampleRecords(int from, int to, const std::function<SampleRecord(int)> &make,
                         QList<int> *ids = nullptr);

// Inserts records from .. to-1 of an everyday register, as the benchmarks
// generate it: surnames and names from the pools, dates spread over years,
// two classes, every twentieth with honours, subjects rated 3 to 5 (the
// first `subjects` of sampleSubjectNames()). The same range always gives
// the same records.
bool insertEverydayRecords(int from, int to, int subjects);

} // namespace lvtest
