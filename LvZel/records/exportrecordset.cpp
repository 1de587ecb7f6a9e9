#include "exportrecordset.h"

#include "database.h"
#include "datedigits.h"
#include "filterstate.h"
#include "lvlog.h"
#include "sqlitecolumn.h"
#include "storeddate.h"
#include "utf8text.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace {

const char *const ClassLabel = "CASE WHEN classLetter IS NULL OR TRIM(classLetter) = '' "
                               "THEN classNumber ELSE classNumber || '-' || classLetter END "
                               "AS classNumber_";

QStringList fieldNames(const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

} // namespace

QString ExportRecordSet::documentsQuery()
{
    return QStringLiteral("SELECT *, %1 FROM ZelDocuments WHERE isTemplate = 0 "
                          "ORDER BY fio1, fio2, fio3, zelId")
        .arg(QLatin1String(ClassLabel));
}

QString ExportRecordSet::documentsQuery(const QStringList &columns)
{
    // Every column fetched is converted for every row: a large export
    // reads only what it writes.
    QStringList select = { QStringLiteral("zelId"), QStringLiteral("fio1"), QStringLiteral("fio2"),
        QStringLiteral("fio3"), QStringLiteral("issueDate"), QStringLiteral("isExcellent") };
    for (const QString &c : columns) {
        if (!select.contains(c, Qt::CaseInsensitive))
            select << c;
    }
    return QStringLiteral("SELECT %1, %2 FROM ZelDocuments WHERE isTemplate = 0 "
                          "ORDER BY fio1, fio2, fio3, zelId")
        .arg(select.join(QStringLiteral(", ")), QLatin1String(ClassLabel));
}

QString ExportRecordSet::classLabelColumn()
{
    return QLatin1String(ClassLabel);
}

QString ExportRecordSet::frdoQuery()
{
    // The ZelFrdo columns the sheet reads (zelId comes from ZelDocuments).
    static const char *const frdoColumns[] = {
        "sexIsMale",
        "citizenship",
        "snils",
        "yearElistment",
        "studyPeriod",
        "docSerial",
        "docNumber",
        "docName",
        "docType",
        "educationLevel",
        "StateDuplicate",
        "docNameOrig",
        "issueDateOrig",
        "docSerialOrig",
        "docNumberOrig",
        "regNumberOrig",
        "fio1orig",
        "fio2orig",
        "fio3orig",
        "changingNumber",
        "studyForm",
        "studyForm2",
        "paySource",
        "confirmation1",
        "confirmation2",
        "confirmation3",
    };
    QStringList frdo;
    for (const char *c : frdoColumns)
        frdo << QStringLiteral("f.%1").arg(QLatin1String(c));
    // Only the document columns the sheet and the filters read: every
    // column fetched is converted for every row, and the rest of a record
    // would cost a large export a good part of its time. The inner join
    // keeps only records with FRDO data.
    return QStringLiteral("SELECT d.*, %1 FROM (SELECT zelId, fio1, fio2, fio3, birthDate,"
                          " finishYear, regNumber, issueDate, isExcellent, %2"
                          " FROM ZelDocuments WHERE isTemplate = 0) AS d INNER JOIN ZelFrdo AS f"
                          " ON f.zelId = d.zelId ORDER BY d.zelId")
        .arg(frdo.join(QStringLiteral(", ")), classLabelColumn());
}

QString ExportRecordSet::filterColumnsQuery(const FilterList &filterList)
{
    if (FilterState::fromList(filterList).isNeutral())
        return QStringLiteral("SELECT zelId FROM ZelDocuments WHERE isTemplate = 0");
    return QStringLiteral("SELECT zelId, fio1, fio2, fio3, %1, issueDate, isExcellent "
                          "FROM ZelDocuments WHERE isTemplate = 0")
        .arg(QLatin1String(ClassLabel));
}

ExportRecordSet::ExportRecordSet(const FilterList &filterList, const QString &queryText)
    : m_filter(new FilterState(FilterState::fromList(filterList)))
{
    if (sqlite3 *db = defaultSqliteHandle()) {
        m_stmt = prepareSqlite(db, queryText);
        if (!m_stmt) {
            m_done = true;
            return;
        }
        const int columns = sqlite3_column_count(m_stmt);
        for (int i = 0; i < columns; ++i)
            m_names << QString::fromUtf8(sqlite3_column_name(m_stmt, i)).remove(QLatin1Char('"'));
        return;
    }
    m_query.reset(new QSqlQuery(QSqlDatabase::database()));
    // Forward only: the driver then keeps no copy of the rows already read.
    m_query->setForwardOnly(true);
    // A statement that fails to prepare fails in exec as well, which logs it.
    m_query->prepare(queryText);
    Database::exec(*m_query);
}

ExportRecordSet::~ExportRecordSet()
{
    sqlite3_finalize(m_stmt);
}

bool ExportRecordSet::isActive() const
{
    return m_stmt ? true : m_query && m_query->isActive();
}

bool ExportRecordSet::next()
{
    m_onRow = false;
    if (!isActive())
        return false;
    // Without a filter every record passes: no name or label is built.
    const bool all = m_filter->isNeutral();
    while (true) {
        if (m_stmt) {
            if (m_done)
                return false;
            const int rc = sqlite3_step(m_stmt);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE)
                    LV_LOG << QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)))
                           << QString::fromUtf8(sqlite3_sql(m_stmt));
                m_done = true;
                return false;
            }
        } else if (!m_query->next()) {
            return false;
        }
        m_onRow = true;
        if (all
            || m_filter->accepts(fullName(), classLabel(), text(QStringLiteral("issueDate")),
                text(QStringLiteral("isExcellent")))) {
            ++m_passed;
            return true;
        }
        m_onRow = false;
    }
}

