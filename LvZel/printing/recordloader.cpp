#include "recordloader.h"

#include "database.h"
#include "lvlog.h"
#include "reportpage.h"

#include <QSettings>
#include <QSqlQuery>
#include <QSqlQueryModel>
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

QDate columnDate(const QSqlRecord &record, const char *column)
{
    return QDate::fromString(columnText(record, column).trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// A flag column read as a bool, as the register's blank check reads it: any
// non-zero number is set, and so is text other than "", "0" and "false".
bool columnFlag(const QSqlRecord &record, const char *column)
{
    const int index = record.indexOf(QLatin1String(column));
    return index >= 0 && record.value(index).toBool();
}

// A read-only model over one of the two views, rows of one record in the
// view's order. A failing query leaves the model empty.
QSqlQueryModel *viewModel(const QString &view, int recordId)
{
    auto *model = new QSqlQueryModel;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE zelId = ?").arg(view));
    query.addBindValue(recordId);
    if (Database::exec(query)) {
        model->setQuery(query);
        while (model->canFetchMore())
            model->fetchMore();
    }
    return model;
}

// The values of the named settings in the Variables table, as
// Database::variable reads each of them (the first row whose Name is LIKE
// the name; empty when none), in one statement instead of one a name.
QStringList variableValues(const QStringList &names)
{
    QStringList values;
    for (int i = 0; i < names.size(); ++i)
        values << QString();
    if (names.isEmpty())
        return values;
    QStringList columns;
    for (int i = 0; i < names.size(); ++i)
        columns << QStringLiteral("(SELECT Value FROM Variables WHERE Name LIKE ?)");
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
    for (const QString &name : names)
        query.addBindValue(name);
    if (!Database::exec(query) || !query.next())
        return values;
    for (int i = 0; i < names.size(); ++i)
        values[i] = query.value(i).toString();
    return values;
}

} // namespace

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
    if (!page)
        return;

    std::unique_ptr<QSqlQuery> query;
    if (isRecord) {
        query.reset(new QSqlQuery(QSqlDatabase::database()));
        query->prepare(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId = ?"));
        query->addBindValue(recordId);
        if (!Database::exec(*query) || !query->next())
            return; // no such record: the page stays as it was
    } else {
        query.reset(Database::query(QStringLiteral("SELECT * FROM ZelDocuments LIMIT 1")));
        if (!query->next())
            query->clear(); // an empty register: every column reads as null
    }
    const QSqlRecord r = query->isValid() ? query->record() : QSqlRecord();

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
    const QStringList settings = variableValues({ QStringLiteral("Boss"), QStringLiteral("City"),
        QStringLiteral("Region"), QStringLiteral("OrgName_1"), QStringLiteral("OrgName_2") });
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
        columnText(r, "addInfo").replace(QLatin1Char(' '), QStringLiteral("&nbsp;")),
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

    for (const QString &view : recordLoaderModelNames())
        page->addModel(view, viewModel(view, recordId), true);
}
