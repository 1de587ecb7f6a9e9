// Figures of the template designer: opening each shipped template as the
// program does (window built, template loaded, sample values filled, window
// shown and painted), one with a 300-dpi background, and a 200-step mouse
// drag of a field on the fullest template with every repaint processed.
// Beside them, measured in the same run: loading the same template alone and
// one paint of its fields into an image. Prints figures; asserts nothing.
#include "abstractfield.h"
#include "benchutil.h"
#include "database.h"
#include "databasefixture.h"
#include "engine.h"
#include "factorytemplates.h"
#include "fieldgraphicsitem.h"
#include "modalanswerer.h"
#include "mygraphicsscene.h"
#include "mygraphicsview.h"
#include "numericlocale.h"
#include "producttypeinfo.h"
#include "projectviewwidget.h"
#include "reportinfo.h"
#include "reportlist.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "samplerecords.h"
#include "templatefile.h"
#include "testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Flushed after each line, so that the figures appear as they are measured even when the output
// goes to a pipe or a file.
void line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3, and 200 drag steps give the 101st smallest.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the kind's template as the program does and waits until the
// window is shown and painted. Returns milliseconds; the window stays open.
double openDesigner(Engine &engine, ReportList::ReportType type, ReportWindow **window)
{
    // The clock covers everything from the edit command to the first full paint, including the
    // wait for the window to be exposed.
    QElapsedTimer t;
    t.start();
    engine.onGuiEdit(type);
    *window = ReportWindow::instance();
    // -1 marks a designer that did not open; *window is null then, and callers pass it on to
    // closeDesigner().
    if (!*window)
        return -1;
    (void)QTest::qWaitForWindowExposed(*window);
    (*window)->repaint();
    // Handles what showing and painting have queued, so that this work counts as part of opening.
    QCoreApplication::processEvents();
    return lvtest::ms(t);
}

