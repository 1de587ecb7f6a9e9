// Figures of the report library: loading a template with a 300-dpi
// background, painting certificate pages into a PDF printer against plain
// QPainter drawing of the same in the same run, one print job a page, and
// (when the private print queue is running) a two-page record printed
// through the queue. Prints figures; asserts nothing.
#include "modalanswerer.h"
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
    p.end();
    QRandomGenerator random(3);
    for (int i = 0; i < 200000; ++i) {
        const int x = int(random.bounded(img.width()));
        const int y = int(random.bounded(img.height()));
        img.setPixel(x, y, qRgb(230, 225, 215));
    }
    return img;
}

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
    const double pageHeight = page.printer()->pageRect(QPrinter::DevicePixel).height() / page.scaleFromMM();
    for (int i = 0; i < 40; ++i) {
        auto *f = new TextField;
        f->page = &page;
        f->x = 15 + (i % 2) * 95;
        f->y = 20 + (i / 2) * 6.5;
        f->width = 90;
        f->height = 6;
        f->id = (i % 3 == 0) ? QStringLiteral("Поле: $V{var%1}").arg(i) : QStringLiteral("$V{var%1}").arg(i);
        if (i % 5 == 0)
            f->alignFlags = Qt::AlignHCenter | Qt::AlignVCenter;
        page.fields << f;
        page.setReportVariable(QStringLiteral("var%1").arg(i), QStringLiteral("Значение %1 Иванов").arg(i));
    }
    c.subjects.setRowCount(25);
    c.subjects.setColumnCount(2);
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

// The same strings, lines, rectangles and picture drawn with QPainter alone.
struct Baseline {
    struct Text { QRectF rect; QString text; int flags; };
    QList<Text> texts;
    QFont font;
    QVector<QLineF> lines;
    QVector<QRectF> modules;
    QPixmap picture;

    void collect(ReportPage &page, double scale)
    {
        font = page.defaultFont;
        font.setPixelSize(AbstractField::pixelSizeFor(font, scale));
        picture = page.backgroundImage;
        for (AbstractField *f : qAsConst(page.fields)) {
            if (f->type() == 1) {
                auto *t = static_cast<TextField *>(f);
                texts << Text{QRectF(t->x * scale, t->y * scale, t->width * scale, t->height * scale),
                              page.replaceFromVariables(t->id), int(t->alignFlags)};
            } else if (f->type() == 2) {
                auto *t = static_cast<TableField *>(f);
                double y = t->y * scale;
                for (int r = -1; r < 25; ++r) {
                    double x = t->x * scale;
                    const double h = (r < 0 ? t->headerHeight : t->rowHeight) * scale;
                    for (int col = 0; col < 2; ++col) {
                        const double w = t->columnsWidth[col] * scale;
                        const QRectF cell(x, y, w, h);
                        lines << QLineF(cell.topLeft(), cell.topRight()) << QLineF(cell.topRight(), cell.bottomRight())
                              << QLineF(cell.bottomRight(), cell.bottomLeft()) << QLineF(cell.bottomLeft(), cell.topLeft());
                        texts << Text{cell, r < 0 ? t->headerNames[col] : t->getModelCell(col ? QStringLiteral("rate") : QStringLiteral("name"), r),
                                      col ? int(Qt::AlignHCenter) : int(Qt::AlignLeft)};
                        x += w;
                    }
                    y += h;
                }
            } else if (f->type() == 3) {
                // The modules of the field's symbol, read back from a large
                // rendering: the finder pattern's first dark run is 7 modules.
                auto *q = static_cast<QrField *>(f);
                const int big = 2000;
                QImage img(big, big, QImage::Format_RGB32);
                img.fill(Qt::white);
                {
                    QrField probe;
                    probe.page = &page;
                    probe.id = q->id;
                    probe.width = probe.height = big / scale;
                    QPainter pp(&img);
                    probe.paint(pp, scale, 0);
                }
                int start = 0;
                while (start < big && qGray(img.pixel(start, start)) > 128)
                    ++start;
                int end = start;
                while (end < big && qGray(img.pixel(end, start)) < 128)
                    ++end;
                const double probeCell = (end - start) / 7.0;
                const int n = int(big / probeCell + 0.5) - 8;
                const double cell = q->width * scale / (n + 8);
                for (int r = 0; r < n; ++r)
                    for (int c = 0; c < n; ++c)
                        if (qGray(img.pixel(int((c + 4.5) * probeCell), int((r + 4.5) * probeCell))) < 128)
                            modules << QRectF(q->x * scale + cell * (c + 4), q->y * scale + cell * (r + 4), cell, cell);
            }
        }
    }

