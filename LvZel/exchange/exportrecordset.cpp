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
    if (!m_query->isActive())
        return false;
    while (m_query->next()) {
        m_record = m_query->record();
        if (m_filter->accepts(fullName(), classLabel(), text(QStringLiteral("issueDate")),
                              text(QStringLiteral("isExcellent")))) {
            ++m_passed;
            return true;
        }
    }
    m_record = QSqlRecord();
    return false;
}

int ExportRecordSet::zelId() const
{
    return m_record.value(QStringLiteral("zelId")).toInt();
}

QVariant ExportRecordSet::value(const QString &column) const
{
    return m_record.value(column);
}

QString ExportRecordSet::text(const QString &column) const
{
    const QVariant v = m_record.value(column);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

QString ExportRecordSet::date(const QString &column) const
{
    return exportDate(m_record.value(column));
}

QString ExportRecordSet::fullName() const
{
    return joinName(m_record.value(QStringLiteral("fio1")), m_record.value(QStringLiteral("fio2")),
                    m_record.value(QStringLiteral("fio3")));
}

QString ExportRecordSet::classLabel() const
{
    return text(QStringLiteral("classNumber_"));
}

QSqlRecord ExportRecordSet::record() const
{
    return m_record;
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