void closeDesigner(ReportWindow *window)
{
    // Deleting null does nothing, so a window that failed to open needs no check here.
    delete window;
    // processEvents() leaves objects given to deleteLater() alone, so they are deleted here
    // explicitly. Otherwise leftovers of one window would still be alive while the next one is
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The floor: the same template loaded alone, and its fields painted once.
void baseline(const QString &path, double *loadMs, double *paintMs)
{
    QElapsedTimer t;
    t.start();
    ReportPage page;
    page.loadFromFile(path);
    *loadMs = lvtest::ms(t);
    const QRect r = page.printer()->pageRect(QPrinter::DevicePixel).toRect();
    // The pages lie below one another in one image; at least one page height is reserved, so that
    // the image is not empty when the page count is 0.
    QImage image(r.width(), r.height() * std::max(1, page.pagesCount()),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Geometry is worked out before the clock restarts, so the paint figure holds painting alone.
    for (AbstractField *f : qAsConst(page.fields))
        f->calculateGeometry();
    t.restart();
    for (AbstractField *f : qAsConst(page.fields))
        f->paint(painter, page.scaleFromMM(), 0);
    *paintMs = lvtest::ms(t);
}

QImage scanned300dpiA4Landscape()
{
    // A4 is 297 x 210 mm; at 300 dots per 25.4 mm that makes 3508 x 2480 pixels.
    QImage img(3508, 2480, QImage::Format_RGB32);
    img.fill(QColor(250, 248, 240));
    QPainter p(&img);
    p.setPen(QPen(QColor(200, 180, 150), 3));
    // Draws 19 rules, at y = 200, 320 and so on to 2360; the next, 2480, is already outside the
    // image.
    for (int y = 200; y < img.height(); y += 120)
        p.drawLine(150, y, img.width() - 150, y);
    // The painter must let go of the image before setPixel() writes to it directly.
    p.end();
    // The fixed seed gives the same speckles in each run, which keeps the figures comparable
    // between runs.
    QRandomGenerator random(3);
    for (int i = 0; i < 200000; ++i)
        img.setPixel(int(random.bounded(img.width())), int(random.bounded(img.height())),
            qRgb(230, 225, 215));
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_designer");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    if (!lvtest::DatabaseFixture::freshDatabase()
        || !installFactoryTemplates(Database::dataPath())) {
        line(QStringLiteral("cannot set up the data directory"));
        return 1;
    }
    lvtest::insertRow(QStringLiteral("ZelDocuments"),
        { { QStringLiteral("fio1"), QStringLiteral("Алексеев") },
            { QStringLiteral("fio2"), QStringLiteral("Иван") },
            { QStringLiteral("isTemplate"), 0 } });
    Engine engine;
    ModalAnswerer answerer; // leaves every designer window open
    line(QStringLiteral("template designer benchmark (targets: open within 500 ms, drag step "
                        "median within 16 ms)"));

    ReportList::ReportType fullest = ReportList::BasicCertificate;
    // Starts below any possible count, so the first report always replaces the initial choice,
    // even with 0 fields. On a tie the earlier report stays.
    int mostFields = -1;
    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QString path = templateFilePath(info->type);
        answerer.clear();
        answerer.expectDialog([](QWidget *) {}, "ReportWindow");
        ReportWindow *window = nullptr;
        const double open = openDesigner(engine, info->type, &window);
        const int fields = window ? window->reportPage()->fields.size() : 0;
        if (fields > mostFields) {
            mostFields = fields;
            fullest = info->type;
        }
        // Closed before the baseline is taken, so that the window's own events and paints do not
        // mix with it.
        closeDesigner(window);
        double load = 0;
        double paint = 0;
        baseline(path, &load, &paint);
        line(QStringLiteral("open %1 (%2 fields): %3 ms   [floor: load %4 ms, paint fields %5 ms]")
                 .arg(info->templateName)
                 .arg(fields)
                 .arg(open, 0, 'f', 1)
                 .arg(load, 0, 'f', 1)
                 .arg(paint, 0, 'f', 2));
    }

    // The fullest template with a 300-dpi background on both pages.
    const QString fullPath = templateFilePath(fullest);
    // The shipped bytes are kept in memory because the template is overwritten in place below: the
    // designer is opened by report type, not by path, so the heavy version has to stand at the
    // template's usual path.
    const QByteArray shipped = [&] {
        QFile f(fullPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        ReportPage page;
        page.loadFromFile(fullPath);
        page.backgroundImage = QPixmap::fromImage(scanned300dpiA4Landscape());
        page.backgroundImage2 = page.backgroundImage;
        page.saveToFile(fullPath);
        answerer.clear();
        answerer.expectDialog([](QWidget *) {}, "ReportWindow");
        ReportWindow *window = nullptr;
        const double open = openDesigner(engine, fullest, &window);
        closeDesigner(window);
        double load = 0;
        double paint = 0;
        baseline(fullPath, &load, &paint);
        // The size is read while the file still holds the backgrounds; after the restore below it
        // would be that of the shipped template.
        line(QStringLiteral("open with 300-dpi backgrounds (%1 KiB): %2 ms   [floor: load %3 ms, "
                            "paint fields %4 ms]")
                 .arg(QFileInfo(fullPath).size() / 1024)
                 .arg(open, 0, 'f', 1)
                 .arg(load, 0, 'f', 1)
                 .arg(paint, 0, 'f', 2));
        // Puts the shipped template back, so that the drag below runs without the large
        // backgrounds.
        QFile f(fullPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(shipped);
    }

    // A 200-step drag of a field on the fullest template, every repaint
    // processed.
    {
        answerer.clear();
        answerer.expectDialog([](QWidget *) {}, "ReportWindow");
        ReportWindow *window = nullptr;
        openDesigner(engine, fullest, &window);
        // A fixed size makes each run repaint the same area. The events after it let the layout
        // settle before positions are taken from the view.
        window->resize(1280, 900);
        QCoreApplication::processEvents();
        MyGraphicsView *view = window->projectViewWidget()->view;
        MyGraphicsScene *scene = window->projectViewWidget()->scene;
        FieldGraphicsItem *item = scene->fieldItems().first();
        view->centerOn(item);
        QWidget *vp = view->viewport();
        // Taken only after centerOn(), since scrolling changes where a scene point falls in the
        // viewport.
        QPoint p = view->mapFromScene(item->rect().center());
        // The click, its repaints and the press that starts the drag all come before the clock, so
        // the steps hold movement alone.
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
        std::vector<double> steps;
        QElapsedTimer t;
        for (int i = 1; i <= 200; ++i) {
            // The pointer sweeps right and slowly down: step 99 is at (99, 24), step 100 jumps
            // back to (0, 25), and step 200 ends at (0, 50), where the button is released.
            const QPoint to = p + QPoint(i % 100, i / 4);
            t.restart();
            // A move names no button as its cause but lists the left one as held, which is what
            // makes it a drag.
            QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            // repaint() paints at once, while update() could merge several steps into one paint;
            // so each step pays for a full viewport.
            vp->repaint();
            QCoreApplication::processEvents();
            steps.push_back(lvtest::ms(t));
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p + QPoint(0, 50));
        double load = 0;
        double paint = 0;
        baseline(templateFilePath(fullest), &load, &paint);
        line(QStringLiteral("drag on %1: step median %2 ms, slowest %3 ms   [floor: paint fields "
                            "%4 ms]")
                 .arg(ReportList::reportInfo(fullest)->templateName)
                 .arg(median(steps), 0, 'f', 2)
                 .arg(*std::max_element(steps.begin(), steps.end()), 0, 'f', 2)
                 .arg(paint, 0, 'f', 2));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        closeDesigner(window);
    }
    lvtest::DatabaseFixture::reset();
    lvtest::cleanupEnvironment();
    return 0;
}
