// Batch printing figures: 1,000 records over a two-page supplement template
// whose two background pictures are 300 dpi, printed by the engine page pass
// by page pass into PDF files (one file a job), with the print server
// running as on an office workstation (scripts/run-benchmarks.sh starts the
// private one). The floor, measured in the same run: the same content drawn
// with QPainter alone into one PDF job a page on one reused printer. The
// batch with the backgrounds printed runs with the shipped template's own
// pictures (150 dpi) and with the 300-dpi ones, each as the clerk runs it
// (the print dialog's preview of the kind decodes the pictures once for the
// run, the batch finds them decoded) and as the first print of a run whose
// pictures nothing decoded yet. An extra line shows the way without the
// template cache (every page loads the template file anew). Prints figures;
// asserts nothing about time.

#include "databasefixture.h"
#include "modalanswerer.h"
#include "pagefloor.h"
#include "printqueue.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "database.h"
#include "engine.h"
#include "factorytemplates.h"
#include "numericlocale.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "templatecache.h"
#include "templatefile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRecords = 1000;
constexpr int kSubjects = 15;
constexpr int kBaselineRecords = 5;
constexpr int kFloorRecords = 200;
constexpr int kBackgroundRecords = 20;

QList<int> fillRegister()
{
    const QStringList &surnames = lvtest::sampleSurnames();
    QList<int> ids;
    lvtest::insertSampleRecords(
        0, kRecords,
        [&](int i) {
            lvtest::SampleRecord r;
            r.document = {{"fio1", surnames.at(i % 10) + QString::number(i)},
                          {"fio2", QStringLiteral("Иван")},
                          {"fio3", QStringLiteral("Петрович")},
                          {"birthDate", QStringLiteral("2006-04-0%1").arg(i % 9 + 1)},
                          {"issueDate", QStringLiteral("2022-06-25")},
                          {"finishYear", QStringLiteral("2022")},
                          {"zelNumber", QStringLiteral("0961800%1").arg(i, 7, 10, QLatin1Char('0'))},
                          {"regNumber", QString::number(1000 + i)},
                          {"classNumber", QStringLiteral("9")},
                          {"addInfo", QStringLiteral("Изучал углублённо")}};
            r.subjects = lvtest::sampleSubjects(
                kSubjects, [i](int s) { return QString::number(3 + (i + s) % 3); });
            return r;
        },
        &ids);
    return ids;
}

// The shipped supplement with both pictures raised to 300 dpi.
bool makeTemplate(const QString &path)
{
    ReportPage page(nullptr);
    if (!page.loadFromFile(factoryTemplatePath(QStringLiteral("id156"))))
        return false;
    const QSize a4at300(3508, 2480);
    page.backgroundImage = page.backgroundImage.scaled(a4at300);
    page.backgroundImage2 = page.backgroundImage2.scaled(a4at300);
    return page.saveToFile(path);
}

double report(const char *what, int records, int pages, double seconds)
{
    const QString label = QString::fromUtf8(what).leftJustified(58);
    std::printf("%s %5d records %5d pages %8.2f s %8.1f pages/s   peak RSS %6.1f MiB\n",
                label.toUtf8().constData(), records, pages, seconds, pages / seconds,
                lvtest::peakRssMiB());
    std::fflush(stdout);
    return pages / seconds;
}

