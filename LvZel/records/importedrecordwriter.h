#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The writes of an import from a clerk's workbook: one record row into
// ZelDocuments, its subjects into ZelDetails, and the transactions the
// import commits its rows in. The statements are prepared once for the
// whole import and every value is bound; a failed statement is logged.
class ImportedRecordWriter
{
public:
    // One record row as the import read it. A null text is stored as NULL;
    // a date is its stored text, or a null text when the cell held none.
    struct Record
    {
        QString fio1;
        QString fio2;
        QString fio3;
        QVariant birthDate;
        QString zelNumber;
        QString finishYear;
        QVariant issueDate;
        int classNumber = 0;
        QString classLetter; // the current layout only
        QVariant protocolDate;
        QString protocolNumber;
        QString regNumber;
        QString addInfo; // the current layout only
    };

    // currentLayout: the rows carry the class letter and the additional
    // information (the older layout has neither, and leaves them as the
    // table's defaults).
    explicit ImportedRecordWriter(bool currentLayout);
    ImportedRecordWriter(const ImportedRecordWriter &) = delete;
    ImportedRecordWriter &operator=(const ImportedRecordWriter &) = delete;

    // Stores a record (no template, no duplicate, no honours). Returns its
    // id, or 0 when no row was stored.
    int insertRecord(const Record &record);
    // Stores a subject of the record zelId; rate NULL for no mark. Returns
    // whether the row was stored.
    bool insertSubject(int zelId, const QString &name, const QVariant &rate);

    // Begins a transaction; false leaves each statement to commit by itself.
    bool begin();
    // Commits the transaction begin() opened. A failed commit is logged and
    // rolled back, and false comes back.
    bool commit();

private:
    bool m_currentLayout;
    QSqlQuery m_document;
    QSqlQuery m_subject;
};
