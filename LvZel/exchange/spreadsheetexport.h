#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "workbook.h"

class QWidget;

// The full export (the record sheet, importable again), the certificate
// book and the register blocks, over the records that pass the filter
// panel's current filters.
//
// The main window calls:
//   exportDocuments()  - its Export action: the notice, then the full export;
//   exportTo()         - with a Mode (the certificate book action passes
//                        CertificateBook; RegisterDetails and
//                        RegisterCertificates are reached through exportTo_).
// saveAndOpen(), askTargetPath() and showFilterNotice() are shared with the
// other spreadsheet exports.
class SpreadsheetExport
{
public:
    using FilterList = QList<QPair<QString, QVariant>>; // FilterListType

    enum Mode {
        RegisterDetails = 0,      // register blocks with the supplement's subjects
        RegisterCertificates = 1, // register blocks with the study certificate's subjects
        CertificateBook = 2,
        Full = 10,
    };

    SpreadsheetExport() = delete;

    static bool isKnownMode(int mode);

    // How the export of mode keeps its workbook: the record sheet, written
    // row after row, streams; the register blocks stay in memory.
    static Workbook::Mode workbookMode(int mode);

    // Fills a new workbook with the records of filters in mode. Returns
    // false for a mode it does not know (the workbook stays untouched).
    static bool fill(Workbook &document, int mode, const FilterList &filters);

    // startDirectory + "/" + product name + infix + "yyyy-MM-dd" + ".xlsx"
    static QString proposedPath(const QString &startDirectory,
                                const QString &infix = QStringLiteral("-export-"),
                                const QDate &day = QDate::currentDate());
    // path, with ".xlsx" added unless it ends so (in any letter case).
    static QString withXlsxSuffix(const QString &path);
    // The save-file dialog ("Экспорт в Excel"); empty when cancelled. A name
    // typed without ".xlsx" gets it.
    static QString askTargetPath(QWidget *parent, const QString &startDirectory,
                                 const QString &infix = QStringLiteral("-export-"));
    // Saves and opens the written file. A failed save shows an "Ошибка" box
    // naming the file and opens nothing. Returns whether it was saved.
    static bool saveAndOpen(QWidget *parent, Workbook &document, const QString &path);
    // The notice "При экспорте в Excel будут применены текущие настройки
    // фильтрации" when *askBefore is set; its check box clears *askBefore.
    static void showFilterNotice(QWidget *parent, bool *askBefore);

    // Asks for the file, writes the mode's workbook, saves and opens it.
    // Returns whether a file was written.
    static bool exportTo(QWidget *parent, int mode, const QString &startDirectory,
                         const FilterList &filters);
    // The same without the dialog.
    static bool exportToFile(QWidget *parent, int mode, const QString &path,
                             const FilterList &filters);
    // The Export action: the notice, then the full export.
    static bool exportDocuments(QWidget *parent, bool *askBeforeExport,
                                const QString &startDirectory, const FilterList &filters);
};
