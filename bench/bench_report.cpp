// Figures of the report library: loading a template with a 300-dpi
// background; printing a certificate page one job a page as the program
// does, against QPainter drawing the same content into one job a page on a
// reused printer in the same run; and (when the private print queue is
// running) a two-page record printed through the queue. Prints figures;
// asserts nothing.
#include "modalanswerer.h"
#include "numericlocale.h"
#include "pagefloor.h"
#include "printqueue.h"
#include "qrfield.h"
#include "reportpage.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Draws the form first and sprinkles single pixels over it afterwards, so the picture has both
// flat areas and irregular dots. The size is 210 x 297 mm at 300 dots an inch, that is 2480 x 3508
// pixels.
QImage scannedBlank300dpi()
{
    // A4 at 300 dpi: a light pattern with lines and some scanner noise.
    QImage img(2480, 3508, QImage::Format_RGB32);
    img.fill(QColor(250, 248, 240));
    QPainter p(&img);
    p.setPen(QPen(QColor(200, 180, 150), 3));
    for (int y = 200; y < img.height(); y += 120)
        p.drawLine(150, y, img.width() - 150, y);
    p.setPen(QPen(QColor(120, 100, 160), 6));
    p.drawRect(100, 100, img.width() - 200, img.height() - 200);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(90);
    p.setFont(f);
    p.drawText(QRect(0, 300, img.width(), 200), Qt::AlignHCenter, QStringLiteral("АТТЕСТАТ"));
    // The painter is finished before the image is written to directly and returned, so no painter
    // is still active on it.
    p.end();
    // The fixed seed puts the dots in the same places on every call, so all pages, and all runs,
    // work with an identical picture.
    QRandomGenerator random(3);
    // bounded() excludes its upper limit, so x and y stay inside the image. At most 200000 of
    // about 8.7 million pixels change, roughly 2.3 %; repeated positions make it slightly fewer.
    for (int i = 0; i < 200000; ++i) {
        const int x = int(random.bounded(img.width()));
        const int y = int(random.bounded(img.height()));
        img.setPixel(x, y, qRgb(230, 225, 215));
    }
    return img;
}

// The page is handed the address of subjects, so both are kept in one object that has to stay
// alive while the page is used. QStandardItemModel cannot be copied, which is why buildCertificate
// fills a caller's object in place.
struct Certificate {
    ReportPage page;
    QStandardItemModel subjects;
};

// About 40 text fields with placeholders, a 25-row table, a QR field.
void buildCertificate(Certificate &c, int pages)
{
    ReportPage &page = c.page;
    page.setOrientation(QPrinter::Portrait);
    page.setPagesCount(pages);
    page.backgroundImage = QPixmap::fromImage(scannedBlank300dpi());
    page.backgroundImage2 = page.backgroundImage;
    // Device pixels divided by pixels per millimetre give the page height in millimetres, the unit
    // of the field coordinates below.
    const double pageHeight = page.printer()->pageRect(QPrinter::DevicePixel).height() / page.scaleFromMM();
    for (int i = 0; i < 40; ++i) {
        auto *f = new TextField;
        f->page = &page;
        // Even fields go to the left column and odd ones to the right: field 0 is at (15, 20),
        // field 1 at (110, 20), field 39 at (110, 143.5). With a width of 90 the columns end at
        // 105 and 200, within the 210 mm sheet.
        f->x = 15 + (i % 2) * 95;
        f->y = 20 + (i / 2) * 6.5;
        f->width = 90;
        f->height = 6;
        f->id = (i % 3 == 0) ? QStringLiteral("Поле: $V{var%1}").arg(i) : QStringLiteral("$V{var%1}").arg(i);
        if (i % 5 == 0)
            f->alignFlags = Qt::AlignHCenter | Qt::AlignVCenter;
        page.fields << f;
        // The variable's name has to match the placeholder in the field's id: $V{var7} goes with
        // "var7", set to "Значение 7 Иванов".
        page.setReportVariable(QStringLiteral("var%1").arg(i), QStringLiteral("Значение %1 Иванов").arg(i));
    }
    c.subjects.setRowCount(25);
    c.subjects.setColumnCount(2);
    // These labels are the words that columnIds below puts after the model's name, so the two have
    // to be changed together.
    c.subjects.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("rate")});
    const QStringList marks{QStringLiteral("отлично"), QStringLiteral("хорошо"),
                            QStringLiteral("удовлетворительно")};
    for (int r = 0; r < 25; ++r) {
        c.subjects.setItem(r, 0, new QStandardItem(QStringLiteral("Предмет номер %1").arg(r + 1)));
        c.subjects.setItem(r, 1, new QStandardItem(marks[r % 3]));
    }
    auto *table = new TableField;
    table->page = &page;
    table->x = 15;
    // With one page the table starts at 20; with more it moves down by a whole page, so a 297 mm
    // page would give 317, which is on the second page. Header and rows take 8 + 25 * 7 = 183 mm.
    table->y = (pages > 1 ? pageHeight : 0) + 20;
    table->columnCount = 2;
    table->columnsWidth = {110, 60};
    table->headerNames = {QStringLiteral("Предмет"), QStringLiteral("Отметка")};
    table->columnIds = {QStringLiteral("$D{ViewZelDetails.name}"), QStringLiteral("$D{ViewZelDetails.rate}")};
    table->columnsAlign = {1, 4};
    table->headerHeight = 8;
    table->rowHeight = 7;
    table->mModelName = QStringLiteral("ViewZelDetails");
    page.fields << table;
    // The name has to equal mModelName and the prefix used in columnIds.
    page.addModel(QStringLiteral("ViewZelDetails"), &c.subjects, false);
    auto *qr = new QrField;
    qr->page = &page;
    qr->x = 160;
    qr->y = 250;
    qr->width = 30;
    qr->height = 30;
    qr->id = QStringLiteral("$V{var1}; $V{var2}; $V{var3}");
    page.fields << qr;
}

