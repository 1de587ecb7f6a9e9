/*
 * Copies, deletes and fills records of ZelDocuments along with their rows in ZelDetails,
 * ZelCertificates and ZelFrdo, which are tied to a record by zelId. Deleting and filling open
 * their own Transaction and commit it as the last step, so a return before that leaves the work
 * uncommitted. The two copy functions open none; filling calls copyDocumentDetailRecords() inside
 * its own. Statement text is made of fixed strings, column names and integer ids, while column
 * values are bound.
 */
#include "documentrecords.h"

#include "database.h"
#include "lvlog.h"
#include "transaction.h"

#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace {

// Runs a statement built only from the program's own text and integers.
bool run(const QString &sql)
{
    // The returned query is owned here; a null pointer counts as a failure just as a recorded
    // error does.
    std::unique_ptr<QSqlQuery> query(Database::query(sql));
    return query && query->lastError().type() == QSqlError::NoError;
}

} // namespace

// An empty list gives an empty string, so deleteDocumentRecords() and fillDocumentsFromTemplate()
// check for one before they build an IN list.
QString documentIdList(const QList<int> &sqlDocIds)
{
    QStringList parts;
    parts.reserve(sqlDocIds.size());
    for (int id : sqlDocIds)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

int copyDocumentRecord(int sqlDocId)
{
    QSqlQuery query;
    // In SQL, joining text to NULL gives NULL, hence the IFNULL: "Иванов" becomes "КОПИЯ Иванов"
    // and a missing fio1 becomes "КОПИЯ ". The template flag and edit date are taken over as well,
    // so a copied template is a template too. An unknown zelId selects no row, which is no error
    // to SQL and shows only in the affected row count.
    query.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (isTemplate, isDuplicate, isExcellent, protocolDate, "
        "protocolNumber, regNumber, issueDate, birthDate, editDate, finishYear, classNumber, "
        "classLetter, addInfo, fio1) "
        "SELECT isTemplate, isDuplicate, isExcellent, protocolDate, protocolNumber, regNumber, "
        "issueDate, birthDate, editDate, finishYear, classNumber, classLetter, addInfo, "
        ":prefix || IFNULL(fio1, '') FROM ZelDocuments WHERE zelId = :zelId"));
    query.bindValue(QStringLiteral(":prefix"), QStringLiteral("КОПИЯ "));
    query.bindValue(QStringLiteral(":zelId"), sqlDocId);
    if (!Database::exec(query))
        return -1;
    // With no row inserted the driver still reports the connection's last
    // insert id, which belongs to some other record.
    if (query.numRowsAffected() != 1) {
        LV_LOG << "copyDocumentRecord: no record" << sqlDocId;
        return -1;
    }
    bool ok = false;
    const int newId = query.lastInsertId().toInt(&ok);
    return ok && newId > 0 ? newId : -1;
}

bool copyDocumentDetailRecords(int sourceSqlDocId, int targetSqlDocId)
{
    // The statements share the placeholders :zelId1 (target) and :zelId2 (source), which lets one
    // loop bind them all; a statement added here has to use both names. A source without rows in a
    // table copies nothing and still succeeds. ORDER BY inserts the rows in the order of the
    // source's ids.
    static const char *const statements[] = {
        "INSERT INTO ZelDetails (zelId, name, rate) "
        "SELECT :zelId1, name, rate FROM ZelDetails WHERE zelId = :zelId2 ORDER BY detId",
        "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) "
        "SELECT :zelId1, name, yearRate, finalRate, gosRate FROM ZelCertificates "
        "WHERE zelId = :zelId2 ORDER BY certId",
        // A target that already has its FRDO row keeps it.
        "INSERT OR IGNORE INTO ZelFrdo (zelId, sexIsMale, birthPlace, citizenship, snils, "
        "yearElistment, studyPeriod, docSerial, docNumber, docName, docType, educationLevel, "
        "StateDuplicate, docNameOrig, issueDateOrig, docSerialOrig, docNumberOrig, "
        "regNumberOrig, fio1orig, fio2orig, fio3orig) "
        "SELECT :zelId1, sexIsMale, birthPlace, citizenship, snils, yearElistment, studyPeriod, "
        "docSerial, docNumber, docName, docType, educationLevel, StateDuplicate, docNameOrig, "
        "issueDateOrig, docSerialOrig, docNumberOrig, regNumberOrig, fio1orig, fio2orig, "
        "fio3orig FROM ZelFrdo WHERE zelId = :zelId2",
    };
    QSqlQuery query;
    for (const char *sql : statements) {
        query.clear();
        query.prepare(QString::fromLatin1(sql));
        query.bindValue(QStringLiteral(":zelId1"), targetSqlDocId);
        query.bindValue(QStringLiteral(":zelId2"), sourceSqlDocId);
        if (!Database::exec(query))
            return false;
    }
    return true;
}

