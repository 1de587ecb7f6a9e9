#include "documentrow.h"

#include "blanknumber.h"
#include "database.h"
#include "documentrecords.h"
#include "recordrow.h"
#include "storeddate.h"
#include "transaction.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace DocumentRow {

namespace {

// A blank date: the record has no date, stored as ''.
QString dateText(const QDate &date)
{
    return StoredDate::toText(date);
}

bool update(int zelId, const Fields &fields)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE ZelDocuments SET fio1=:fio1, fio2=:fio2, fio3=:fio3, "
        "protocolDate=:protocolDate, protocolNumber=:protocolNumber, regNumber=:regNumber, "
        "issueDate=:issueDate, birthDate=:birthDate, editDate=:editDate, "
        "isDuplicate=:isDuplicate, isExcellent=:isExcellent, isTemplate=:isTemplate, "
        "zelNumber=:zelNumber, finishYear=:finishYear, classNumber=:classNumber, "
        "classLetter=:classLetter, customComment=:customComment WHERE zelId=:zelId;"));
    query.bindValue(QStringLiteral(":fio1"), fields.fio1);
    query.bindValue(QStringLiteral(":fio2"), fields.fio2);
    query.bindValue(QStringLiteral(":fio3"), fields.fio3);
    query.bindValue(QStringLiteral(":protocolDate"), dateText(fields.protocolDate));
    query.bindValue(QStringLiteral(":protocolNumber"), fields.protocolNumber);
    query.bindValue(QStringLiteral(":regNumber"), fields.regNumber);
    query.bindValue(QStringLiteral(":issueDate"), dateText(fields.issueDate));
    query.bindValue(QStringLiteral(":birthDate"), dateText(fields.birthDate));
    query.bindValue(QStringLiteral(":editDate"),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    query.bindValue(QStringLiteral(":isDuplicate"), fields.isDuplicate ? 1 : 0);
    query.bindValue(QStringLiteral(":isExcellent"), fields.isExcellent ? 1 : 0);
    query.bindValue(QStringLiteral(":isTemplate"), fields.isTemplate ? 1 : 0);
    query.bindValue(QStringLiteral(":zelNumber"), fields.zelNumber);
    query.bindValue(QStringLiteral(":finishYear"), fields.finishYear);
    query.bindValue(QStringLiteral(":classNumber"), fields.classNumber);
    query.bindValue(QStringLiteral(":classLetter"), fields.classLetter);
    query.bindValue(QStringLiteral(":customComment"), fields.customComment);
    query.bindValue(QStringLiteral(":zelId"), zelId);
    RecordRow::makeBoundTextsWellFormed(query);
    // A save that reaches no row has saved nothing.
    return Database::exec(query) && query.numRowsAffected() == 1;
}

// The new row's id, or 0 when none was inserted.
int insert(const Fields &fields, int templateId)
{
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO ZelDocuments (comment) VALUES ('');"));
    if (!Database::exec(insert) || insert.numRowsAffected() != 1)
        return 0;
    bool ok = false;
    const int newId = insert.lastInsertId().toInt(&ok);
    // Never go on with an id that names no new row.
    if (!ok || newId <= 0)
        return 0;
    if (!update(newId, fields))
        return 0;

    if (templateId > 0) {
        if (!copyDocumentDetailRecords(templateId, newId))
            return 0;
        QSqlQuery addInfo;
        addInfo.prepare(QStringLiteral("UPDATE ZelDocuments SET addInfo=(SELECT addInfo FROM "
                                       "ZelDocuments WHERE zelId=:zelId2) WHERE zelId=:zelId1;"));
        addInfo.bindValue(QStringLiteral(":zelId1"), newId);
        addInfo.bindValue(QStringLiteral(":zelId2"), templateId);
        if (!Database::exec(addInfo))
            return 0;
    }
    return newId;
}

} // namespace

