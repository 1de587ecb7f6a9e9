#pragma once

#include "reportlist.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class ReportPage;

// The program's bridge to the report library: loads the template of a blank
// kind from the data directory, lets the kind's record loader fill it and
// prints it, one record or a batch page pass by page pass with the tray
// prompts. Failures go out through error(); the main window shows them.
class Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(QObject *parent = nullptr);
    ~Engine() override;

    // Looks the kind up and lets its loader fill the active page. An unknown
    // kind is logged and leaves the page as it is (the print slots report it
    // as a missing template before they get here).
    void fillReportVariables(ReportList::ReportType type, int sqlDocId, bool isRecord);

    // The page of the last print (or a borrowed page), nullptr when none.
    ReportPage *activePage() const;

    // Holds a page that somebody else owns (the template designer's) as the
    // active page; the engine never deletes it. The print page held before is
    // deleted.
    void holdBorrowedPage(ReportPage *page);

    // Called with the printer of every new print page before it prints (once
    // for a single record, once per record and pass in a batch); lets a
    // caller direct the output elsewhere, e.g. into PDF files. Empty by
    // default: the page's own printer (the system's default) is used.
    using PrinterSetup = std::function<void(QPrinter *printer)>;
    void setPrinterSetup(const PrinterSetup &setup);

signals:
    void error(const QString &text, const QString &title = QStringLiteral("Ошибка"));

public slots:
    void onDocumentPrint(ReportList::ReportType type, int sqlDocId, bool printBackground,
                         bool showPreview);
    void onDocumentsPrint(ReportList::ReportType type, QList<int> sqlDocIds,
                          bool printBackground, bool showPreview);
    // Opens the template designer on the kind's template, filled with sample
    // values of the first record. The one check that the template exists
    // before the designer opens: a missing one is reported through error().
    // The designer owns its page; the engine only borrows it.
    void onGuiEdit(ReportList::ReportType type);

private:
    void setActivePage(ReportPage *ownedPage);
    void reportMissingTemplate(const QString &path);
    void reportBrokenTemplate(const QString &path);
    bool checkTemplate(ReportList::ReportType type, QString *path);
    bool runPreview(bool printBackground, bool showPreview, int pageIndex);

    // The printer every page of the running (or last) batch prints on; it
    // outlives the pages that use it (declared before them).
    std::unique_ptr<QPrinter> m_batchPrinter;
    std::shared_ptr<ReportPage> m_activePage;
    QPointer<ReportPage> m_activeGuard;
    PrinterSetup m_printerSetup;
};
