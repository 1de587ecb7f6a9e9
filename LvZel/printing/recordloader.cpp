#include "recordloader.h"

#include "database.h"
#include "lvlog.h"
#include "recordrowsmodel.h"
#include "reportpage.h"
#include "sqlitecolumn.h"
#include "storeddate.h"

#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace {

bool hideZeroInDate()
{
    QSettings *settings = Database::dataSettings();
    return settings && settings->value(QStringLiteral("HideZeroInDate"), false).toBool();
}

QString columnText(const QSqlRecord &record, const char *column)
{
    const int index = record.indexOf(QLatin1String(column));
    if (index < 0)
        return QString();
    const QVariant value = record.value(index);
    return value.isNull() ? QString() : value.toString();
}

// White space that rich text merges with a neighbouring blank.
bool isCollapsingSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The additional information as the field's rich text is to show it. A
// single blank between two words stays a blank, where the field may wrap;
// a blank that rich text would merge or drop (one of a run, at the start or
// the end of a line) becomes "&nbsp;", so the spacing the clerk typed shows.
QString additionalInformation(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool breakable = c == QLatin1Char(' ') && i > 0 && i + 1 < text.size()
            && !isCollapsingSpace(text.at(i - 1)) && !isCollapsingSpace(text.at(i + 1));
        if (c == QLatin1Char(' ') && !breakable)
            out += QLatin1String("&nbsp;");
        else
            out += c;
    }
    return out;
}

QDate columnDate(const QSqlRecord &record, const char *column)
{
    return StoredDate::fromText(columnText(record, column).trimmed());
}

// A flag column read as a bool, as the register's blank check reads it: any
// non-zero number is set, and so is text other than "", "0" and "false".
bool columnFlag(const QSqlRecord &record, const char *column)
{
    const int index = record.indexOf(QLatin1String(column));
    return index >= 0 && record.value(index).toBool();
}

// One statement of the loader, prepared on first use and kept while it
// prepares without error; a failed one is tried again on the next use.
class Statement
{
public:
    explicit Statement(const QString &sql)
        : m_sql(sql)
    {
    }

    // The prepared statement with values bound, executed; null on failure
    // (logged as Database::exec logs it).
    QSqlQuery *run(const QVariantList &values)
    {
        // A kept statement that no longer runs (its connection was closed
        // under it) is prepared once more before the failure counts.
        if (m_query && bindAndExec(values, false))
            return m_query.get();
        m_query.reset(new QSqlQuery(QSqlDatabase::database()));
        m_query->setForwardOnly(true);
        if (!m_query->prepare(m_sql)) {
            LV_LOG << m_query->lastError().text() << m_sql;
            m_query.reset();
            return nullptr;
        }
        return bindAndExec(values, true) ? m_query.get() : nullptr;
    }

private:
    bool bindAndExec(const QVariantList &values, bool logFailure)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query->bindValue(i, values.at(i));
        return logFailure ? Database::exec(*m_query) : m_query->exec();
    }

    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
};

QString viewStatement(const QString &view)
{
    return QStringLiteral("SELECT * FROM %1 WHERE zelId = ?").arg(view);
}

const QStringList &settingNames()
{
    static const QStringList names = { QStringLiteral("Boss"), QStringLiteral("City"),
        QStringLiteral("Region"), QStringLiteral("OrgName_1"), QStringLiteral("OrgName_2") };
    return names;
}

// The values of the settings in the Variables table, as Database::variable
// reads each of them (the first row whose Name is LIKE the name; empty when
// none), in one statement instead of one a name. The names are the
// program's own and stand in the statement as quoted literals: a LIKE
// pattern bound as a value makes SQLite prepare the statement again every
// time it is bound.
QString settingsStatement(const QStringList &names)
{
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
    const QSqlDatabase db = QSqlDatabase::database();
    return { db.driver(), db.isOpen() ? sqliteHandle(db) : nullptr };
}

} // namespace

