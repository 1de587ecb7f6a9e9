/*
 * Turns one register record into texts and hands them to a report page as named variables,
 * together with two table models. RecordLoader::load does the work: it fetches the record, formats
 * its fields with the helpers above it, and pairs the values with recordLoaderVariableNames by
 * position. recordLoader is the one-off form, while a RecordLoader object keeps its reader between
 * calls. Missing dates and years become empty texts, so their places on the form stay blank.
 */
#include "recordloader.h"

#include "database.h"
#include "printrecords.h"
#include "recordrowsmodel.h"
#include "reportpage.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace {

bool hideZeroInDate()
{
    // Without data settings the answer is false, so the leading zero is shown.
    QSettings *settings = Database::dataSettings();
    return settings && settings->value(QStringLiteral("HideZeroInDate"), false).toBool();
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
        // In "a b" the blank has a word on either side and stays; in "a  b" each blank touches the
        // other, so both become "&nbsp;". The two index tests also keep the at() calls inside the
        // text.
        const bool breakable = c == QLatin1Char(' ') && i > 0 && i + 1 < text.size()
            && !isCollapsingSpace(text.at(i - 1)) && !isCollapsingSpace(text.at(i + 1));
        if (c == QLatin1Char(' ') && !breakable)
            out += QLatin1String("&nbsp;");
        else
            out += c;
    }
    return out;
}

} // namespace

QString monthNameGenitive(int month)
{
    static const char *const names[] = {"января", "февраля", "марта",    "апреля",
                                        "мая",    "июня",    "июля",     "августа",
                                        "сентября", "октября", "ноября", "декабря"};
    // Months count from 1, so this check keeps month - 1 within the twelve names; 0, which QDate
    // gives for an invalid date, yields an empty text.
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
    // Callers join name parts with blanks even when a part is empty; simplified() removes the
    // surplus, so a missing middle name does not count as a part.
    const QString simplified = name.simplified();
    QStringList parts = simplified.split(QLatin1Char(' '));
    // A single word, or an empty name, has nothing to abbreviate and is returned as it is.
    if (parts.size() < 2)
        return simplified;
    parts.last() = parts.last().left(1).toUpper() + QLatin1Char('.');
    // The last two parts become initials written together, and any words before them stay whole:
    // "Aaa Bbb" gives "Aaa B.", and "Aaa Bbb Ccc Ddd" gives "Aaa Bbb C.D.".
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
    // The second year is shown by its last two digits, and one digit needs a zero in front: 2005
    // gives 2004 and 5, so "2004/05", and 2000 gives "1999/00".
    const int b = finishYear % 100;
    return (b <= 9 ? QStringLiteral("%1/0%2") : QStringLiteral("%1/%2")).arg(a).arg(b);
}

// The position of a name is its only link to its value in RecordLoader::load. A name added,
// removed or moved here needs the same change in the values array there, or the variables after it
// receive each other's texts.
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

// The order must match the views array in RecordLoader::load, which picks the name and the view
// with one index.
const QStringList &recordLoaderModelNames()
{
    static const QStringList names = {QStringLiteral("ViewZelDetails"),
                                      QStringLiteral("ViewZelCertificates")};
    return names;
}

// The temporary loader, and the reader it creates, last for this one call.
void recordLoader(ReportPage *page, int recordId, bool isRecord)
{
    RecordLoader().load(page, recordId, isRecord);
}

// The constructor and destructor are defined here, where PrintRecords is a complete type; the
// header only declares it, and unique_ptr needs the full type to delete it.
RecordLoader::RecordLoader() = default;

RecordLoader::~RecordLoader() = default;

void RecordLoader::load(ReportPage *page, int recordId, bool isRecord)
{
    if (!page)
        return;
    // The reader is created on the first load that has a page and is then kept for the following
    // ones.
    if (!m_records)
        m_records.reset(new PrintRecords);
    PrintRecords &records = *m_records;

    PrintedRecord r;
    if (isRecord) {
        if (!records.record(recordId, &r))
            return; // no such record: the page stays as it was
    } else {
        r = PrintRecords::sampleRecord();
    }

    // Empty parts leave extra blanks in the full names; only the short forms, through
    // shortFullName, are cleaned of them.
    const QString fullName = r.fio1 + QLatin1Char(' ') + r.fio2 + QLatin1Char(' ') + r.fio3;
    const QString fullName2 = r.fio1_ + QLatin1Char(' ') + r.fio2_ + QLatin1Char(' ') + r.fio3_;
    const QDate &protocolDate = r.protocolDate;
    const QDate &issueDate = r.issueDate;
    const QDate &birthDate = r.birthDate;
    const int finishYear = r.finishYear;
    const OrganisationDetails organisation = records.organisation();
    const QString &boss = organisation.boss;

    // toString gives an empty text for an invalid date, so the digit and year variables need no
    // check of their own.
    const QString digits = QStringLiteral("dd.MM.yyyy");
    const QString values[] = {
        r.fio1,
        r.fio2,
        r.fio3,
        r.fio1_,
        r.fio2_,
        r.fio3_,
        fullName,
        shortFullName(fullName),
        fullName2,
        shortFullName(fullName2),
        r.protocolNumber,
        r.regNumber,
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
        r.regNumber,
        r.zelNumber,
        r.comment,
        additionalInformation(r.addInfo),
        finishYear > 0 ? QString::number(finishYear) : QString(),
        studyYears(finishYear),
        r.classNumber,
        r.classLetter,
        r.isExcellent ? QStringLiteral("с отличием") : QString(),
        r.isDuplicate ? QStringLiteral("ДУБЛИКАТ") : QString(),
        shortFullName(boss),
        boss,
        organisation.city,
        organisation.region,
        organisation.orgName1,
        organisation.orgName2,
    };
    const QStringList &names = recordLoaderVariableNames();
    // This counts the values only; neither the length of the names list nor the order is checked.
    // The loop below runs over the names, so that list must never be longer than the array, or it
    // would read past the end.
    static_assert(sizeof(values) / sizeof(values[0]) == 42, "the loader sets 42 variables");
    for (int i = 0; i < names.size(); ++i)
        page->setReportVariable(names.at(i), QVariant(values[i]));

    // Each view's rows of the record; a failing query leaves its model empty.
    const PrintRecords::SubjectView views[]
        = { PrintRecords::DetailsView, PrintRecords::CertificatesView };
    for (int i = 0; i < 2; ++i) {
        // Every call creates fresh models, so a page keeps its own rows when the same loader goes
        // on to the next record.
        auto *model = new RecordRowsModel;
        model->setRows(records.subjectRows(views[i], recordId));
        page->addModel(recordLoaderModelNames().at(i), model, true);
    }
}
