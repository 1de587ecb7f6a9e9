/*
 * Writes test rows through prepared INSERT statements and reads rows back as plain texts. Single
 * rows go through insertRow, and generated registers through insertSampleRecords, which asks a
 * callback for each record and stores the document first, then the subjects and the optional
 * ZelFrdo row under the document's new id. insertEverydayRecords is such a callback, fed by the
 * fixed name pools and a random generator with a fixed seed. All of it works on the default
 * database connection, which must be open beforehand.
 */
#include "samplerecords.h"

#include "database.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

namespace lvtest {

namespace {

// Table "T" with columns a and b gives "INSERT INTO T (a,b) VALUES (?,?)". Names enter the text as
// they are, without quoting; only the values are bound later.
QString insertStatement(const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Runs one insert on q, preparing it again only when the columns differ
// from those it was last prepared for (*prepared).
bool insertWith(QSqlQuery &q, QStringList *prepared, const QString &table, const QVariantMap &row)
{
    const QStringList columns = row.keys();
    // The empty check matters because *prepared starts out empty: a row without fields would
    // otherwise compare equal and run a query that was never prepared.
    if (columns != *prepared || columns.isEmpty()) {
        if (!q.prepare(insertStatement(table, columns))) {
            qWarning() << __FILE__ ":" << __LINE__ << "\t" << table << q.lastError().text();
            return false;
        }
        *prepared = columns;
    }
    // A QVariantMap iterates in key order, the same order keys() gave for the column list, so each
    // value meets its own placeholder.
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        q.addBindValue(it.value());
    if (!q.exec()) {
        qWarning() << __FILE__ ":" << __LINE__ << "\t" << table << q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// The list of prepared columns starts empty on each call, so the statement is prepared every time;
// for many rows insertSampleRecords spares that.
int insertRow(const QString &table, const QVariantMap &fields)
{
    QSqlQuery q(QSqlDatabase::database());
    QStringList prepared;
    if (!insertWith(q, &prepared, table, fields))
        return 0;
    return q.lastInsertId().toInt();
}

// Keys ending in an underscore hold the dative form of the same name. Dates are ISO texts, as in
// insertEverydayRecords, and the duplicate mark is the number 1.
QVariantMap certificateRecord()
{
    return { { "fio1", "Иванов" }, { "fio2", "Пётр" }, { "fio3", "Сергеевич" },
        { "fio1_", "Иванову" }, { "fio2_", "Петру" }, { "fio3_", "Сергеевичу" },
        { "birthDate", "2004-11-23" }, { "issueDate", "2021-03-05" }, { "finishYear", "2021" },
        { "classNumber", "9" }, { "classLetter", "Б" }, { "zelNumber", "09618000012345" },
        { "regNumber", "154" }, { "protocolNumber", "17-у" }, { "protocolDate", "2021-06-20" },
        { "isDuplicate", 1 }, { "addInfo", "Изучал углублённо математику" } };
}

void setSchoolVariables()
{
    Database::setVariable(QStringLiteral("Boss"), QStringLiteral("Петров Иван Ильич"));
    Database::setVariable(QStringLiteral("City"), QStringLiteral("Энск"));
    Database::setVariable(QStringLiteral("Region"), QStringLiteral("Энская область"));
}

// The query runs as soon as it is constructed. A statement that fails yields no rows, so it looks
// the same as an empty result.
QList<QStringList> rowsOf(const QString &sql)
{
    QSqlQuery q(sql, QSqlDatabase::database());
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

// A SELECT COUNT(*) gives a row even for an empty table, so there -1 means that the statement
// failed. A first column that is NULL or no number reads as 0.
int countOf(const QString &sql)
{
    QSqlQuery q(sql, QSqlDatabase::database());
    return q.next() ? q.value(0).toInt() : -1;
}

// Built once on first use, so the reference stays valid between calls. insertEverydayRecords draws
// an index below 15 here and below 7 in sampleNames; shortening or reordering either list breaks
// or changes its records.
const QStringList &sampleSurnames()
{
    static const QStringList list{
        QStringLiteral("Иванов"),  QStringLiteral("Петров"),   QStringLiteral("Сидоров"),
        QStringLiteral("Смирнов"), QStringLiteral("Кузнецов"), QStringLiteral("Попов"),
        QStringLiteral("Васильев"), QStringLiteral("Соколов"), QStringLiteral("Михайлов"),
        QStringLiteral("Новиков"), QStringLiteral("Фёдоров"),  QStringLiteral("Морозов"),
        QStringLiteral("Волков"),  QStringLiteral("Алексеев"), QStringLiteral("Лебедев")};
    return list;
}

const QStringList &sampleNames()
{
    static const QStringList list{QStringLiteral("Иван"),   QStringLiteral("Пётр"),
                                  QStringLiteral("Анна"),   QStringLiteral("Мария"),
                                  QStringLiteral("Сергей"), QStringLiteral("Ольга"),
                                  QStringLiteral("Дмитрий")};
    return list;
}

const QStringList &sampleSubjectNames()
{
    static const QStringList list{
        QStringLiteral("Русский язык"), QStringLiteral("Литература"),
        QStringLiteral("Алгебра"),      QStringLiteral("Геометрия"),
        QStringLiteral("История"),      QStringLiteral("Обществознание"),
        QStringLiteral("География"),    QStringLiteral("Биология"),
        QStringLiteral("Физика"),       QStringLiteral("Химия"),
        QStringLiteral("Информатика"),  QStringLiteral("Английский язык"),
        QStringLiteral("Физическая культура"), QStringLiteral("ОБЖ"),
        QStringLiteral("Технология"),   QStringLiteral("Музыка"),
        QStringLiteral("ИЗО"),          QStringLiteral("Астрономия"),
        QStringLiteral("Родной язык"),  QStringLiteral("Право")};
    return list;
}

// count must not exceed the 20 names of the pool, since at() does not allow an index past the end.
// rate is called once per subject in rising order, which a callback that draws random numbers
// relies on.
QList<QPair<QString, QString>> sampleSubjects(int count, const std::function<QString(int)> &rate)
{
    QList<QPair<QString, QString>> subjects;
    for (int s = 0; s < count; ++s)
        subjects << qMakePair(sampleSubjectNames().at(s), rate(s));
    return subjects;
}

// An empty range commits nothing and returns true. New ids are appended to what *ids already
// holds, and they stand for stored rows only when the result is true.
bool insertSampleRecords(int from, int to, const std::function<SampleRecord(int)> &make,
                         QList<int> *ids)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        qWarning() << __FILE__ ":" << __LINE__ << "\t" << db.lastError().text();
        return false;
    }
    // One query per table, so that each keeps its own prepared statement while the loop switches
    // between the tables.
    QSqlQuery doc(db), det(db), frdo(db);
    QStringList docColumns, frdoColumns;
    if (!det.prepare(QStringLiteral("INSERT INTO ZelDetails (zelId, name, rate) VALUES (?, ?, ?)"))) {
        qWarning() << __FILE__ ":" << __LINE__ << "\t" << det.lastError().text();
        db.rollback();
        return false;
    }
    for (int i = from; i < to; ++i) {
        const SampleRecord record = make(i);
        if (!insertWith(doc, &docColumns, QStringLiteral("ZelDocuments"), record.document)) {
            db.rollback();
            return false;
        }
        // Must be read before the next document is inserted; the subject rows and the ZelFrdo row
        // refer to the document by this id.
        const int id = doc.lastInsertId().toInt();
        if (ids)
            ids->append(id);
        for (const auto &subject : record.subjects) {
            det.addBindValue(id);
            det.addBindValue(subject.first);
            det.addBindValue(subject.second);
            if (!det.exec()) {
                qWarning() << __FILE__ ":" << __LINE__ << "\t" << det.lastError().text();
                db.rollback();
                return false;
            }
        }
        if (!record.frdo.isEmpty()) {
            // A copy, because the record is const and zelId is known only now.
            QVariantMap row = record.frdo;
            row.insert(QStringLiteral("zelId"), id);
            if (!insertWith(frdo, &frdoColumns, QStringLiteral("ZelFrdo"), row)) {
                db.rollback();
                return false;
            }
        }
    }
    return db.commit();
}

// Record 7, for example, gets the number 100007, the patronymic ending in 7 and, as a multiple of
// 7, the comment. The other fields are drawn, so they depend on the place in the range: a range
// that starts elsewhere begins the draws anew.
bool insertEverydayRecords(int from, int to, int subjects)
{
    const QStringList &surnames = sampleSurnames();
    const QStringList &names = sampleNames();
    // The fixed seed makes runs repeatable. Adding, removing or moving a draw below changes the
    // values of everything drawn after it.
    QRandomGenerator rng(20261217);
    return insertSampleRecords(from, to, [&](int i) {
        SampleRecord r;
        // One draw after another, in the same order on every run.
        const bool eleven = rng.bounded(2) == 1;
        r.document.insert(QStringLiteral("isTemplate"), 0);
        // A chance of one in twenty for each record, not a fixed step.
        r.document.insert(QStringLiteral("isExcellent"), rng.bounded(20) == 0 ? 1 : 0);
        r.document.insert(QStringLiteral("fio1"), surnames.at(rng.bounded(15)));
        r.document.insert(QStringLiteral("fio2"), names.at(rng.bounded(7)));
        r.document.insert(QStringLiteral("fio3"), QStringLiteral("Отчество%1").arg(i));
        r.document.insert(QStringLiteral("birthDate"),
            QDate(2003, 1, 1).addDays(rng.bounded(1500)).toString(Qt::ISODate));
        r.document.insert(
            QStringLiteral("classNumber"), eleven ? QStringLiteral("11") : QStringLiteral("9"));
        // U+0410 is the Cyrillic capital А, so the draws 0 to 3 give А, Б, В and Г.
        r.document.insert(QStringLiteral("classLetter"), QString(QChar(0x0410 + rng.bounded(4))));
        r.document.insert(QStringLiteral("issueDate"),
            QDate(2017, 6, 1).addDays(rng.bounded(3000)).toString(Qt::ISODate));
        r.document.insert(QStringLiteral("zelNumber"), QString::number(100000 + i));
        // The key is set for every record, with or without a comment, so the columns stay the same
        // and the document statement is prepared just once.
        r.document.insert(
            QStringLiteral("customComment"), i % 7 == 0 ? QStringLiteral("заметка") : QString());
        // The draw of 0 to 2 gives the rates 3 to 5; the subject's index is ignored.
        r.subjects
            = sampleSubjects(subjects, [&rng](int) { return QString::number(3 + rng.bounded(3)); });
        return r;
    });
}

} // namespace lvtest