// Writes the file anew with the same bytes: to the program it is a changed
// file, so pictures decoded from it before do not count.
bool rewrite(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The print dialog with its preview on, showing kind as the clerk picks it
// before printing; returns the milliseconds the change of kind took.
double showInPrintDialog(ReportList::ReportType kind)
{
    auto *dialog = new PrintDialog(nullptr);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxPreview"))->setChecked(true);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
    int row = 0;
    while (row < list->count() && list->item(row)->data(Qt::UserRole).toInt() != int(kind))
        ++row;
    if (list->currentRow() == row)
        list->setCurrentRow(row == 0 ? 1 : 0);
    QElapsedTimer t;
    t.start();
    list->setCurrentRow(row);
    const double ms = t.nsecsElapsed() / 1e6;
    delete dialog;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_print");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    if (!lvtest::DatabaseFixture::freshDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    installFactoryTemplates(Database::dataPath());
    const ReportList::ReportType kind = ReportList::BasicSupplement;
    const QString path = templateFilePath(kind);
    const QList<int> ids = fillRegister();
    {
        ReportPage shipped(nullptr);
        shipped.loadFromFile(path);
        std::printf("template %s as shipped: %.1f KiB, two pages, backgrounds %d x %d px\n",
            qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1024.0,
            shipped.backgroundImage.width(), shipped.backgroundImage.height());
    }
    std::printf("peak RSS before printing %.1f MiB\n", lvtest::peakRssMiB());

    QTemporaryDir out;
    int jobs = 0;
    const auto toPdf = [&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out.filePath(QStringLiteral("job%1.pdf").arg(jobs++)));
    };

    QString why;
    const bool server = !qEnvironmentVariableIsEmpty("CUPS_SERVER") && PrintQueue::available(&why);
    std::printf("print server: %s\n",
        server ? "running (every new printer object asks it for its queues)"
               : qPrintable(QStringLiteral("NOT running (%1): these figures are not an "
                                           "office workstation's")
                                .arg(why.isEmpty() ? QStringLiteral("CUPS_SERVER unset") : why)));

    // The floor: each record's pages read out of a filled page beforehand,
    // then drawn into one job a page on one reused printer, pass by pass.
    const auto floorRate = [&](bool background, const char *label) {
        ReportPage loaded(nullptr);
        loaded.loadFromFile(path);
        const TemplateCache cache(loaded);
        const int records = background ? kBackgroundRecords : kFloorRecords;
        QVector<lvbench::PageFloor> floors(records * 2);
        for (int i = 0; i < records; ++i) {
            std::unique_ptr<ReportPage> page(cache.newPage(nullptr));
            ReportList::reportInfo(kind)->loadData(page.get(), ids.at(i), true);
            for (int pass = 0; pass < 2; ++pass)
                floors[pass * records + i].collect(*page, pass, background);
        }
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        QElapsedTimer t;
        t.start();
        for (const lvbench::PageFloor &f : qAsConst(floors)) {
            toPdf(&printer);
            f.printJob(printer);
        }
        return report(label, records, floors.size(), t.nsecsElapsed() / 1e9);
    };

    // The engine's batch with the backgrounds printed: template read once, a
    // fresh page per record; each job embeds the pictures, which the PDF
    // writer compresses anew every time.
    const auto batchWithBackground = [&](const char *label) {
        Engine engine;
        engine.setPrinterSetup(toPdf);
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Yes); // background question
        answerer.expectMessageBox(QMessageBox::Ok); // tray prompt
        const QList<int> some = ids.mid(0, kBackgroundRecords);
        const int before = jobs;
        QElapsedTimer t;
        t.start();
        engine.onDocumentsPrint(kind, some, true, false);
        const double rate = report(label, some.size(), jobs - before, t.nsecsElapsed() / 1e9);
        if (!answerer.allAnswered())
            std::printf("unexpected boxes: %s\n", qPrintable(answerer.report()));
        return rate;
    };

    const double floorOff = floorRate(false, "floor: QPainter, one reused printer, background off");

    // A batch of 40 jobs takes about a second, which the load of a shared
    // machine moves by a third from one to the next: the floor and the
    // batch run in turns, three times, and their medians are set side by
    // side. The pictures are decoded before (by the print dialog's preview,
    // as the clerk picks the kind); the first print of a run, which decodes
    // them itself, follows once.
    const auto floorAndBatch = [&](const char *floorLabel, const char *batchLabel) {
        QVector<double> floors, batches;
        for (int round = 0; round < 3; ++round) {
            floors << floorRate(true, floorLabel);
            batches << batchWithBackground(batchLabel);
        }
        std::sort(floors.begin(), floors.end());
        std::sort(batches.begin(), batches.end());
        return std::make_pair(floors.at(1), batches.at(1));
    };

    // The shipped template's own pictures.
    {
        const double dialogMs = showInPrintDialog(kind);
        const auto [floorOn, rate]
            = floorAndBatch("floor: QPainter, one reused printer, shipped backgrounds on",
                "engine batch, shipped backgrounds, after the print dialog");
        std::printf("  a job's two shipped backgrounds cost %.1f ms in the floor itself\n",
            1000 / floorOn - 1000 / floorOff);
        std::printf("  shipped backgrounds, medians of 3: %.1f pages/s, %.2fx the floor's time "
                    "(target >= 40 pages/s); the print dialog's preview decoded them once for "
                    "the run in %.0f ms\n",
            rate, floorOn / rate, dialogMs);
        rewrite(path);
        const double first
            = batchWithBackground("engine batch, shipped backgrounds, first print of the run");
        std::printf("  shipped backgrounds decoded in the batch itself: %.1f pages/s, %.2fx the "
                    "floor's time\n",
            first, floorOn / first);
    }

    if (!makeTemplate(path)) {
        std::fprintf(stderr, "cannot write the template\n");
        return 1;
    }
    std::printf("template %s: %.1f KiB, two pages, backgrounds 3508 x 2480 px\n",
        qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1024.0);
    const double dialogMs = showInPrintDialog(kind);
    const auto [floorOn, rateOn] = floorAndBatch(
        "floor: QPainter, one reused printer, background on", "engine batch, background on");
    std::printf("  a job's two 300-dpi backgrounds cost %.1f ms in the floor itself: every job is "
                "a PDF document of its own, so the writer compresses and embeds the picture "
                "anew for each page\n",
        1000 / floorOn - 1000 / floorOff);

    // Baseline: without the cache, each record's page reads, parses and
    // decodes the template file itself (both passes, like the batch).
    {
        QElapsedTimer t;
        t.start();
        int pages = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kBaselineRecords; ++i) {
                ReportPage page(nullptr);
                page.loadFromFile(path);
                ReportList::reportInfo(kind)->loadData(&page, ids.at(i), true);
                toPdf(page.printer());
                page.previewReport(true, -1, false, pass);
                ++pages;
            }
        }
        report("extra: template loaded for every page (no cache)", kBaselineRecords, pages,
            t.nsecsElapsed() / 1e9);
    }

    // Where a page's time goes in the batch: stamping the cached template
    // onto a fresh page (on the batch's one printer), the record loader, and
    // the library's printing.
    {
        ReportPage first(nullptr);
        first.loadFromFile(path);
        const TemplateCache cache(first);
        // The batch's loader, which keeps its statements from page to page.
        const ReportInfo::LoadData loadData = ReportList::reportInfo(kind)->newBatchLoader();
        const std::unique_ptr<QPrinter> printer(ReportPage::newPrinter());
        constexpr int n = 200;
        qint64 stamp = 0, load = 0, print = 0;
        QElapsedTimer t;
        for (int i = 0; i < n; ++i) {
            t.start();
            std::unique_ptr<ReportPage> page(cache.newPage(nullptr, printer.get()));
            stamp += t.nsecsElapsed();
            t.start();
            loadData(page.get(), ids.at(i), true);
            load += t.nsecsElapsed();
            t.start();
            toPdf(page->printer());
            page->previewReport(true, -1, false, i % 2);
            print += t.nsecsElapsed();
        }
        std::printf("per page: template stamp %.2f ms, record loader %.2f ms, library print %.2f ms\n",
                    stamp / (n * 1e6), load / (n * 1e6), print / (n * 1e6));
    }

    // The engine's batch: template read once, a fresh page per record.
    {
        Engine engine;
        engine.setPrinterSetup(toPdf);
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok); // the tray prompt between the passes
        const int before = jobs;
        QElapsedTimer t;
        t.start();
        engine.onDocumentsPrint(kind, ids, false, false);
        const double s = t.nsecsElapsed() / 1e9;
        const double rate = report("engine batch, background off", ids.size(), jobs - before, s);
        std::printf(
            "  background off: %.1f pages/s, %.2fx the floor's time (target >= 150 pages/s, "
            "<= 1.3x)\n",
            rate, floorOff / rate);
        if (!answerer.allAnswered())
            std::printf("unexpected boxes: %s\n", qPrintable(answerer.report()));
    }

    // The batch with the 300-dpi pictures printed (measured above, after
    // the print dialog's preview), then as the first print of a run.
    {
        std::printf("  background on, medians of 3: %.1f pages/s, %.2fx the floor's time (target "
                    "<= 1.15x); the print dialog's preview decoded the pictures once for the run "
                    "in %.0f ms\n",
            rateOn, floorOn / rateOn, dialogMs);
        rewrite(path);
        const double first
            = batchWithBackground("engine batch, background on, first print of the run");
        std::printf("  pictures decoded in the batch itself: %.1f pages/s, %.2fx the floor's "
                    "time\n",
            first, floorOn / first);
    }

    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(out.path()).entryInfoList(QDir::Files))
        bytes += f.size();
    std::printf("PDF output: %d files, %.1f MiB; peak RSS of the run %.1f MiB (target < 300 MiB)\n",
                jobs, bytes / 1048576.0, lvtest::peakRssMiB());
    lvtest::cleanupEnvironment();
    return 0;
}