    void paint(QPainter &p, int w, int h)
    {
        if (!picture.isNull())
            p.drawPixmap(QRect(0, 0, w, h), picture);
        p.setFont(font);
        p.setPen(Qt::black);
        for (const Text &t : qAsConst(texts))
            p.drawText(t.rect, t.flags, t.text);
        p.drawLines(lines);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QRectF &m : qAsConst(modules))
            p.drawRect(m);
    }
};

void pdfPrinter(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
}

void line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_report");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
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
            ReportPage page;
            page.loadFromFile(path);
        }
        line(QStringLiteral("load template with 300-dpi background: %1 ms per load (file %2 KiB)")
                 .arg(t.elapsed() / double(runs), 0, 'f', 1)
                 .arg(QFileInfo(path).size() / 1024));
    }

    // Painting pages into one PDF document: library against plain QPainter.
    Certificate c;
    buildCertificate(c, 1);
    c.page.previewReport(true, 0, false, 99); // data mode, prints nothing
    const int pages = 200;
    double libraryMs = 0, baselineMs = 0;
    for (int round = 0; round < 2; ++round) { // the first round warms caches
        {
            QPrinter printer(QPrinter::ScreenResolution);
            pdfPrinter(printer, dir.filePath(QStringLiteral("lib.pdf")));
            const double scale = printer.logicalDpiX() / 25.399931;
            QElapsedTimer t;
            t.start();
            QPainter p(&printer);
            const int w = printer.width(), h = printer.height();
            for (int i = 0; i < pages; ++i) {
                if (i)
                    printer.newPage();
                p.drawPixmap(QRect(0, 0, w, h), c.page.backgroundImage);
                for (AbstractField *f : qAsConst(c.page.fields))
                    f->paint(p, scale, 0);
            }
            p.end();
            libraryMs = t.nsecsElapsed() / 1e6;
        }
        {
            QPrinter printer(QPrinter::ScreenResolution);
            pdfPrinter(printer, dir.filePath(QStringLiteral("base.pdf")));
            Baseline base;
            base.collect(c.page, printer.logicalDpiX() / 25.399931);
            QElapsedTimer t;
            t.start();
            QPainter p(&printer);
            for (int i = 0; i < pages; ++i) {
                if (i)
                    printer.newPage();
                base.paint(p, printer.width(), printer.height());
            }
            p.end();
            baselineMs = t.nsecsElapsed() / 1e6;
        }
    }
    line(QStringLiteral("paint %1 pages into one PDF: library %2 pages/s (%3 ms/page); plain QPainter %4 pages/s (%5 ms/page); ratio %6 (target >= 200 pages/s, ratio <= 1.5)")
             .arg(pages)
             .arg(pages / (libraryMs / 1000), 0, 'f', 0)
             .arg(libraryMs / pages, 0, 'f', 2)
             .arg(pages / (baselineMs / 1000), 0, 'f', 0)
             .arg(baselineMs / pages, 0, 'f', 2)
             .arg(libraryMs / baselineMs, 0, 'f', 2));

    // Where the library's time goes: each kind of field alone.
    {
        QStringList parts;
        const QStringList names{QStringLiteral("background"), QStringLiteral("text"), QStringLiteral("table"),
                                QStringLiteral("QR")};
        for (int kind = 0; kind <= 3; ++kind) {
            QPrinter printer(QPrinter::ScreenResolution);
            pdfPrinter(printer, dir.filePath(QStringLiteral("kind.pdf")));
            const double scale = printer.logicalDpiX() / 25.399931;
            QElapsedTimer t;
            t.start();
            QPainter p(&printer);
            for (int i = 0; i < pages; ++i) {
                if (i)
                    printer.newPage();
                if (kind == 0)
                    p.drawPixmap(QRect(0, 0, printer.width(), printer.height()), c.page.backgroundImage);
                for (AbstractField *f : qAsConst(c.page.fields))
                    if (f->type() == kind)
                        f->paint(p, scale, 0);
            }
            p.end();
            parts << QStringLiteral("%1 %2").arg(names[kind]).arg(t.nsecsElapsed() / 1e6 / pages, 0, 'f', 2);
        }
        line(QStringLiteral("library ms/page by part: ") + parts.join(QStringLiteral(", ")));
    }

    // One print job a page, as printing does it, into PDF files; the
    // baseline draws the same with QPainter into a new PDF file a page.
    for (int background : {-1, 1}) {
        const int jobs = 20;
        c.page.printer()->setOutputFormat(QPrinter::PdfFormat);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < jobs; ++i) {
            c.page.printer()->setOutputFileName(dir.filePath(QStringLiteral("job%1.pdf").arg(i)));
            c.page.previewReport(true, background, false, 0);
        }
        const double ms = t.nsecsElapsed() / 1e6;

        Baseline base;
        base.collect(c.page, c.page.scaleFromMM());
        if (background < 0)
            base.picture = QPixmap();
        QElapsedTimer tb;
        tb.start();
        for (int i = 0; i < jobs; ++i) {
            QPrinter printer(QPrinter::ScreenResolution);
            pdfPrinter(printer, dir.filePath(QStringLiteral("base%1.pdf").arg(i)));
            QPainter p(&printer);
            base.paint(p, printer.width(), printer.height());
        }
        const double baseMs = tb.nsecsElapsed() / 1e6;
        line(QStringLiteral("one print job a page into a PDF file, background %1: library %2 ms per job (%3 jobs/s); plain QPainter %4 ms per job; ratio %5")
                 .arg(background > 0 ? QStringLiteral("on ") : QStringLiteral("off"))
                 .arg(ms / jobs, 0, 'f', 1)
                 .arg(jobs / (ms / 1000), 0, 'f', 0)
                 .arg(baseMs / jobs, 0, 'f', 1)
                 .arg(ms / baseMs, 0, 'f', 2));
    }

    // A two-page record through the private print queue.
    QString why;
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || !PrintQueue::available(&why)) {
        line(QStringLiteral("print queue figure skipped: %1")
                 .arg(why.isEmpty() ? QStringLiteral("CUPS_SERVER is not set") : why));
    } else {
        Certificate two;
        buildCertificate(two, 2);
        if (two.page.printer()->outputFormat() != QPrinter::NativeFormat) {
            line(QStringLiteral("print queue figure skipped: the page's printer is not the queue"));
        } else {
            // The library's share: a fresh page (as the engine makes one a
            // record) painting both pages into PDF files.
            QElapsedTimer paintTimer;
            {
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

            const int before = PrintQueue::lastJobId();
            ModalAnswerer answerer;
            QElapsedTimer promptTimer;
            qint64 promptMs = 0;
            answerer.expectDialog(
                [&](QWidget *w) {
                    promptTimer.start();
                    if (auto *box = qobject_cast<QMessageBox *>(w))
                        box->button(QMessageBox::Ok)->click();
                },
                "QMessageBox");
            QElapsedTimer t;
            t.start();
            const bool ok = two.page.previewReport(true, -1, false, -1);
            promptMs = 0; // the answerer polls every 15 ms: counted in the total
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
