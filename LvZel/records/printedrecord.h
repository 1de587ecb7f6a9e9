#pragma once

#include <QDate>
#include <QString>

// The values of a record's ZelDocuments row that a printed page shows, read
// as the page needs them: a NULL or missing column is an empty text, a date
// is valid only when its column holds the stored form, and the flags are
// set by any non-zero number or any text other than "", "0" and "false"
// (as the blank check reads them).
struct PrintedRecord
{
    QString fio1;
    QString fio2;
    QString fio3;
    // The names in the dative, as the study certificate addresses the pupil.
    QString fio1_;
    QString fio2_;
    QString fio3_;
    QString protocolNumber;
    QString regNumber;
    QString zelNumber;
    QString comment;
    QString addInfo;
    QString classNumber;
    QString classLetter;
    QDate protocolDate;
    QDate issueDate;
    QDate birthDate;
    int finishYear = 0; // 0 when the column holds no whole number
    bool isExcellent = false;
    bool isDuplicate = false;
};
