#include "engine.h"

#include "busycursor.h"

#include "lvlog.h"
#include "messagebox.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "templatecache.h"
#include "templatefile.h"
#include "templatepictures.h"

#include <QPrinter>

#include <algorithm>
#include <optional>

Engine::Engine(QObject *parent)
    : QObject(parent)
{
}

Engine::~Engine()
{
    m_activePage.reset();
}

ReportPage *Engine::activePage() const
{
    return m_activeGuard.data();
}

void Engine::setActivePage(ReportPage *ownedPage)
{
    // Releasing the previous page deletes it, unless it was only borrowed.
    m_activePage.reset(ownedPage);
    m_activeGuard = ownedPage;
}

void Engine::holdBorrowedPage(ReportPage *page)
{
    m_activePage.reset(page, [](ReportPage *) {});
    m_activeGuard = page;
}

void Engine::setPrinterSetup(const PrinterSetup &setup)
{
    m_printerSetup = setup;
}

void Engine::fillReportVariables(ReportList::ReportType type, int sqlDocId, bool isRecord)
{
    const ReportInfo *info = ReportList::reportInfo(type);
    if (!info) {
        LV_LOG << "unknown report type" << int(type);
        return;
    }
    if (ReportPage *page = activePage())
        info->loadData(page, sqlDocId, isRecord);
}

void Engine::reportMissingTemplate(const QString &path)
{
    LV_LOG << "cant find report file" << path;
    emit error(QStringLiteral("Шаблон отчёта %1 не найден.").arg(path),
               QStringLiteral("Ошибка"));
}

void Engine::reportBrokenTemplate(const QString &path)
{
    LV_LOG << "report file has a wrong format" << path;
    emit error(QStringLiteral("Шаблон отчёта %1 имеет неверный формат.").arg(path),
               QStringLiteral("Ошибка"));
}

bool Engine::checkTemplate(ReportList::ReportType type, QString *path)
{
    if (!ReportList::reportInfo(type)) {
        // A code no kind is registered under has no template at all.
        LV_LOG << "unknown report type" << int(type);
        reportMissingTemplate(QStringLiteral("№ %1").arg(int(type)));
        return false;
    }
    *path = templateFilePath(type);
    if (!isTemplateFile(*path)) {
        reportMissingTemplate(*path);
        return false;
    }
    return true;
}

bool Engine::runPreview(bool printBackground, bool showPreview, int pageIndex)
{
    ReportPage *page = activePage();
    if (m_printerSetup)
        m_printerSetup(page->printer());
    if (page->previewReport(true, printBackground ? 1 : -1, showPreview, pageIndex))
        return true;
    const QString printer = page->printer()->printerName();
    LV_LOG << "printing failed on" << printer << "page" << pageIndex;
    emit error(printer.isEmpty()
                   ? QStringLiteral("Не удалось напечатать бланк: принтер недоступен.")
                   : QStringLiteral("Не удалось напечатать бланк на принтере «%1».").arg(printer),
               QStringLiteral("Ошибка"));
    return false;
}

void Engine::onDocumentPrint(ReportList::ReportType type, int sqlDocId, bool printBackground,
                             bool showPreview)
{
    setActivePage(new ReportPage(this));
    if (sqlDocId < 0) {
        LV_LOG << "Error printing sqlDocId < 0" << sqlDocId;
        return;
    }
    QString path;
    if (!checkTemplate(type, &path))
        return;
    if (!TemplatePictures::load(*activePage(), path)) {
        reportBrokenTemplate(path);
        return;
    }
    fillReportVariables(type, sqlDocId, true);
    runPreview(printBackground, showPreview, -1);
}

void Engine::onDocumentsPrint(ReportList::ReportType type, QList<int> sqlDocIds,
                              bool printBackground, bool showPreview)
{
    QString path;
    if (!checkTemplate(type, &path))
        return;
    if (printBackground
        && MessageBox::question(nullptr, QStringLiteral("Внимание!"),
                                QStringLiteral("Включена печать фона.\nПродолжить?!"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
        return;

    // Printing without a preview is long work nobody interacts with.
    std::optional<BusyCursor> busy;
    if (!showPreview)
        busy.emplace();
    // One printer for the whole batch (made after the page that may still
    // use the previous one is gone): every page is still a job of its own.
    setActivePage(nullptr);
    m_batchPrinter.reset(ReportPage::newPrinter());
    setActivePage(new ReportPage(this, m_batchPrinter.get()));
    // Every page of the batch prints without its background when it is off
    // (the preview too): its pictures need not be decoded. When it is on,
    // they were mostly decoded already, for the print dialog's preview or an
    // earlier print of the kind.
    if (!TemplatePictures::load(*activePage(), path, printBackground)) {
        reportBrokenTemplate(path);
        return;
    }
    const int pages = activePage()->pagesCount();
    if (pages <= 0)
        return;
    // Read, parsed and decoded once; every record below gets a fresh page.
    const TemplateCache cache(*activePage());
    // One loader for the batch: what it prepares serves every record.
    const ReportInfo *info = ReportList::reportInfo(type);
    const ReportInfo::LoadData load
        = info->newBatchLoader ? info->newBatchLoader() : info->loadData;

    for (int pass = 0; pass < pages; ++pass) {
        for (int id : qAsConst(sqlDocIds)) {
            setActivePage(cache.newPage(this, m_batchPrinter.get()));
            load(activePage(), id, true);
            if (!runPreview(printBackground, showPreview, pass))
                return; // a failed job stops the batch
        }
        if (pass == pages - 1)
            break;
        // The printed sheets come back into the tray in reverse order.
        std::reverse(sqlDocIds.begin(), sqlDocIds.end());
        MessageBox::show(nullptr, QMessageBox::NoIcon, QString(),
                         (pass + 1) % 2 == 1
                             ? QStringLiteral("Переложите напечатанные страницы обратно в лоток.")
                             : QStringLiteral("Вставьте следующий лист"),
                         QMessageBox::Ok, QMessageBox::Ok);
    }
}

void Engine::onGuiEdit(ReportList::ReportType type)
{
    QString path;
    if (!checkTemplate(type, &path))
        return;
    auto *window = new ReportWindow(nullptr);
    if (!window->openFile(path)) {
        reportBrokenTemplate(path);
        window->deleteLater();
        return;
    }
    // The window frees its page when it goes; the guard then reads null.
    holdBorrowedPage(window->reportPage());
    fillReportVariables(type, 0, false);
    window->show();
}
