#include "exportrecordset.h"

#include "database.h"
#include "filterstate.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const char *const ClassLabel = "CASE WHEN classLetter IS NULL OR TRIM(classLetter) = '' "
                               "THEN classNumber ELSE classNumber || '-' || classLetter END "
                               "AS classNumber_";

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

QString ExportRecordSet::filterColumnsQuery(const FilterList &filterList)
{
    if (FilterState::fromList(filterList).isNeutral())
        return QStringLiteral("SELECT zelId FROM ZelDocuments WHERE isTemplate = 0");
    return QStringLiteral("SELECT zelId, fio1, fio2, fio3, %1, issueDate, isExcellent "
                          "FROM ZelDocuments WHERE isTemplate = 0")
        .arg(QLatin1String(ClassLabel));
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
    // Without a filter every record passes: no name or label is built.
    const bool all = m_filter->isNeutral();
    while (m_query->next()) {
        m_onRow = true;
        if (all
            || m_filter->accepts(fullName(), classLabel(), text(QStringLiteral("issueDate")),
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

QVariant ExportRecordSet::value(int position) const
{
    return m_onRow && position >= 0 ? m_query->value(position) : QVariant();
}

QString ExportRecordSet::text(int position) const
{
    const QVariant v = value(position);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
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
    return m_onRow ? m_query->record() : QSqlRecord();
}

QString ExportRecordSet::exportDate(const QVariant &stored)
{
    // A stored date mostly has exactly the form "yyyy-MM-dd": its digits
    // are moved into place instead of going through a date and a format
    // string for each of the export's dates. Any other text takes the
    // general way below.
    if (stored.userType() == QMetaType::QString) {
        const QString s = stored.toString();
        const QChar *c = s.constData();
        const auto digit
            = [c](int i) { return c[i] >= QLatin1Char('0') && c[i] <= QLatin1Char('9'); };
        if (s.size() == 10 && c[4] == QLatin1Char('-') && c[7] == QLatin1Char('-') && digit(0)
            && digit(1) && digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
            const auto number = [c](int from, int n) {
                int v = 0;
                for (int i = from; i < from + n; ++i)
                    v = v * 10 + (c[i].unicode() - '0');
                return v;
            };
            if (QDate::isValid(number(0, 4), number(5, 2), number(8, 2))) {
                const QChar out[10] = { c[8], c[9], QLatin1Char('.'), c[5], c[6], QLatin1Char('.'),
                    c[0], c[1], c[2], c[3] };
                return QString(out, 10);
            }
        }
    }
    const QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(QLatin1String(""));
}

QString ExportRecordSet::joinName(const QVariant &fio1, const QVariant &fio2, const QVariant &fio3)
{
    return fio1.toString() + QLatin1Char(' ') + fio2.toString() + QLatin1Char(' ')
        + fio3.toString();
}
