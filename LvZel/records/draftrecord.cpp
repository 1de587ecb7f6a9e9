/*
 * Gathers one record's sheet data in a single call: a first query fills the texts from its table
 * row, a second appends its subjects, and neither depends on the other's result.
 */
#include "draftrecord.h"

#include "database.h"
#include "exportrecordset.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

DraftRecord DraftRecord::load(int zelId)
{
    DraftRecord record;
    {
        // The block destroys this query, and so releases its statement, before the next one runs.
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId = :zelId"));
        q.bindValue(QStringLiteral(":zelId"), zelId);
        if (Database::exec(q) && q.next()) {
            const QSqlRecord r = q.record();
            // Set only once a row is fetched, so a failed query looks like a missing record.
            record.exists = true;
            record.fullName = ExportRecordSet::joinName(r.value(QStringLiteral("fio1")),
                r.value(QStringLiteral("fio2")), r.value(QStringLiteral("fio3")));
            record.birthDate = ExportRecordSet::exportDate(r.value(QStringLiteral("birthDate")));
            record.zelNumber = r.value(QStringLiteral("zelNumber")).toString();
            record.addInfo = r.value(QStringLiteral("addInfo")).toString();
        }
    }
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT name, rate FROM ViewZelDetails WHERE zelId = :zelId"));
    q.bindValue(QStringLiteral(":zelId"), zelId);
    if (Database::exec(q)) {
        while (q.next())
            record.subjects.append({ q.value(0).toString(), q.value(1).toString() });
    }
    return record;
}