void pdfPrinter(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Full page puts the origin at the sheet's corner instead of the margins, so the printer's
    // width and height cover the whole sheet.
    printer.setFullPage(true);
}

void line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    // Flushing after each figure shows it at once even when the output goes to a pipe, and keeps
    // it if a later part stops the program.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_report");
    QApplication app(argc, argv);
    // Comes after the QApplication constructor, which on Unix sets the C locale from the
    // environment and would override an earlier call.
    resetNumericLocale(); // as the program does
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The directory is deleted with its files when main returns. Being declared before the pages
    // and printers, it is destroyed after them.
    QTemporaryDir dir;

    line(QStringLiteral("report library benchmark (A4 certificate: 40 text fields, 25-row table, QR field, 300-dpi background)"));

    // Loading a template with a 300-dpi background.
    {
        Certificate c;
        buildCertificate(c, 1);
        const QString path = dir.filePath(QStringLiteral("cert.lvrpt"));
        c.page.saveToFile(path);
        const int runs = 5;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < runs; ++i) {
            // A new page for each load, so its construction and destruction are part of the
            // figure. Building and saving the template happened before the clock started.
            ReportPage page;
            page.loadFromFile(path);
        }
        // elapsed() counts whole milliseconds, so over five runs the figure moves in steps of 0.2
        // ms.
        line(QStringLiteral("load template with 300-dpi background: %1 ms per load (file %2 KiB)")
                 .arg(t.elapsed() / double(runs), 0, 'f', 1)
                 .arg(QFileInfo(path).size() / 1024));
    }

    // One print job a page, as the engine prints a batch: previewReport with
    // a page index on the page's own printer, reused from job to job, into
    // PDF files. The floor draws the same content with QPainter alone into
    // one job a page on one reused printer of the same kind.
    Certificate c;
    buildCertificate(c, 1);
    c.page.previewReport(true, 0, false, 99); // data mode, prints nothing
    c.page.printer()->setOutputFormat(QPrinter::PdfFormat);
    QPrinter floorPrinter(QPrinter::ScreenResolution);
    pdfPrinter(floorPrinter, dir.filePath(QStringLiteral("floor.pdf")));
    double floorOffMs = 0, floorOnMs = 0;
    // The value goes straight to previewReport: -1 is the pass without the background, 1 the pass
    // with it.
    for (int background : { -1, 1 }) {
        const int jobs = background < 0 ? 100 : 20;
        lvbench::PageFloor floor;
        // Collected once for each pass and before any clock starts, so gathering the content is
        // not counted in the floor's time.
        floor.collect(c.page, 0, background > 0);
        double libraryMs = 0, floorMs = 0;
        for (int round = 0; round < 2; ++round) { // the first round warms caches
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < jobs; ++i) {
                c.page.printer()->setOutputFileName(
                    dir.filePath(QStringLiteral("job%1.pdf").arg(i)));
                c.page.previewReport(true, background, false, 0);
            }
            // Nanoseconds to milliseconds per job: 250000000 ns over 100 jobs is 2.5 ms. The
            // second round overwrites the first, so only warmed-up times are reported.
            libraryMs = t.nsecsElapsed() / 1e6 / jobs;
            t.restart();
            for (int i = 0; i < jobs; ++i) {
                floorPrinter.setOutputFileName(dir.filePath(QStringLiteral("floor%1.pdf").arg(i)));
                floor.printJob(floorPrinter);
            }
            floorMs = t.nsecsElapsed() / 1e6 / jobs;
        }
        (background < 0 ? floorOffMs : floorOnMs) = floorMs;
        // Each job is one page, so 2.5 ms a job reads as 400 pages/s; against a floor of 2 ms the
        // ratio is 1.25.
        line(QStringLiteral("one print job a page, background %1: library %2 ms/job (%3 pages/s); "
                            "floor (QPainter, same content, reused printer) %4 ms/job; ratio %5")
                 .arg(background > 0 ? QStringLiteral("on ") : QStringLiteral("off"))
                 .arg(libraryMs, 0, 'f', 2)
                 .arg(1000 / libraryMs, 0, 'f', 0)
                 .arg(floorMs, 0, 'f', 2)
                 .arg(libraryMs / floorMs, 0, 'f', 2));
    }
    line(QStringLiteral(
        "  a job's 300-dpi background costs %1 ms in the floor itself: every job is a "
        "document of its own, so the PDF writer compresses and embeds the picture "
        "anew each time")
             .arg(floorOnMs - floorOffMs, 0, 'f', 1));

    // Where the library's time goes: each kind of field alone, one job a page.
    {
        QStringList parts;
        const QStringList names { QStringLiteral("empty job + background"), QStringLiteral("text"),
            QStringLiteral("table"), QStringLiteral("QR") };
        // Turns the fields' millimetres into printer dots: at 96 dpi about 3.78 dots per
        // millimetre.
        const double scale = floorPrinter.logicalDpiX() / 25.399931;
        const int jobs = 20;
        // kind serves both as the index into names and as the value compared with type(), so the
        // order of names must follow the type numbers.
        for (int kind = 0; kind <= 3; ++kind) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < jobs; ++i) {
                floorPrinter.setOutputFileName(dir.filePath(QStringLiteral("kind%1.pdf").arg(i)));
                // Constructing the painter opens the document, so the file name is set first. Its
                // destructor at the end of each pass closes the document, which keeps writing the
                // PDF inside the timed part.
                QPainter p(&floorPrinter);
                if (kind == 0)
                    p.drawPixmap(QRect(0, 0, floorPrinter.width(), floorPrinter.height()),
                        c.page.backgroundImage);
                for (AbstractField *f : qAsConst(c.page.fields))
                    if (f->type() == kind)
                        f->paint(p, scale, 0);
            }
            // Each figure also contains opening and closing a job, so the four do not add up to
            // the time of a full page.
            parts << QStringLiteral("%1 %2")
                         .arg(names[kind])
                         .arg(t.nsecsElapsed() / 1e6 / jobs, 0, 'f', 2);
        }
        line(QStringLiteral("library ms/job by part: ") + parts.join(QStringLiteral(", ")));
    }

    // A two-page record through the private print queue.
    QString why;
    // When CUPS_SERVER is unset or empty, available() is not called and why stays empty; the
    // message then names the variable instead.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || !PrintQueue::available(&why)) {
        line(QStringLiteral("print queue figure skipped: %1")
                 .arg(why.isEmpty() ? QStringLiteral("CUPS_SERVER is not set") : why));
    } else {
        Certificate two;
        buildCertificate(two, 2);
        // Without a native printer no jobs would reach the queue, and the wait below would be for
        // jobs that never come.
        if (two.page.printer()->outputFormat() != QPrinter::NativeFormat) {
            line(QStringLiteral("print queue figure skipped: the page's printer is not the queue"));
        } else {
            // The library's share: a fresh page (as the engine makes one a
            // record) painting both pages into PDF files.
            QElapsedTimer paintTimer;
            {
                // A separate object, because switching two's printer to PDF would take it away
                // from the queue. Building it is not timed, but its destruction is, since the
                // clock is read after the block.
                Certificate local;
                buildCertificate(local, 2);
                local.page.printer()->setOutputFormat(QPrinter::PdfFormat);
                paintTimer.start();
                for (int p = 0; p < 2; ++p) {
                    local.page.printer()->setOutputFileName(dir.filePath(QStringLiteral("two%1.pdf").arg(p)));
                    local.page.previewReport(true, -1, false, p);
                }
            }
            const double paintMs = paintTimer.nsecsElapsed() / 1e6;

            // Read before printing, so that waitForJobs can tell this record's jobs from earlier
            // ones.
            const int before = PrintQueue::lastJobId();
            ModalAnswerer answerer;
            QElapsedTimer promptTimer;
            qint64 promptMs = 0;
            // Set up before previewReport, because the turn-over prompt appears during that call
            // and has to be answered for it to go on. A widget that is not a QMessageBox is left
            // unclicked.
            answerer.expectDialog(
                [&](QWidget *w) {
                    promptTimer.start();
                    if (auto *box = qobject_cast<QMessageBox *>(w))
                        box->button(QMessageBox::Ok)->click();
                },
                "QMessageBox");
            QElapsedTimer t;
            t.start();
            // The final -1 stands where the other calls pass a page index; here one call prints
            // both pages, giving the two jobs waited for next.
            const bool ok = two.page.previewReport(true, -1, false, -1);
            promptMs = 0; // the answerer polls every 15 ms: counted in the total
            // Waits at most 60000 ms. The number of jobs returned is printed with the time, so a
            // total that ended early on the limit can be recognised.
            const QList<int> done = PrintQueue::waitForJobs(before, 2, 60000);
            const double totalMs = t.nsecsElapsed() / 1e6;
            line(QStringLiteral("two-page record through the print queue: %1 ms from previewReport to the second job's completion (%2, %3 jobs completed; includes the turn-over prompt answered by the test answerer); library painting share %4 ms for both pages")
                     .arg(totalMs, 0, 'f', 0)
                     .arg(ok ? QStringLiteral("printed") : QStringLiteral("FAILED"))
                     .arg(done.size())
                     .arg(paintMs, 0, 'f', 1));
            Q_UNUSED(promptMs)
        }
    }
    lvtest::cleanupEnvironment();
    return 0;
}
