/*
 * Reads and writes a record's FRDO row and derives suggested form values from its document row.
 * Saving only updates, so ensureRow() has to have created the row before save() can succeed.
 * autoFill() works purely on the row passed in, such as one read by document(), and stores nothing
 * itself.
 */
#include "frdorow.h"

#include "database.h"
#include "lvlog.h"
#include "recordrow.h"

#include <QSqlQuery>

namespace FrdoRow {

const QStringList &editedColumns()
{
    // Built once, on the first call. save() takes its completeness check, SQL text and bindings
    // from this list, so a name added here must be a real ZelFrdo column and becomes required in
    // every map passed to save().
    static const QStringList columns {
        QStringLiteral("sexIsMale"),
        QStringLiteral("citizenship"),
        QStringLiteral("snils"),
        QStringLiteral("yearElistment"),
        QStringLiteral("studyPeriod"),
        QStringLiteral("docSerial"),
        QStringLiteral("docNumber"),
        QStringLiteral("docName"),
        QStringLiteral("docType"),
        QStringLiteral("educationLevel"),
        QStringLiteral("StateDuplicate"),
        QStringLiteral("docNameOrig"),
        QStringLiteral("issueDateOrig"),
        QStringLiteral("docSerialOrig"),
        QStringLiteral("docNumberOrig"),
        QStringLiteral("regNumberOrig"),
        QStringLiteral("fio1orig"),
        QStringLiteral("fio2orig"),
        QStringLiteral("fio3orig"),
        QStringLiteral("changingNumber"),
        QStringLiteral("studyForm"),
        QStringLiteral("studyForm2"),
        QStringLiteral("paySource"),
        QStringLiteral("confirmation1"),
        QStringLiteral("confirmation2"),
        QStringLiteral("confirmation3"),
    };
    return columns;
}

bool documentNames(int zelId, QString *names)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT fio1, fio2, fio3 FROM ZelDocuments WHERE zelId=:zelId;"));
    q.bindValue(QStringLiteral(":zelId"), zelId);
    if (!Database::exec(q) || !q.next())
        return false;
    // A null pointer makes the call a mere existence test. The arg() call with several texts
    // replaces them in one pass, so a "%2" inside a name stays literal.
    if (names)
        *names = QStringLiteral("%1 %2 %3")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return true;
}

bool document(int zelId, QSqlRecord *row)
{
    return RecordRow::read(QStringLiteral("ZelDocuments"), zelId, row);
}

bool load(int zelId, QSqlRecord *row)
{
    return RecordRow::read(QStringLiteral("ZelFrdo"), zelId, row);
}

bool ensureRow(int zelId)
{
    QSqlQuery q(QSqlDatabase::database());
    // Leaving an existing row alone relies on zelId being unique in ZelFrdo; the ignored insert
    // still counts as success.
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO ZelFrdo (zelId) VALUES(:zelId);"));
    q.bindValue(QStringLiteral(":zelId"), zelId);
    return Database::exec(q);
}

bool save(int zelId, const QVariantMap &values)
{
    QStringList assignments;
    for (const QString &column : editedColumns()) {
        // One missing key refuses the whole save before any SQL runs, so an incomplete map cannot
        // blank a column.
        if (!values.contains(column)) {
            LV_LOG << "FRDO save without" << column;
            return false;
        }
        // Both places take the same name: "snils" becomes "snils=:snils", which the binding loop
        // below matches by adding the colon.
        assignments << QStringLiteral("%1=:%1").arg(column);
    }
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("UPDATE ZelFrdo SET %1 WHERE zelId=:zelId;")
                  .arg(assignments.join(QStringLiteral(", "))));
    for (const QString &column : editedColumns()) {
        q.bindValue(QLatin1Char(':') + column, RecordRow::storedValue(values.value(column)));
    }
    q.bindValue(QStringLiteral(":zelId"), zelId);
    if (!Database::exec(q))
        return false;
    // An UPDATE that matches no row is still a successful statement, so only the row count reveals
    // a record without an FRDO row.
    if (q.numRowsAffected() < 1) {
        LV_LOG << "no FRDO row for record" << zelId;
        return false;
    }
    return true;
}

// NULL or absent columns read as empty text and hence as 0, so a sparse row gives fewer
// suggestions instead of failing.
AutoFill autoFill(const QSqlRecord &document)
{
    AutoFill fill;
    // Russian first names ending in а or я are mostly female; the rule looks
    // at that letter only and never switches to male.
    const QString firstName = document.value(QStringLiteral("fio2")).toString().trimmed();
    if (!firstName.isEmpty()) {
        const QChar last = firstName.at(firstName.size() - 1).toLower();
        fill.female = last == QChar(0x0430) || last == QChar(0x044F);
    }

    // The whole text must be a number: "11" gives 11, while "11А" gives 0 and matches neither
    // class below.
    const int classNumber = document.value(QStringLiteral("classNumber")).toString().toInt();
    const int finishYear = document.value(QStringLiteral("finishYear")).toString().toInt();
    const QString blankNumber = document.value(QStringLiteral("zelNumber")).toString();
    const bool honours = document.value(QStringLiteral("isExcellent")).toString().toInt() != 0;

    // A blank number is its 5-character series followed by the number.
    fill.docSerial = blankNumber.left(5);
    // For "12345 678" the series is "12345" and the number "678"; a text of five characters or
    // fewer leaves the number empty.
    fill.docNumber = blankNumber.mid(5).trimmed();
    fill.docName = QStringLiteral("Аттестат");

    // Any other class leaves the optionals unset, so those form fields stay as they are, while
    // docType stays an empty string.
    if (classNumber == 9) {
        fill.studyPeriod = QStringLiteral("5");
        // A blank or unreadable year is 0 and fails this test, so no enrolment year is suggested;
        // 2020 gives 2015.
        if (finishYear > 1990)
            fill.yearElistment = QString::number(finishYear - 5);
        fill.docType = honours ? QStringLiteral("Аттестат об основном общем образовании с отличием")
                               : QStringLiteral("Аттестат об основном общем образовании");
        fill.educationLevel = QStringLiteral("Основное общее образование");
    } else if (classNumber == 11) {
        fill.studyPeriod = QStringLiteral("2");
        if (finishYear > 1990)
            fill.yearElistment = QString::number(finishYear - 2);
        fill.docType = honours ? QStringLiteral("Аттестат о среднем общем образовании с отличием")
                               : QStringLiteral("Аттестат о среднем общем образовании");
        fill.educationLevel = QStringLiteral("Среднее общее образование");
    }

    fill.duplicate = document.value(QStringLiteral("isDuplicate")).toString().toInt() != 0;
    // The original's names are suggested from the record's current ones; for a record that is no
    // duplicate they stay empty.
    if (fill.duplicate) {
        fill.fio1orig = document.value(QStringLiteral("fio1")).toString();
        fill.fio2orig = document.value(QStringLiteral("fio2")).toString();
        fill.fio3orig = document.value(QStringLiteral("fio3")).toString();
    }
    return fill;
}

} // namespace FrdoRow