struct RecordLoader::Statements
{
    std::pair<const void *, const void *> connection = connectionIdentity();
    Statement record { QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId = ?") };
    Statement settings { settingsStatement(settingNames()) };
    Statement details { viewStatement(recordLoaderModelNames().at(0)) };
    Statement certificates { viewStatement(recordLoaderModelNames().at(1)) };
};

QString monthNameGenitive(int month)
{
    static const char *const names[] = {"января", "февраля", "марта",    "апреля",
                                        "мая",    "июня",    "июля",     "августа",
                                        "сентября", "октября", "ноября", "декабря"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf8(names[month - 1]);
}

QString dayText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const QString prefix = (date.day() < 10 && !hideZeroInDate()) ? QStringLiteral("0") : QString();
    return QStringLiteral("%1%2").arg(prefix).arg(date.day());
}

QString dateToWords(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(dayText(date), monthNameGenitive(date.month()), QString::number(date.year()));
}

QString shortFullName(const QString &name)
{
    const QString simplified = name.simplified();
    QStringList parts = simplified.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return simplified;
    parts.last() = parts.last().left(1).toUpper() + QLatin1Char('.');
    if (parts.size() >= 3) {
        const QString last = parts.takeLast();
        parts.last() = parts.last().left(1).toUpper() + QLatin1Char('.') + last;
    }
    return parts.join(QLatin1Char(' '));
}

QString studyYears(int finishYear)
{
    if (finishYear <= 0)
        return QString();
    const int a = finishYear - 1;
    const int b = finishYear % 100;
    return (b <= 9 ? QStringLiteral("%1/0%2") : QStringLiteral("%1/%2")).arg(a).arg(b);
}

const QStringList &recordLoaderVariableNames()
{
    static const QStringList names = {
        QStringLiteral("Last_Name"),         QStringLiteral("First_Name"),
        QStringLiteral("Middle_Name"),       QStringLiteral("Last_Name2"),
        QStringLiteral("First_Name2"),       QStringLiteral("Middle_Name2"),
        QStringLiteral("Full_Name"),         QStringLiteral("Full_Name_short"),
        QStringLiteral("Full_Name2"),        QStringLiteral("Full_Name_short2"),
        QStringLiteral("protocol_Number"),   QStringLiteral("reg_Number"),
        QStringLiteral("protocol_Date"),     QStringLiteral("protocol_Date_digit"),
        QStringLiteral("Issue_Out"),         QStringLiteral("Issue_Out_digit"),
        QStringLiteral("Issue_Out_day"),     QStringLiteral("Issue_Out_month"),
        QStringLiteral("Issue_Out_year"),    QStringLiteral("Issue_Out_year_short"),
        QStringLiteral("birth"),             QStringLiteral("birth_day"),
        QStringLiteral("birth_month"),       QStringLiteral("birth_year"),
        QStringLiteral("birth_year_short"),  QStringLiteral("birth_digit"),
        QStringLiteral("Reg_Number"),        QStringLiteral("zel_Number"),
        QStringLiteral("comment"),           QStringLiteral("add_info"),
        QStringLiteral("finish_Year"),       QStringLiteral("study_years"),
        QStringLiteral("class_Number"),      QStringLiteral("class_letter"),
        QStringLiteral("is_excellent"),      QStringLiteral("is_duplicate"),
        QStringLiteral("Boss_short"),        QStringLiteral("Boss"),
        QStringLiteral("City"),              QStringLiteral("Region"),
        QStringLiteral("Org_Name"),          QStringLiteral("Org_Name_2"),
    };
    return names;
}

const QStringList &recordLoaderModelNames()
{
    static const QStringList names = {QStringLiteral("ViewZelDetails"),
                                      QStringLiteral("ViewZelCertificates")};
    return names;
}

void recordLoader(ReportPage *page, int recordId, bool isRecord)
{
    RecordLoader().load(page, recordId, isRecord);
}

RecordLoader::RecordLoader() = default;

RecordLoader::~RecordLoader() = default;

void RecordLoader::load(ReportPage *page, int recordId, bool isRecord)
{
    if (!page)
        return;
    if (!m_statements || m_statements->connection != connectionIdentity())
        m_statements.reset(new Statements);
    Statements &statements = *m_statements;

    QSqlRecord r;
    if (isRecord) {
        QSqlQuery *query = statements.record.run({ recordId });
        const bool found = query && query->next();
        if (found)
            r = query->record();
        if (query)
            query->finish(); // releases the statement until the next record
        if (!found)
            return; // no such record: the page stays as it was
    } else {
        const std::unique_ptr<QSqlQuery> query(
            Database::query(QStringLiteral("SELECT * FROM ZelDocuments LIMIT 1")));
        // An empty register: every column reads as null.
        if (query->next())
            r = query->record();
    }

    const QString fio1 = columnText(r, "fio1");
    const QString fio2 = columnText(r, "fio2");
    const QString fio3 = columnText(r, "fio3");
    const QString fio1_ = columnText(r, "fio1_");
    const QString fio2_ = columnText(r, "fio2_");
    const QString fio3_ = columnText(r, "fio3_");
    const QString fullName = fio1 + QLatin1Char(' ') + fio2 + QLatin1Char(' ') + fio3;
    const QString fullName2 = fio1_ + QLatin1Char(' ') + fio2_ + QLatin1Char(' ') + fio3_;
    const QDate protocolDate = columnDate(r, "protocolDate");
    const QDate issueDate = columnDate(r, "issueDate");
    const QDate birthDate = columnDate(r, "birthDate");
    bool yearOk = false;
    int finishYear = columnText(r, "finishYear").trimmed().toInt(&yearOk);
    if (!yearOk)
        finishYear = 0;
    QStringList settings;
    for (int i = 0; i < settingNames().size(); ++i)
        settings << QString();
    if (QSqlQuery *query = statements.settings.run({})) {
        if (query->next()) {
            for (int i = 0; i < settings.size(); ++i)
                settings[i] = query->value(i).toString();
        }
        query->finish();
    }
    const QString &boss = settings.at(0);

    const QString digits = QStringLiteral("dd.MM.yyyy");
    const QString values[] = {
        fio1,
        fio2,
        fio3,
        fio1_,
        fio2_,
        fio3_,
        fullName,
        shortFullName(fullName),
        fullName2,
        shortFullName(fullName2),
        columnText(r, "protocolNumber"),
        columnText(r, "regNumber"),
        dateToWords(protocolDate),
        protocolDate.toString(digits),
        dateToWords(issueDate),
        issueDate.toString(digits),
        dayText(issueDate),
        issueDate.isValid() ? monthNameGenitive(issueDate.month()) : QString(),
        issueDate.toString(QStringLiteral("yyyy")),
        issueDate.toString(QStringLiteral("yy")),
        dateToWords(birthDate),
        dayText(birthDate),
        birthDate.isValid() ? monthNameGenitive(birthDate.month()) : QString(),
        birthDate.toString(QStringLiteral("yyyy")),
        birthDate.toString(QStringLiteral("yy")),
        birthDate.toString(digits),
        columnText(r, "regNumber"),
        columnText(r, "zelNumber"),
        columnText(r, "comment"),
        additionalInformation(columnText(r, "addInfo")),
        finishYear > 0 ? QString::number(finishYear) : QString(),
        studyYears(finishYear),
        columnText(r, "classNumber"),
        columnText(r, "classLetter"),
        columnFlag(r, "isExcellent") ? QStringLiteral("с отличием") : QString(),
        columnFlag(r, "isDuplicate") ? QStringLiteral("ДУБЛИКАТ") : QString(),
        shortFullName(boss),
        boss,
        settings.at(1),
        settings.at(2),
        settings.at(3),
        settings.at(4),
    };
    const QStringList &names = recordLoaderVariableNames();
    static_assert(sizeof(values) / sizeof(values[0]) == 42, "the loader sets 42 variables");
    for (int i = 0; i < names.size(); ++i)
        page->setReportVariable(names.at(i), QVariant(values[i]));

    // Each view's rows of the record; a failing query leaves its model empty.
    Statement *views[] = { &statements.details, &statements.certificates };
    for (int i = 0; i < 2; ++i) {
        auto *model = new RecordRowsModel;
        if (QSqlQuery *query = views[i]->run({ recordId })) {
            model->readRows(*query);
            query->finish();
        }
        page->addModel(recordLoaderModelNames().at(i), model, true);
    }
}