bool deleteDocumentRecords(const QList<int> &sqlDocIds)
{
    if (sqlDocIds.isEmpty())
        return true;
    // For the ids 4 and 9 this is "(4, 9)", and the second statement becomes "DELETE FROM
    // ZelDetails WHERE zelId IN (4, 9)".
    const QString ids = QStringLiteral("(%1)").arg(documentIdList(sqlDocIds));
    static const char *const statements[] = {
        "DELETE FROM ZelDocuments WHERE zelId IN %1",
        "DELETE FROM ZelDetails WHERE zelId IN %1",
        "DELETE FROM ZelFrdo WHERE zelId IN %1",
        "DELETE FROM ZelCertificates WHERE zelId IN %1",
    };
    Transaction transaction;
    if (!transaction.isActive())
        return false;
    for (const char *sql : statements)
        if (!run(QString::fromLatin1(sql).arg(ids)))
            return false;
    return transaction.commit();
}

QStringList templateFillColumns()
{
    // Each name serves as a column in the SELECT and the UPDATE and, after a colon, as a
    // placeholder, so it must be a plain identifier.
    return { QStringLiteral("isDuplicate"), QStringLiteral("isExcellent"),
        QStringLiteral("finishYear"), QStringLiteral("classNumber"), QStringLiteral("classLetter"),
        QStringLiteral("protocolNumber"), QStringLiteral("protocolDate"),
        QStringLiteral("regNumber"), QStringLiteral("issueDate"), QStringLiteral("comment"),
        QStringLiteral("zelNumber"), QStringLiteral("addInfo"), QStringLiteral("customComment") };
}

bool fillDocumentsFromTemplate(int templateSqlId, const QList<int> &sqlDocIds, bool *templateFound)
{
    // Cleared first, so that the early return below leaves it false.
    if (templateFound)
        *templateFound = false;
    // Only the program's own column names go into the statement; the values
    // travel as bound parameters.
    const QStringList columns = templateFillColumns();
    QSqlQuery read;
    read.prepare(QStringLiteral("SELECT %1 FROM ZelDocuments WHERE zelId = :zelId")
                     .arg(columns.join(QStringLiteral(", "))));
    read.bindValue(QStringLiteral(":zelId"), templateSqlId);
    if (!Database::exec(read) || !read.next())
        return false;
    if (templateFound)
        *templateFound = true;

    QStringList assignments;
    QList<QPair<QString, QVariant>> values;
    // Values are read by position, which matches because the SELECT was built from the same list.
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = read.value(i);
        // An empty template value leaves the record's own value alone. A stored 0 is not empty,
        // since its text is "0": a template with isExcellent 0 clears that flag in the records.
        if (value.isNull() || value.toString().isEmpty())
            continue;
        // Both markers take the same name, giving for example "finishYear=:finishYear".
        assignments << QStringLiteral("%1=:%1").arg(columns.at(i));
        values << qMakePair(columns.at(i), value);
    }
    // Releases the SELECT before the transaction starts, so that it is not still open while rows
    // are written.
    read.finish();

    Transaction transaction;
    if (!transaction.isActive())
        return false;
    for (int id : sqlDocIds) {
        // The copy only adds rows, so without this deletion the record's old subjects would stay
        // beside the template's.
        if (!run(QStringLiteral("DELETE FROM ZelDetails WHERE zelId=%1").arg(id))
            || !copyDocumentDetailRecords(templateSqlId, id))
            return false;
    }
    // With no assignment the SET clause would be empty and the statement invalid; a template
    // without values still passes on its detail rows above.
    if (!sqlDocIds.isEmpty() && !assignments.isEmpty()) {
        const QString sql
            = QStringLiteral("UPDATE ZelDocuments SET %1 WHERE zelId IN (%2);")
                  .arg(assignments.join(QStringLiteral(", ")), documentIdList(sqlDocIds));
        // The logged text shows column names, placeholders and ids, not the bound values.
        LV_LOG << sql;
        QSqlQuery update;
        update.prepare(sql);
        for (const auto &value : values)
            update.bindValue(QLatin1Char(':') + value.first, value.second);
        if (!Database::exec(update))
            return false;
    }
    return transaction.commit();
}

QList<DocumentTemplate> documentTemplates()
{
    QList<DocumentTemplate> templates;
    const std::unique_ptr<QSqlQuery> query(Database::query(
        QStringLiteral("SELECT zelId, fio1 FROM ZelDocuments WHERE isTemplate=1;")));
    while (query->next())
        templates.append({ query->value(0).toInt(), query->value(1).toString() });
    return templates;
}

bool documentHonoursAndClass(int sqlDocId, bool *isExcellent, int *classNumber)
{
    Database::instance();
    QSqlQuery query(QSqlDatabase::database());
    // A NULL in these columns reads as false and 0, so a record without a class is reported as
    // class 0 and still counts as found.
    query.prepare(
        QStringLiteral("SELECT isExcellent, classNumber FROM ZelDocuments WHERE zelId = :zelId;"));
    query.bindValue(QStringLiteral(":zelId"), sqlDocId);
    if (!Database::exec(query) || !query.next())
        return false;
    *isExcellent = query.value(0).toBool();
    *classNumber = query.value(1).toInt();
    return true;
}
