/*
 * Reads what a printed page needs through statements kept from one record to the next. Each reader
 * except sampleRecord() first asks statements() for the set belonging to the current connection,
 * runs one with its values, copies the rows out and finishes it. The results are plain values, so
 * none of them depends on a query once the call returns. Column names are looked up in the row
 * itself, which lets a table lack some of them.
 */
#include "printrecords.h"

#include "database.h"
#include "keptstatement.h"
#include "sqlitecolumn.h"
#include "storeddate.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <utility>

namespace {

// A column the table lacks reads the same as NULL: without addInfo, for instance, the record is
// still filled and that text is null.
QString columnText(const QSqlRecord &record, const char *column)
{
    const int index = record.indexOf(QLatin1String(column));
    if (index < 0)
        return QString();
    const QVariant value = record.value(index);
    return value.isNull() ? QString() : value.toString();
}

QDate columnDate(const QSqlRecord &record, const char *column)
{
    return StoredDate::fromText(columnText(record, column).trimmed());
}

// Any non-zero number is set, and so is text other than "", "0" and "false".
bool columnFlag(const QSqlRecord &record, const char *column)
{
    const int index = record.indexOf(QLatin1String(column));
    return index >= 0 && record.value(index).toBool();
}

PrintedRecord printedRecord(const QSqlRecord &r)
{
    PrintedRecord record;
    record.fio1 = columnText(r, "fio1");
    record.fio2 = columnText(r, "fio2");
    record.fio3 = columnText(r, "fio3");
    record.fio1_ = columnText(r, "fio1_");
    record.fio2_ = columnText(r, "fio2_");
    record.fio3_ = columnText(r, "fio3_");
    record.protocolNumber = columnText(r, "protocolNumber");
    record.regNumber = columnText(r, "regNumber");
    record.zelNumber = columnText(r, "zelNumber");
    record.comment = columnText(r, "comment");
    record.addInfo = columnText(r, "addInfo");
    record.classNumber = columnText(r, "classNumber");
    record.classLetter = columnText(r, "classLetter");
    record.protocolDate = columnDate(r, "protocolDate");
    record.issueDate = columnDate(r, "issueDate");
    record.birthDate = columnDate(r, "birthDate");
    // The whole trimmed text must be a number: " 2014 " gives 2014, while "2014/15", an empty text
    // and NULL give 0.
    bool yearOk = false;
    record.finishYear = columnText(r, "finishYear").trimmed().toInt(&yearOk);
    if (!yearOk)
        record.finishYear = 0;
    record.isExcellent = columnFlag(r, "isExcellent");
    record.isDuplicate = columnFlag(r, "isDuplicate");
    return record;
}

QString viewStatement(const char *view)
{
    // SQL cannot bind a table or view name, so the name goes into the text and only zelId is a
    // placeholder.
    return QStringLiteral("SELECT * FROM %1 WHERE zelId = ?").arg(QLatin1String(view));
}

// The keys in the order the statement gives their values.
const QStringList &organisationKeys()
{
    // organisation() reads the values by position, 0 for Boss to 4 for OrgName_2, so a change of
    // order here needs the same change there.
    static const QStringList names = { QStringLiteral("Boss"), QStringLiteral("City"),
        QStringLiteral("Region"), QStringLiteral("OrgName_1"), QStringLiteral("OrgName_2") };
    return names;
}

// One column a key instead of one statement: the keys are the program's own
// and stand in the statement as quoted literals, because a LIKE pattern
// bound as a value makes SQLite prepare the statement again every time it is
// bound.
QString organisationStatement(const QStringList &names)
{
    // Each subquery yields a single value, or NULL when no name matches, so the statement gives
    // exactly one row even when Variables is empty.
    QStringList columns;
    for (QString name : names) {
        name.replace(QLatin1Char('\''), QLatin1String("''"));
        columns << QStringLiteral("(SELECT Value FROM Variables WHERE Name LIKE '%1')").arg(name);
    }
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
}

// What identifies the open default connection: its driver and its SQLite
// handle.
std::pair<const void *, const void *> connectionIdentity()
{
    // Both parts are compared because reopening a connection can keep its driver and change only
    // the handle. A closed connection has a null handle, so it differs from the same one when
    // open.
    const QSqlDatabase db = QSqlDatabase::database();
    return { db.driver(), db.isOpen() ? sqliteHandle(db) : nullptr };
}

} // namespace

// The connection is noted when the set is made, and statements() compares it later. Making a set
// only builds SQL texts; each statement is prepared on its first run().
struct PrintRecords::Statements
{
    std::pair<const void *, const void *> connection = connectionIdentity();
    KeptStatement record { QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId = ?") };
    KeptStatement organisation { organisationStatement(organisationKeys()) };
    KeptStatement details { viewStatement("ViewZelDetails") };
    KeptStatement certificates { viewStatement("ViewZelCertificates") };
};

PrintRecords::PrintRecords() = default;

// Defined here, where Statements is complete, because unique_ptr needs the full type to delete it.
PrintRecords::~PrintRecords() = default;

PrintRecords::Statements &PrintRecords::statements()
{
    // Replacing the set destroys its queries, so a pointer that run() returned must not be held
    // across another call of statements().
    if (!m_statements || m_statements->connection != connectionIdentity())
        m_statements.reset(new Statements);
    return *m_statements;
}

bool PrintRecords::record(int zelId, PrintedRecord *record)
{
    QSqlQuery *query = statements().record.run({ zelId });
    const bool found = query && query->next();
    if (found)
        *record = printedRecord(query->record());
    if (query)
        query->finish(); // releases the statement until the next record
    return found;
}

PrintedRecord PrintRecords::sampleRecord()
{
    // The unique_ptr owns this query and frees it on return; being static, the method has no kept
    // statements to use.
    const std::unique_ptr<QSqlQuery> query(
        Database::query(QStringLiteral("SELECT * FROM ZelDocuments LIMIT 1")));
    // An empty register: every column reads as null.
    return printedRecord(query->next() ? query->record() : QSqlRecord());
}

OrganisationDetails PrintRecords::organisation()
{
    OrganisationDetails details;
    // A key with no row arrives as NULL and becomes an empty text.
    if (QSqlQuery *query = statements().organisation.run({})) {
        if (query->next()) {
            details.boss = query->value(0).toString();
            details.city = query->value(1).toString();
            details.region = query->value(2).toString();
            details.orgName1 = query->value(3).toString();
            details.orgName2 = query->value(4).toString();
        }
        query->finish();
    }
    return details;
}

RecordRows PrintRecords::subjectRows(SubjectView view, int zelId)
{
    RecordRows rows;
    Statements &kept = statements();
    QSqlQuery *query = (view == DetailsView ? kept.details : kept.certificates).run({ zelId });
    if (!query)
        return rows;
    // The names are taken before the first next(), so a record without subjects still gets its
    // columns with rows at 0, which tells it from a failed query.
    const QSqlRecord record = query->record();
    const int columns = record.count();
    for (int c = 0; c < columns; ++c)
        rows.columns << record.fieldName(c);
    // The cells go into one flat list: with 4 columns, row 2 and column 1 (both from 0) end up at
    // index 2 * 4 + 1 = 9.
    while (query->next()) {
        for (int c = 0; c < columns; ++c)
            rows.values << query->value(c);
        ++rows.rows;
    }
    query->finish();
    return rows;
}
