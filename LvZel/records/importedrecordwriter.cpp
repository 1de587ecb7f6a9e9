/*
 * Stores imported rows through two statements that the constructor prepares once and each insert
 * rebinds. insertRecord() has to run before insertSubject(), because the id it returns is what the
 * subject rows are filed under. begin() and commit() bracket a batch of such calls on the default
 * connection, which the statements also use. The layout flag fixed at construction decides both
 * the column list and the values bound, so those places must change together.
 */
#include "importedrecordwriter.h"

#include "database.h"
#include "lvlog.h"
#include "valuecounts.h"

#include <QSqlDatabase>
#include <QSqlError>

ImportedRecordWriter::ImportedRecordWriter(bool currentLayout)
    : m_currentLayout(currentLayout)
    , m_document(QSqlDatabase::database())
    , m_subject(QSqlDatabase::database())
{
    QString documentSql = QStringLiteral(
        "INSERT INTO ZelDocuments (fio1, fio2, fio3, birthDate, zelNumber, finishYear, issueDate, "
        "classNumber, protocolDate, protocolNumber, regNumber, isTemplate, isDuplicate, "
        "isExcellent");
    QString documentValues = QStringLiteral(
        ") VALUES (:fio1, :fio2, :fio3, :birthDate, :zelNumber, :finishYear, :issueDate, "
        ":classNumber, :protocolDate, :protocolNumber, :regNumber, 0, 0, 0");
    // Names and placeholders are extended in the same order, as SQL pairs them by position; the
    // closing bracket is added only when both halves are joined.
    if (m_currentLayout) {
        documentSql += QStringLiteral(", classLetter, addInfo");
        documentValues += QStringLiteral(", :classLetter, :addInfo");
    }
    // Counts of subject names kept for the dialogs would be updated row by
    // row; the next dialog counts afresh instead.
    ValueCounts::forget(QSqlDatabase::database());
    m_document.prepare(documentSql + documentValues + QLatin1Char(')'));
    m_subject.prepare(
        QStringLiteral("INSERT INTO ZelDetails (zelId, name, rate) VALUES (:zelId, :name, :rate)"));
}

int ImportedRecordWriter::insertRecord(const Record &record)
{
    // A prepared query keeps its bound values between executions, so a field skipped here would
    // carry the previous record's value into this row.
    m_document.bindValue(QStringLiteral(":fio1"), record.fio1);
    m_document.bindValue(QStringLiteral(":fio2"), record.fio2);
    m_document.bindValue(QStringLiteral(":fio3"), record.fio3);
    m_document.bindValue(QStringLiteral(":birthDate"), record.birthDate);
    m_document.bindValue(QStringLiteral(":zelNumber"), record.zelNumber);
    m_document.bindValue(QStringLiteral(":finishYear"), record.finishYear);
    m_document.bindValue(QStringLiteral(":issueDate"), record.issueDate);
    m_document.bindValue(QStringLiteral(":classNumber"), record.classNumber);
    if (m_currentLayout)
        m_document.bindValue(QStringLiteral(":classLetter"), record.classLetter);
    m_document.bindValue(QStringLiteral(":protocolDate"), record.protocolDate);
    m_document.bindValue(QStringLiteral(":protocolNumber"), record.protocolNumber);
    m_document.bindValue(QStringLiteral(":regNumber"), record.regNumber);
    if (m_currentLayout)
        m_document.bindValue(QStringLiteral(":addInfo"), record.addInfo);

    // An insert that a trigger of another program ignored succeeds without
    // a row, and its last insert id is an older record's: only a row counted
    // as stored has an id its subjects may go under.
    if (!Database::exec(m_document) || m_document.numRowsAffected() != 1)
        return 0;
    // 0 is the failure result, so only a positive id passes: 57 comes back as 57, while an id that
    // does not convert to a number gives 0.
    bool idOk = false;
    const int zelId = m_document.lastInsertId().toInt(&idOk);
    return idOk && zelId > 0 ? zelId : 0;
}

bool ImportedRecordWriter::insertSubject(int zelId, const QString &name, const QVariant &rate)
{
    m_subject.bindValue(QStringLiteral(":zelId"), zelId);
    m_subject.bindValue(QStringLiteral(":name"), name);
    m_subject.bindValue(QStringLiteral(":rate"), rate);
    return Database::exec(m_subject) && m_subject.numRowsAffected() == 1;
}

bool ImportedRecordWriter::begin()
{
    return QSqlDatabase::database().transaction();
}

bool ImportedRecordWriter::commit()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (db.commit())
        return true;
    // The error is read first, since the rollback could put its own in its place. The rollback
    // then ends the transaction, which SQLite can leave open after a failed commit, so that the
    // next begin() can succeed.
    LV_LOG << "commit failed" << db.lastError().text();
    db.rollback();
    return false;
}
