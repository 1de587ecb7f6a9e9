/*
 * Maps each list to a fixed table and column and leaves the reading, sorting and limiting to
 * Database::columnValues().
 */
#include "knownvalues.h"

#include "database.h"

namespace KnownValues {

QStringList values(List list, int limit, bool alphabetical)
{
    // The preset pair serves ClassLetters, whose case therefore only breaks. The switch has no
    // default, so a compiler that checks enumerators can report a new list without a case, which
    // would otherwise offer class letters.
    const char *table = "ZelDocuments";
    const char *column = "classLetter";
    switch (list) {
    case SubjectNames:
        table = "ZelDetails";
        column = "name";
        break;
    case CertificateSubjectNames:
        table = "ZelCertificates";
        column = "name";
        break;
    case CertificateExamMarks:
        table = "ZelCertificates";
        column = "gosRate";
        break;
    case Citizenships:
        table = "ZelFrdo";
        column = "citizenship";
        break;
    case DocumentNames:
        table = "ZelFrdo";
        column = "docName";
        break;
    case EducationLevels:
        table = "ZelFrdo";
        column = "educationLevel";
        break;
    case ClassLetters:
        break;
    }
    return Database::columnValues(QLatin1String(table), QLatin1String(column), limit, alphabetical);
}

} // namespace KnownValues
