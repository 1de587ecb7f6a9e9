/*
 * Asks for confirmation when the chosen blank does not fit a record's honours flag or class.
 * checkReportForDocument looks both values up, reportMismatchText turns them into a message, and
 * an empty message lets the blank through unasked.
 */
#include "blankcheck.h"

#include "documentrecords.h"
#include "messagebox.h"

QString reportMismatchText(ReportList::ReportType type, bool isExcellent, int classNumber)
{
    QString detail;
    if ((type == ReportList::BasicCertificate || type == ReportList::SecondaryCertificate)
        && isExcellent)
        detail = QStringLiteral("Выбран бланк аттестата без отличия.");
    else if ((type == ReportList::BasicCertificateHonours
                 || type == ReportList::SecondaryCertificateHonours)
        && !isExcellent)
        detail = QStringLiteral("Выбран бланк аттестата с отличием.");

    // Runs second and overwrites the honours text: class 9 without honours on
    // SecondaryCertificateHonours reports only the class 11 blank. Supplements are matched by
    // class alone.
    if (classNumber == 9
        && (type == ReportList::SecondaryCertificate
            || type == ReportList::SecondaryCertificateHonours
            || type == ReportList::SecondarySupplement))
        detail = QStringLiteral("Выбран бланк для 11 класса.");
    else if (classNumber == 11
        && (type == ReportList::BasicCertificate || type == ReportList::BasicCertificateHonours
            || type == ReportList::BasicSupplement))
        detail = QStringLiteral("Выбран бланк для 9 класса.");
    return detail;
}

bool checkReportForDocument(ReportList::ReportType type, int sqlDocId)
{
    bool isExcellent = false;
    int classNumber = 0;
    // A failed lookup leaves nothing to compare, so the blank passes without a question.
    if (!documentHonoursAndClass(sqlDocId, &isExcellent, &classNumber))
        return true;

    const QString detail = reportMismatchText(type, isExcellent, classNumber);
    if (detail.isEmpty())
        return true;
    // Yes is the default button, so Enter alone accepts the mismatch.
    const auto answer = MessageBox::show(nullptr, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        QStringLiteral("Несоответствие введённых данных \nи выбора бланка для печати! \n") + detail
            + QStringLiteral("\nПродолжить?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}