bool load(int zelId, Fields *fields)
{
    QSqlRecord row;
    if (!fields || !RecordRow::read(QStringLiteral("ZelDocuments"), zelId, &row))
        return false;
    auto text = [&row](const char *column) { return row.value(QLatin1String(column)).toString(); };
    auto date = [&text](const char *column) { return StoredDate::fromText(text(column)); };
    auto flag = [&row](const char *column) { return row.value(QLatin1String(column)).toInt() > 0; };

    fields->fio1 = text("fio1");
    fields->fio2 = text("fio2");
    fields->fio3 = text("fio3");
    fields->finishYear = text("finishYear");
    fields->classNumber = text("classNumber");
    fields->classLetter = text("classLetter");
    fields->protocolDate = date("protocolDate");
    fields->issueDate = date("issueDate");
    fields->birthDate = date("birthDate");
    fields->regNumber = text("regNumber");
    fields->protocolNumber = text("protocolNumber");
    fields->editDate = text("editDate");
    fields->isDuplicate = flag("isDuplicate");
    fields->isExcellent = flag("isExcellent");
    fields->isTemplate = flag("isTemplate");
    fields->zelNumber = text("zelNumber");
    fields->customComment = text("customComment");
    return true;
}

bool blankNumberTaken(const QString &zelNumber, int zelId)
{
    const QString number = BlankNumber::key(zelNumber);
    if (number.isEmpty())
        return false;
    // A duplicate may carry its original's number, so it never takes the
    // number from a record that is not one. The flag is read as load() reads
    // it: NULL or anything not above 0 is no duplicate.
    //
    // The numbers are compared by their keys, which SQL cannot make; reading
    // every record to key it would cost a save at 200,000 records far more
    // than the save itself. A stored text whose key is the number starts as
    // the number does and first departs from it where the key drops or maps
    // a character: a blank or control character, or one beyond ASCII (the
    // invisible ones, full-width digits). So the candidates are the number
    // itself and, for every prefix of it, the texts that go on from that
    // prefix with such a character: ranges of the blank number index. Stored
    // numbers and blobs, which sort before and after every text, come along.
    // The keys of the candidates then decide.
    static const QString beyondAscii = QString(QChar(0x80));
    static const QString lastCharacters = QString::fromUcs4(U"􏿿􏿿􏿿􏿿");
    QStringList ranges;
    QVector<QString> bounds;
    for (int i = 0; i <= number.size(); ++i) {
        const QString prefix = number.left(i);
        ranges << QStringLiteral("(zelNumber >= ? AND zelNumber < ?)")
               << QStringLiteral("(zelNumber >= ? AND zelNumber < ?)");
        bounds << prefix + QChar(1) << prefix + QLatin1Char('!') << prefix + beyondAscii
               << prefix + lastCharacters;
    }
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT zelNumber FROM ZelDocuments WHERE "
                                 "(zelNumber = ? OR zelNumber < '' OR zelNumber >= X'' OR %1) "
                                 "AND zelId != ? AND CAST(IFNULL(isDuplicate, 0) AS INTEGER) <= 0;")
                      .arg(ranges.join(QStringLiteral(" OR "))));
    query.addBindValue(number);
    for (const QString &bound : bounds)
        query.addBindValue(bound);
    query.addBindValue(zelId);
    if (!Database::exec(query))
        return false;
    while (query.next()) {
        if (BlankNumber::key(query.value(0).toString()) == number)
            return true;
    }
    return false;
}

int save(int zelId, const Fields &fields, int templateId)
{
    // The insert, the update and the copies from the template are one
    // change: a failure leaves neither a half-filled row nor stray copies.
    Transaction transaction;
    if (!transaction.isActive())
        return 0;
    const int savedId
        = zelId <= 0 ? insert(fields, templateId) : (update(zelId, fields) ? zelId : 0);
    return savedId > 0 && transaction.commit() ? savedId : 0;
}

} // namespace DocumentRow
