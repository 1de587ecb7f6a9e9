#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// What the control draft's sheet of one record shows: the record's names,
// birth date, blank number, additional information and subjects, as texts.
struct DraftRecord
{
    using Subject = QPair<QString, QString>; // name, mark as the view shows it

    bool exists = false;
    QString fullName; // fio1 fio2 fio3
    QString birthDate; // "dd.MM.yyyy" or ""
    QString zelNumber;
    QString addInfo;
    QVector<Subject> subjects;

    // Reads a record (ZelDocuments) and its subjects (ViewZelDetails, in the
    // view's order). A record that is not there comes back without exists,
    // with the subjects that carry its id all the same.
    static DraftRecord load(int zelId);
};