// Values are read from the query by position: a record of every column for
// every row, and a search of it by name for every value, cost more than the
// rest of a large export.
int ExportRecordSet::columnIndex(const QString &column) const
{
    if (m_columns.isEmpty()) {
        const QStringList names = m_stmt ? m_names : fieldNames(m_query->record());
        for (int i = 0; i < names.size(); ++i) {
            // The first of equal names wins, as in QSqlRecord; names compare
            // without regard to case there too.
            const QString key = names.at(i).toLower();
            if (!m_columns.contains(key))
                m_columns.insert(key, i);
        }
    }
    const auto it = m_columns.constFind(column);
    if (it != m_columns.constEnd())
        return it.value();
    return m_columns.value(column.toLower(), -1);
}

int ExportRecordSet::zelId() const
{
    return value(QStringLiteral("zelId")).toInt();
}

QVariant ExportRecordSet::value(int position) const
{
    if (!m_onRow || position < 0)
        return QVariant();
    if (!m_stmt)
        return m_query->value(position);
    return position < m_names.size() ? sqliteColumnValue(m_stmt, position) : QVariant();
}

QString ExportRecordSet::text(int position) const
{
    if (m_stmt && m_onRow && position >= 0 && position < m_names.size())
        return sqliteColumnText(m_stmt, position);
    const QVariant v = value(position);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

bool ExportRecordSet::utf8Text(int position, const char **bytes, int *size) const
{
    if (!m_stmt || !m_onRow || position < 0 || position >= m_names.size())
        return false;
    switch (sqlite3_column_type(m_stmt, position)) {
    case SQLITE_NULL:
        *bytes = "";
        *size = 0;
        return true;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, position));
        const int n = sqlite3_column_bytes(m_stmt, position);
        if (!isPlainUtf8(text, size_t(n)))
            return false;
        *bytes = text;
        *size = n;
        return true;
    }
    default:
        return false;
    }
}

QString ExportRecordSet::date(int position) const
{
    return exportDate(value(position));
}

QVariant ExportRecordSet::value(const QString &column) const
{
    return m_onRow ? value(columnIndex(column)) : QVariant();
}

QString ExportRecordSet::text(const QString &column) const
{
    return text(m_onRow ? columnIndex(column) : -1);
}

QString ExportRecordSet::date(const QString &column) const
{
    return date(m_onRow ? columnIndex(column) : -1);
}

QString ExportRecordSet::fullName() const
{
    return joinName(value(QStringLiteral("fio1")), value(QStringLiteral("fio2")),
        value(QStringLiteral("fio3")));
}

QString ExportRecordSet::classLabel() const
{
    return text(QStringLiteral("classNumber_"));
}

QSqlRecord ExportRecordSet::record() const
{
    if (!m_onRow)
        return QSqlRecord();
    if (!m_stmt)
        return m_query->record();
    QSqlRecord r;
    for (int i = 0; i < m_names.size(); ++i) {
        QSqlField field(m_names.at(i));
        field.setValue(sqliteColumnValue(m_stmt, i));
        r.append(field);
    }
    return r;
}

namespace {

// Whether s (10 characters) has the form "dddd-dd-dd" with ASCII digits and
// names a valid date: the dates a register mostly stores.
template <class Char> bool isPlainIsoDate(const Char *s)
{
    int year, month, day;
    return isoDateFields(s, &year, &month, &day) && QDate::isValid(year, month, day);
}

// "dd.MM.yyyy" of a plain ISO date s, by moving its characters.
template <class Char> void rearrangeIsoDate(const Char *s, Char *out)
{
    const Char moved[10] = { s[8], s[9], Char('.'), s[5], s[6], Char('.'), s[0], s[1], s[2], s[3] };
    std::copy(moved, moved + 10, out);
}

} // namespace

bool ExportRecordSet::dateUtf8(int position, char out[10]) const
{
    if (!m_stmt || !m_onRow || position < 0 || position >= m_names.size()
        || sqlite3_column_type(m_stmt, position) != SQLITE_TEXT)
        return false;
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, position));
    if (sqlite3_column_bytes(m_stmt, position) != 10 || !isPlainIsoDate(text))
        return false;
    rearrangeIsoDate(text, out);
    return true;
}

QString ExportRecordSet::exportDate(const QVariant &stored)
{
    // A stored date mostly has exactly the form "yyyy-MM-dd": its digits
    // are moved into place instead of going through a date and a format
    // string for each of the export's dates. Any other text takes the
    // general way below.
    if (stored.userType() == QMetaType::QString) {
        const QString s = stored.toString();
        if (s.size() == 10 && isPlainIsoDate(s.constData())) {
            QChar out[10];
            rearrangeIsoDate(s.constData(), out);
            return QString(out, 10);
        }
    }
    const QDate d = StoredDate::fromLooseText(stored.toString());
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(QLatin1String(""));
}

QString ExportRecordSet::joinName(const QVariant &fio1, const QVariant &fio2, const QVariant &fio3)
{
    return fio1.toString() + QLatin1Char(' ') + fio2.toString() + QLatin1Char(' ')
        + fio3.toString();
}
