#include "exportrecordset.h"

#include "database.h"
#include "filterstate.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>

QString ExportRecordSet::documentsQuery()
{
    return QStringLiteral(
        "SELECT *, CASE WHEN classLetter IS NULL OR TRIM(classLetter) = '' THEN classNumber "
        "ELSE classNumber || '-' || classLetter END AS classNumber_ "
        "FROM ZelDocuments WHERE isTemplate = 0 ORDER BY fio1, fio2, fio3, zelId");
}

ExportRecordSet::ExportRecordSet(const FilterList &filterList, const QString &queryText)
    : m_query(new QSqlQuery(QSqlDatabase::database())),
      m_filter(new FilterState(FilterState::fromList(filterList)))
{
    // Forward only: the driver then keeps no copy of the rows already read.
    m_query->setForwardOnly(true);
    // A statement that fails to prepare fails in exec as well, which logs it.
    m_query->prepare(queryText);
    Database::exec(*m_query);
}

ExportRecordSet::~ExportRecordSet() = default;

bool ExportRecordSet::isActive() const
{
    return m_query->isActive();
}

bool ExportRecordSet::next()
{
    m_onRow = false;
    if (!m_query->isActive())
        return false;
    while (m_query->next()) {
        m_onRow = true;
        if (m_filter->accepts(fullName(), classLabel(), text(QStringLiteral("issueDate")),
                              text(QStringLiteral("isExcellent")))) {
            ++m_passed;
            return true;
        }
    }
    m_onRow = false;
    return false;
}

// Values are read from the query by position: a record of every column for
// every row, and a search of it by name for every value, cost more than the
// rest of a large export.
int ExportRecordSet::columnIndex(const QString &column) const
{
    if (m_columns.isEmpty()) {
        const QSqlRecord names = m_query->record();
        for (int i = 0; i < names.count(); ++i) {
            // The first of equal names wins, as in QSqlRecord; names compare
            // without regard to case there too.
            const QString key = names.fieldName(i).toLower();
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

QVariant ExportRecordSet::value(const QString &column) const
{
    if (!m_onRow)
        return QVariant();
    const int i = columnIndex(column);
    return i < 0 ? QVariant() : m_query->value(i);
}

QString ExportRecordSet::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

QString ExportRecordSet::date(const QString &column) const
{
    return exportDate(value(column));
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
    return m_onRow ? m_query->record() : QSqlRecord();
}

QString ExportRecordSet::exportDate(const QVariant &stored)
{
    const QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(QLatin1String(""));
}

QString ExportRecordSet::joinName(const QVariant &fio1, const QVariant &fio2, const QVariant &fio3)
{
    return fio1.toString() + QLatin1Char(' ') + fio2.toString() + QLatin1Char(' ')
        + fio3.toString();
}
