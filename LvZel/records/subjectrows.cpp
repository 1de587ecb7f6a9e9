/*
 * Reads and changes a record's subject rows, and writes a few fields of its ZelDocuments row.
 * Appending and swapping go through a QSqlTableModel, so a failure must also undo what the model
 * still holds. Counting, deleting and updating run bound statements beside the models, which see
 * the effect only after their next select().
 */
#include "subjectrows.h"

#include "database.h"
#include "lvlog.h"
#include "recordrow.h"
#include "transaction.h"
#include "wellformedtext.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace SubjectRows {

QSqlTableModel *tableModel(Table table)
{
    return Database::tableModel(
        table == DetailsTable ? QStringLiteral("ZelDetails") : QStringLiteral("ZelCertificates"));
}

QString recordFilter(int zelId, bool recordFound)
{
    // An id of -1 stands for no record: (7, true) gives "zelId = 7", while (7, false) and (0,
    // true) give "zelId = -1".
    return QStringLiteral("zelId = %1").arg(recordFound && zelId > 0 ? zelId : -1);
}

bool documentRow(int zelId, QSqlRecord *row)
{
    return zelId > 0 && RecordRow::read(QStringLiteral("ZelDocuments"), zelId, row);
}

int detailNameCount(const QString &name, int zelId)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(
        QStringLiteral("SELECT COUNT(1) FROM ZelDetails WHERE  name=:name AND zelId=:zelId;"));
    q.bindValue(QStringLiteral(":name"), name);
    q.bindValue(QStringLiteral(":zelId"), zelId);
    // COUNT gives one row even when nothing matches, so a missing row means failure, which the
    // caller cannot tell from a count of 0.
    if (!Database::exec(q) || !q.next())
        return 0;
    return q.value(0).toInt();
}

int appendRow(QSqlTableModel *model, const QMap<int, QVariant> &values)
{
    if (!model)
        return -1;
    const int row = model->rowCount();
    if (!model->insertRow(row)) {
        LV_LOG << "cannot insert a row into" << model->tableName() << model->lastError().text();
        return -1;
    }
    // The table keeps marks as texts, an empty one as '' and never NULL.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        model->setData(
            model->index(row, it.key()), RecordRow::storedValue(it.value()), Qt::EditRole);
    // A new row waits in the model until it is submitted, whatever the edit
    // strategy; left pending, the next select() would drop it unnoticed.
    if (!model->submitAll()) {
        LV_LOG << "cannot add a row to" << model->tableName() << model->lastError().text();
        model->revertAll();
        return -1;
    }
    return row;
}

bool swapRows(QSqlTableModel *model, const std::function<void()> &swap)
{
    if (!model)
        return false;
    // Opened before swap runs, so that what it writes to both rows is kept or undone together.
    Transaction transaction;
    swap();
    // A field the model could not write stays marked as changed.
    if (model->isDirty() || !transaction.commit()) {
        LV_LOG << "cannot move a row of" << model->tableName() << model->lastError().text();
        transaction.rollback();
        // The rollback restores the database alone: revertAll() drops the edits still pending, and
        // select() replaces values the model already took as written.
        model->revertAll();
        model->select();
        return false;
    }
    return true;
}

bool deleteAll(Table table, int zelId)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(table == DetailsTable
            ? QStringLiteral("DELETE FROM ZelDetails WHERE zelId=:zelId;")
            : QStringLiteral("DELETE FROM ZelCertificates WHERE zelId=:zelId;"));
    q.bindValue(QStringLiteral(":zelId"), zelId);
    return Database::exec(q);
}

namespace {

// The keys of values are the placeholders in sql, colon included; :zelId is bound separately, so
// each statement passed in must name it.
bool updateDocument(const QString &sql, int zelId, const QMap<QString, QString> &values)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(sql);
    q.bindValue(QStringLiteral(":zelId"), zelId);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        q.bindValue(it.key(), wellFormedText(it.value()));
    if (!Database::exec(q))
        return false;
    // An UPDATE whose WHERE matches no row still succeeds as a statement, so only this count shows
    // a missing record. SQLite counts matched rows, so saving an unchanged text passes.
    if (q.numRowsAffected() < 1) {
        LV_LOG << "no record" << zelId << "to update";
        return false;
    }
    return true;
}

} // namespace

bool saveAddInfo(int zelId, const QString &addInfo)
{
    return updateDocument(
        QStringLiteral("UPDATE ZelDocuments SET addInfo=:addInfo WHERE zelId=:zelId;"), zelId,
        { { QStringLiteral(":addInfo"), addInfo } });
}

bool saveDativeNames(int zelId, const QString &f1, const QString &f2, const QString &f3)
{
    return updateDocument(
        QStringLiteral(
            "UPDATE ZelDocuments SET fio1_=:f1, fio2_=:f2, fio3_=:f3 WHERE zelId=:zelId;"),
        zelId,
        { { QStringLiteral(":f1"), f1 }, { QStringLiteral(":f2"), f2 },
            { QStringLiteral(":f3"), f3 } });
}

RowButtons rowButtons(bool indexValid, int currentRow, int rowCount)
{
    RowButtons buttons;
    buttons.remove = indexValid;
    // With 3 rows, row 0 can only move down (1 < 3) and row 2 only up (3 < 3 fails); a single row
    // can only be removed.
    buttons.down = indexValid && currentRow + 1 < rowCount;
    buttons.up = indexValid && currentRow > 0;
    return buttons;
}

} // namespace SubjectRows
