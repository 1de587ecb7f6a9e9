#pragma once

#include <QDate>
#include <QString>

// The record's own row (table ZelDocuments) as the record dialog reads and
// writes it. Every value is a bound parameter.
namespace DocumentRow {

// The columns the dialog shows and writes. A blank date is an invalid date
// (stored as ''); editDate is read only: a save stores the time of saving.
struct Fields
{
    QString fio1;
    QString fio2;
    QString fio3;
    QString finishYear;
    QString classNumber;
    QString classLetter;
    QDate protocolDate;
    QDate issueDate;
    QDate birthDate;
    QString regNumber;
    QString protocolNumber;
    QString editDate;
    bool isDuplicate = false;
    bool isExcellent = false;
    bool isTemplate = false;
    QString zelNumber;
    QString customComment;
};

// Reads the record's row into *fields; false when no record has the id or
// the query fails (*fields is left as it was then).
bool load(int zelId, Fields *fields);

// Whether a record other than zelId that is not a duplicate carries this
// blank number (compared by BlankNumber::key). An empty number and a failed
// query count as free.
bool blankNumberTaken(const QString &zelNumber, int zelId);

// Saves the record in one transaction and returns its id, or 0 when nothing
// was saved (nothing is left behind then). A zelId not above 0 inserts a new
// row; a new record made from a template (templateId above 0) also gets the
// template's subjects, study-certificate rows, FRDO row and additional
// information. Otherwise the 17 columns of the existing row are updated.
int save(int zelId, const Fields &fields, int templateId);

} // namespace DocumentRow
