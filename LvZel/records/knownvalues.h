#pragma once

#include <QStringList>

// What the record forms offer in their drop-down lists: the values the
// register already holds in one column, so a clerk picks a subject, a mark
// or a document's name as it was typed before.
namespace KnownValues {

enum List {
    SubjectNames, // the supplement's subjects
    CertificateSubjectNames, // the study certificate's subjects
    CertificateExamMarks, // the study certificate's exam or state exam marks
    Citizenships, // FRDO: citizenship
    DocumentNames, // FRDO: the document's name
    EducationLevels, // FRDO: the level of education
    ClassLetters, // the record's class letter
};

// The distinct trimmed non-empty values of the list's column, most frequent
// first (or by lower-case text when alphabetical); at most limit values when
// limit > 0 (Database::columnValues).
QStringList values(List list, int limit, bool alphabetical);

} // namespace KnownValues
