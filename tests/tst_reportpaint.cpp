// Painting of report pages checked in the PDF that the page's printer
// writes: word positions, page offset, escaping, QR symbols, tables.
#include "fieldtext.h"
#include "modalanswerer.h"
#include "printqueue.h"
#include "qrfield.h"
#include "reportpage.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {
// Holds the text of messages sent through Qt's logging while captureMessages is installed. The
// test that uses it clears the list first and reads it after the old handler is back, so messages
// from other tests do not count.
QStringList g_messages;
// The handler that captureMessages replaced. It is assigned from the return value of
// qInstallMessageHandler, so a message arriving between the installation and the assignment would
// still find null here, hence the check before forwarding.
QtMessageHandler g_previous = nullptr;
void captureMessages(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_messages << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}

// Sizes and positions are millimetres from the top left of the first page, and id carries the text
// to show, placeholders included. The back pointer and the page's field list are set separately,
// so a field built by hand needs both. The returned pointer lets a test change flags before it
// paints.
TextField *addText(ReportPage &page, double x, double y, const QString &id, double w = 80,
                   double h = 10)
{
    auto *f = new TextField;
    f->x = x;
    f->y = y;
    f->width = w;
    f->height = h;
    f->id = id;
    f->page = &page;
    page.fields << f;
    return f;
}

// Prints page `index` of `page` alone into a PDF file.
bool printToPdf(ReportPage &page, const QString &pdf, int index)
{
    // The printer keeps format and file name after the call, so a later previewReport on the same
    // page writes to the same file again. The first argument of previewReport selects data mode:
    // true fills in variables and model values, false leaves the placeholders as they stand.
    page.printer()->setOutputFormat(QPrinter::PdfFormat);
    page.printer()->setOutputFileName(pdf);
    return page.previewReport(true, 0, false, index);
}

// Tolerance for word positions, about 1.4 pt in the PDF or 1.9 px at 96 dpi.
constexpr double kTolMm = 0.5;
} // namespace

// Each test builds its own ReportPage, paints it through the printer or straight into a QImage,
// and reads the result back as words, decoded symbols or pixels. Slots ending in _data supply the
// rows for the slot of the same name. Tests share only the temporary directory and the message
// capture globals.
class TestReportPaint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void textAtItsPlace();
    void pageOffsetOfSecondPage();
    void alignmentAndWrapping();
    void valuesAreNotMarkup();
    void templateMarkupLoadsNoFiles();
    void qrFieldDecodesToCyrillic();
    void qrTooLongDrawsNothing();
    void qrPainterGeometry();
    void qrSquareInTopLeftCorner_data();
    void qrSquareInTopLeftCorner();
    void tableContinuesInSecondArea();
    void tableCutWhenNoFurtherArea();
    void tableRowsAndWidths();
    void tableCellAlignment_data();
    void tableCellAlignment();
    void bordersOnPaperAndScreen();
    void tableZMarks_data();
    void tableZMarks();
    void zStrokeOnEmptySpace_data();
    void zStrokeOnEmptySpace();
    void zeroSizeShowsNothing();
    void plainTextMatchesDocument_data();
    void plainTextMatchesDocument();

private:
    // One directory serves the whole run, so tests use different file names, while the data rows
    // of one test overwrite each other's file. It is removed with the test object unless
    // plainTextMatchesDocument switches that off.
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and each data row, and skips the test when it
// fails, so no test goes on to write into a directory that could not be created.
void TestReportPaint::init()
{
    QVERIFY(m_dir.isValid());
}

void TestReportPaint::textAtItsPlace()
{
    ReportPage page;
    // Stored with capitals but referenced below as last_name: the test holds only while variable
    // lookup ignores case.
    page.setReportVariable(QStringLiteral("Last_Name"), QStringLiteral("Иванов"));
    addText(page, 30, 40, QStringLiteral("$V{last_name}"));
    addText(page, 120.5, 150.25, QStringLiteral("Справа"));
    const QString pdf = m_dir.filePath(QStringLiteral("text.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));

    QCOMPARE(PdfTools::pageCount(pdf), 1);
    const QSizeF size = PdfTools::pageSizePt(pdf);
    // A4 landscape in points: 297 / 25.4 * 72 = 841.89 and 210 / 25.4 * 72 = 595.28. No
    // orientation is set here, so this also pins the page's default.
    QVERIFY2(qAbs(size.width() - 841.89) < 1 && qAbs(size.height() - 595.28) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    const QList<PdfWord> words = PdfTools::words(pdf);
    const PdfWord *w = PdfTools::find(words, QStringLiteral("Иванов"));
    QVERIFY(w);
    QVERIFY2(qAbs(w->xMinMm() - 30) < kTolMm, qPrintable(QString::number(w->xMinMm())));
    QVERIFY2(qAbs(w->yMinMm() - 40) < kTolMm, qPrintable(QString::number(w->yMinMm())));
    w = PdfTools::find(words, QStringLiteral("Справа"));
    QVERIFY(w);
    QVERIFY2(qAbs(w->xMinMm() - 120.5) < kTolMm, qPrintable(QString::number(w->xMinMm())));
    QVERIFY2(qAbs(w->yMinMm() - 150.25) < kTolMm, qPrintable(QString::number(w->yMinMm())));
    // The text is set in the page's default font at 14 points: 18 px at 96 dpi.
    QVERIFY2(qAbs((w->yMax - w->yMin) / 72 * 25.4 - 18 / 96.0 * 25.4 * 1.15) < 1.5,
             qPrintable(QString::number(w->yMax - w->yMin)));
}

void TestReportPaint::pageOffsetOfSecondPage()
{
    ReportPage page;
    // Needed for the second print below: an index beyond the page count prints nothing, which
    // other tests here use on purpose.
    page.setPagesCount(2);
    addText(page, 30, 40, QStringLiteral("Первая"));
    // Page 1 starts at the height of the printer's page rectangle.
    const double pageHeight = page.printer()->pageRect(QPrinter::DevicePixel).height() / page.scaleFromMM();
    // Landscape A4 is 210 mm high, give or take the conversion through device pixels. The measured
    // height, not 210, goes into the next field's position, so this deviation does not add to the
    // check of the word's place.
    QVERIFY(qAbs(pageHeight - 210) < 0.3);
    addText(page, 50, pageHeight + 60, QStringLiteral("Вторая"));
    const QString pdf0 = m_dir.filePath(QStringLiteral("p0.pdf"));
    const QString pdf1 = m_dir.filePath(QStringLiteral("p1.pdf"));
    QVERIFY(printToPdf(page, pdf0, 0));
    QVERIFY(printToPdf(page, pdf1, 1));

    const QList<PdfWord> w0 = PdfTools::words(pdf0);
    QVERIFY(PdfTools::find(w0, QStringLiteral("Первая")));
    QVERIFY(!PdfTools::find(w0, QStringLiteral("Вторая"))); // below the page: cut off
    const QList<PdfWord> w1 = PdfTools::words(pdf1);
    QVERIFY(!PdfTools::find(w1, QStringLiteral("Первая"))); // above the page: skipped
    const PdfWord *w = PdfTools::find(w1, QStringLiteral("Вторая"));
    QVERIFY(w);
    QVERIFY2(qAbs(w->xMinMm() - 50) < kTolMm, qPrintable(QString::number(w->xMinMm())));
    // The field lies at pageHeight + 60 on the axis shared by all pages. Page 1 subtracts one page
    // height, which leaves 60 mm from its top.
    QVERIFY2(qAbs(w->yMinMm() - 60) < kTolMm, qPrintable(QString::number(w->yMinMm())));
}

void TestReportPaint::alignmentAndWrapping()
{
    ReportPage page;
    page.setOrientation(QPrinter::Portrait);
    // Right-aligned and vertically centred in a 60 x 30 mm box at (20, 20).
    TextField *right = addText(page, 20, 20, QStringLiteral("Итог"), 60, 30);
    // The box spans 20 to 80 mm across and 20 to 50 mm down, so the word must end at x = 80 and
    // have its middle at y = 35.
    right->alignFlags = Qt::AlignRight | Qt::AlignVCenter;
    // Wrapped: a line feed from a backslash-n and a long text.
    TextField *wrapped = addText(page, 20, 100, QStringLiteral("Альфа\\nБета"), 60, 30);
    // The literal holds a backslash and the letter n as two characters, not a line feed. With
    // wrapping on the painter turns the pair into a line break; the field after this one has the
    // same pair without wrapping and must stay on one line.
    wrapped->wordWrap = true;
    TextField *flat = addText(page, 20, 150, QStringLiteral("Гамма\\nДельта"), 80, 30);
    flat->wordWrap = false;
    const QString pdf = m_dir.filePath(QStringLiteral("align.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    const QList<PdfWord> words = PdfTools::words(pdf);

    const PdfWord *w = PdfTools::find(words, QStringLiteral("Итог"));
    QVERIFY(w);
    // PdfWord keeps its edges in points, so xMax is divided by 72 and multiplied by 25.4 to
    // compare it in millimetres.
    QVERIFY2(qAbs(w->xMax / 72 * 25.4 - 80) < 1.0, qPrintable(QString::number(w->xMax / 72 * 25.4)));
    const double midMm = (w->yMin + w->yMax) / 2 / 72 * 25.4;
    QVERIFY2(qAbs(midMm - 35) < 1.5, qPrintable(QString::number(midMm)));

    const PdfWord *a = PdfTools::find(words, QStringLiteral("Альфа"));
    const PdfWord *b = PdfTools::find(words, QStringLiteral("Бета"));
    QVERIFY(a && b);
    // PDF coordinates are in points here. The boxes of two neighbouring lines may touch or overlap
    // slightly, hence the slack of 0.5 pt.
    QVERIFY(b->yMin > a->yMax - 0.5); // second line
    QVERIFY(qAbs(b->xMin - a->xMin) < 1);

    const PdfWord *g = PdfTools::find(words, QStringLiteral("Гамма"));
    const PdfWord *d = PdfTools::find(words, QStringLiteral("Дельта"));
    QVERIFY(g && d);
    QVERIFY(qAbs(g->yMin - d->yMin) < 0.5); // the line feed reads as a blank
    QVERIFY(d->xMin > g->xMax);
}

void TestReportPaint::valuesAreNotMarkup()
{
    ReportPage page;
    // The angle brackets look like a tag. If the value went into the text document unescaped, the
    // bracketed part would be taken for an unknown element and vanish from the page.
    page.setReportVariable(QStringLiteral("subject"), QStringLiteral("Алгебра <углубл.>"));
    // Entities in values are the exception to the escaping: this one has to become a space, so its
    // letters must not show up as text in the PDF.
    page.setReportVariable(QStringLiteral("gap"), QStringLiteral("А&nbsp;Б"));
    addText(page, 20, 20, QStringLiteral("$V{subject}"), 150);
    addText(page, 20, 40, QStringLiteral("$V{gap}"), 150);

    auto *table = new TableField;
    table->page = &page;
    table->x = 20;
    table->y = 80;
    table->columnCount = 1;
    table->columnsWidth = {120};
    table->headerNames = {QStringLiteral("Предмет")};
    // The part before the dot names the model as passed to addModel, the part after it the column
    // by its horizontal header label. The cell value takes the same escaping as a variable, which
    // the second bracketed word checks.
    table->columnIds = {QStringLiteral("$D{marks.name}")};
    table->columnsAlign = {0};
    table->headerHeight = 8;
    table->rowHeight = 8;
    table->mModelName = QStringLiteral("marks");
    page.fields << table;
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("name")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Физика <профиль>")));
    page.addModel(QStringLiteral("marks"), &model, false);

    const QString pdf = m_dir.filePath(QStringLiteral("escape.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    const QList<PdfWord> words = PdfTools::words(pdf);
    QVERIFY(PdfTools::find(words, QStringLiteral("<углубл.>")));
    QVERIFY(PdfTools::find(words, QStringLiteral("<профиль>")));
    const PdfWord *a = PdfTools::find(words, QStringLiteral("А"));
    QVERIFY2(a && !PdfTools::find(words, QStringLiteral("nbsp"), true), "the entity still works");
}

void TestReportPaint::templateMarkupLoadsNoFiles()
{
    const QString png = m_dir.filePath(QStringLiteral("secret.png"));
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The picture must really exist and be readable; otherwise a count of zero images below would
    // prove nothing about whether the painter opens files.
    QVERIFY(img.save(png));

    ReportPage page;
    // The four fields reach for the file in different ways: an image tag in the template, the same
    // tag arriving through a variable, a table's background attribute and a CSS background. The
    // variable's tag is a value, so it is text rather than markup.
    page.setReportVariable(QStringLiteral("v"), QStringLiteral("<img src=\"%1\">").arg(png));
    addText(page, 20, 20, QStringLiteral("Текст <img src=\"%1\">").arg(png), 100, 30);
    addText(page, 20, 60, QStringLiteral("$V{v}"), 100, 30);
    addText(page, 150, 20, QStringLiteral("<table background=\"%1\"><tr><td>Ячейка</td></tr></table>").arg(png), 100, 30);
    addText(page, 150, 60, QStringLiteral("<p style=\"background-image: url(%1)\">Фон</p>").arg(png), 100, 30);
    const QString pdf = m_dir.filePath(QStringLiteral("img.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    // Shows that the page was painted at all, since an empty page would have no images either.
    QVERIFY(PdfTools::find(PdfTools::words(pdf), QStringLiteral("Текст")));
    QCOMPARE(PdfTools::imageCount(pdf), 0);

    // An inline picture of the template itself still prints.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // The bytes travel inside the markup as a data URI, so no file is opened for them. Base64
    // keeps the PNG within plain ASCII.
    addText(page, 20, 100, QStringLiteral("<img src=\"data:image/png;base64,%1\">")
                               .arg(QString::fromLatin1(bytes.toBase64())), 100, 30);
    // The four fields that name the file are still on the page, so a count of exactly one means
    // that the inline picture is the only one drawn.
    QVERIFY(printToPdf(page, pdf, 0));
    QCOMPARE(PdfTools::imageCount(pdf), 1);
}

void TestReportPaint::qrFieldDecodesToCyrillic()
{
    ReportPage page;
    // Angle brackets in the value must reach the symbol as they are: escaping meant for a text
    // document would put entities into the decoded string.
    page.setReportVariable(QStringLiteral("fio"), QStringLiteral("Иванов Иван Иванович <5>"));
    auto *qr = new QrField;
    qr->x = 40;
    qr->y = 40;
    qr->width = 60;
    qr->height = 40;
    qr->id = QStringLiteral("$V{fio}; №123");
    qr->page = &page;
    page.fields << qr;
    const QString pdf = m_dir.filePath(QStringLiteral("qr.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    QCOMPARE(PdfTools::decodeQr(pdf, 0, m_dir.path()), QStringLiteral("Иванов Иван Иванович <5>; №123"));

    // The designer shows the raw text.
    page.previewReport(false, 0, false, 0);
    // The printer still has the file name set by printToPdf, so the designer mode print has
    // replaced the first file and decoding reads the new symbol, with its placeholder unresolved.
    QCOMPARE(PdfTools::decodeQr(pdf, 0, m_dir.path()), QStringLiteral("$V{fio}; №123"));
}

void TestReportPaint::qrTooLongDrawsNothing()
{
    ReportPage page;
    auto *qr = new QrField;
    qr->x = 10;
    qr->y = 10;
    qr->width = 50;
    qr->height = 50;
    // A QR symbol holds at most 2953 bytes, and that only at its lowest error correction level, so
    // 4000 bytes fit no version.
    qr->id = QString(2000, QChar(0x0416)); // 4000 UTF-8 bytes
    qr->page = &page;
    page.fields << qr;
    addText(page, 100, 20, QStringLiteral("Остальное"));

    g_messages.clear();
    g_previous = qInstallMessageHandler(captureMessages);
    const QString pdf = m_dir.filePath(QStringLiteral("qrlong.pdf"));
    // Printed twice on purpose: the text stays too long both times, yet the warning is expected
    // once, so a repaint must not log it again.
    const bool ok = printToPdf(page, pdf, 0) && printToPdf(page, pdf, 0);
    // The old handler goes back before the first check, because a failing QVERIFY returns from the
    // function at once and would leave the capture installed for the tests that follow.
    qInstallMessageHandler(g_previous);
    QVERIFY(ok);
    QVERIFY(PdfTools::find(PdfTools::words(pdf), QStringLiteral("Остальное")));
    QCOMPARE(PdfTools::decodeQr(pdf, 0, m_dir.path()), QString());
    int logged = 0;
    // Qt and the printing code may log other things in the meantime, so only messages with the
    // field's own wording are counted.
    for (const QString &m : qAsConst(g_messages))
        if (m.contains(QStringLiteral("QR code not drawn")))
            ++logged;
    QCOMPARE(logged, 1);
}

void TestReportPaint::qrPainterGeometry()
{
    // A 25-module symbol (version 2) at side 330 px: cells of 10 px and a
    // quiet zone of 40 px.
    QImage image(400, 400, QImage::Format_RGB32);
    // Green is neither of the colours a symbol uses, so untouched background can be told from the
    // white quiet zone.
    image.fill(Qt::green);
    ReportPage page;
    auto *qr = new QrField;
    qr->page = &page;
    // These 20 characters all belong to the QR alphanumeric set and fill version 2 at this level
    // exactly. One more would need version 3 with 29 modules, and the cell size and the sampled
    // pixels below would no longer fit.
    qr->id = QStringLiteral("HELLO WORLD 12345678"); // version 2 at level HIGH
    qr->x = 0;
    qr->y = 0;
    // Dividing by the scale makes paint arrive at 330 px again. The symbol has 25 modules and 4
    // quiet ones on either side, 33 in all, so 330 / 33 = 10 px each. The height is larger, so the
    // width decides the side.
    qr->width = 330 / page.scaleFromMM();
    qr->height = 400 / page.scaleFromMM();
    page.fields << qr;
    {
        QPainter p(&image);
        qr->paint(p, page.scaleFromMM(), 0);
    }
    // Quiet zone white, outside the square untouched.
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white));
    // The square covers pixels 0 to 329, so this is its last one, still in the quiet zone. The two
    // samples at 335 lie just beyond the right and lower edges, where the field's spare height
    // must stay untouched too.
    QCOMPARE(image.pixelColor(329, 329), QColor(Qt::white));
    QCOMPARE(image.pixelColor(335, 100), QColor(Qt::green));
    QCOMPARE(image.pixelColor(100, 335), QColor(Qt::green));
    // The finder pattern's dark corner module at (40..49, 40..49).
    QCOMPARE(image.pixelColor(41, 41), QColor(Qt::black));
    // Samples at 41 and 48 keep a pixel away from the module's edges at 40 and 49. The next
    // sample, at 38, is still quiet zone, and 55 falls into the second module, 50 to 59.
    QCOMPARE(image.pixelColor(48, 48), QColor(Qt::black));
    QCOMPARE(image.pixelColor(38, 41), QColor(Qt::white));
    // Second ring of the finder pattern is light.
    QCOMPARE(image.pixelColor(55, 55), QColor(Qt::white));
}

void TestReportPaint::qrSquareInTopLeftCorner_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    // Both rows have 20 mm as the smaller side, so the same square is expected whichever dimension
    // limits it.
    QTest::newRow("wider than high") << 30.0 << 20.0;
    QTest::newRow("higher than wide") << 20.0 << 30.0;
}

// The symbol is a square as large as the field's smaller side, in its
// top-left corner.
void TestReportPaint::qrSquareInTopLeftCorner()
{
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    ReportPage page;
    auto *qr = new QrField;
    qr->page = &page;
    qr->id = QStringLiteral("Иванов");
    qr->x = 10;
    qr->y = 10;
    qr->width = widthMm;
    qr->height = heightMm;
    page.fields << qr;
    const double scale = page.scaleFromMM();
    // 50 mm either way leaves room around a field that reaches 40 mm at most, so a symbol drawn
    // too large would show in the bounding box instead of being clipped.
    QImage image(int(50 * scale), int(50 * scale), QImage::Format_RGB32);
    image.fill(Qt::green);
    {
        QPainter p(&image);
        qr->paint(p, scale, 0);
    }
    // The painted (not green) area: its bounding box.
    QRect painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::green))
                painted |= QRect(x, y, 1, 1);
    const double sideMm = qMin(widthMm, heightMm);
    // The white quiet zone counts as painted because it is not green, so the box found is the
    // whole square and not just its dark modules. A pixel at 96 dpi is 0.26 mm, which 0.3 mm just
    // allows for.
    QVERIFY2(qAbs(painted.left() / scale - 10) < 0.3 && qAbs(painted.top() / scale - 10) < 0.3,
             qPrintable(QStringLiteral("%1, %2").arg(painted.left()).arg(painted.top())));
    QVERIFY2(qAbs(painted.width() / scale - sideMm) < 0.3 && qAbs(painted.height() / scale - sideMm) < 0.3,
             qPrintable(QStringLiteral("%1 x %2").arg(painted.width()).arg(painted.height())));
}

namespace {
// Fills the model and places an 80 mm wide table at (20, 30) whose first area may be 50 mm high.
// splitX and splitY are left to the caller, as they decide whether rows go on elsewhere or are
// cut. The page refers to the caller's model, and fillModelData picks up later edits, so the model
// must stay alive while the table is used.
TableField *addTable(ReportPage &page, QStandardItemModel &model, int rows)
{
    model.setRowCount(rows);
    model.setColumnCount(2);
    model.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("rate")});
    for (int r = 0; r < rows; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Строка%1").arg(r)));
        model.setItem(r, 1, new QStandardItem(QString::number(r % 5 + 1)));
    }
    auto *table = new TableField;
    table->page = &page;
    table->x = 20;
    table->y = 30;
    table->columnCount = 2;
    table->columnsWidth = {60, 20};
    table->headerNames = {QStringLiteral("Предмет"), QStringLiteral("Оценка")};
    table->columnIds = {QStringLiteral("$D{subjects.name}"), QStringLiteral("$D{subjects.rate}")};
    // Qt alignment values: 1 is left and 4 is horizontally centred.
    table->columnsAlign = {1, 4};
    table->headerHeight = 8;
    table->rowHeight = 8;
    // Spelled with a capital here but registered in lower case below, so model names too must
    // match without regard to case.
    table->mModelName = QStringLiteral("Subjects");
    table->splitsCount = 1;
    table->maxSplitHeight = {50};
    page.fields << table;
    page.addModel(QStringLiteral("subjects"), &model, false);
    return table;
}
} // namespace

void TestReportPaint::tableContinuesInSecondArea()
{
    ReportPage page;
    QStandardItemModel model;
    TableField *table = addTable(page, model, 10);
    // The corner of the area that takes the rows beyond the first 50 mm.
    table->splitX = {150};
    table->splitY = {20};
    table->zOnEmpty = true;
    const QString pdf = m_dir.filePath(QStringLiteral("table.pdf"));
    // With nothing expected, allAnswered also fails if an overflow question appears, so the check
    // covers the absence of the box.
    ModalAnswerer answerer; // no box expected
    QVERIFY(printToPdf(page, pdf, 0));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!table->dataOverflow);
    QCOMPARE(table->width, 80.0);
    // The height is the limit of the first area, not the 88 mm that a header and ten rows would
    // take in one piece.
    QCOMPARE(table->height, 50.0);

    const QList<PdfWord> words = PdfTools::words(pdf);
    QVERIFY(PdfTools::find(words, QStringLiteral("Предмет")));
    // Header 8 mm, rows of 8 mm: rows 0 to 4 fill the first area (48 mm),
    // row 5 would reach 56 mm and goes on at (150, 20) without a header.
    for (int r = 0; r < 10; ++r) {
        const PdfWord *w = PdfTools::find(words, QStringLiteral("Строка%1").arg(r));
        QVERIFY2(w, qPrintable(QString::number(r)));
        const double x = r < 5 ? 20 : 150;
        // Row 3 starts at 30 + 8 + 24 = 62 mm in the first area. Row 7 is the third row of the
        // second area and starts at 20 + 16 = 36 mm, with no header height added.
        const double top = r < 5 ? 30 + 8 + 8 * r : 20 + 8 * (r - 5);
        QVERIFY2(qAbs(w->xMinMm() - x) < kTolMm, qPrintable(QStringLiteral("row %1 x %2").arg(r).arg(w->xMinMm())));
        QVERIFY2(w->yMinMm() > top - kTolMm && w->yMinMm() < top + 2.5,
                 qPrintable(QStringLiteral("row %1 y %2").arg(r).arg(w->yMinMm())));
    }
    int headers = 0;
    // PdfTools::find gives a single word, so a header repeated in the second area would go
    // unnoticed; counting the matches reveals it.
    for (const PdfWord &w : words)
        headers += w.text == QStringLiteral("Предмет");
    QCOMPARE(headers, 1);
}

void TestReportPaint::tableCutWhenNoFurtherArea()
{
    ReportPage page;
    QStandardItemModel model;
    TableField *table = addTable(page, model, 10);
    // A corner at (0, 0) means that there is no further area, so rows beyond the first limit have
    // nowhere to go.
    table->splitX = {0};
    table->splitY = {0};
    const QString pdf = m_dir.filePath(QStringLiteral("cut.pdf"));
    ModalAnswerer answerer;
    // Answering Yes lets the print go on with the rows that fit, so printToPdf still returns true
    // while dataOverflow stays set.
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Данные таблиц не помещаются"));
    QVERIFY(printToPdf(page, pdf, 0));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(table->dataOverflow);
    const QList<PdfWord> words = PdfTools::words(pdf);
    // Header and five rows take 8 + 5 * 8 = 48 of 50 mm, so row 4 is the last one printed.
    QVERIFY(PdfTools::find(words, QStringLiteral("Строка4")));
    for (int r = 5; r < 10; ++r)
        QVERIFY(!PdfTools::find(words, QStringLiteral("Строка%1").arg(r)));

    // Short split lists read as missing entries: 0, that is a cut, never a crash.
    table->splitsCount = 3;
    // The count now claims three entries while splitX has none, as could happen with lists read
    // from a file. Reading past the end has to yield 0 and not touch memory outside the list.
    table->splitX.clear();
    table->geometryCalculated = false;
    table->calculateGeometry();
    QVERIFY(table->dataOverflow);

    // A huge count from a file with a short list: painting ends at once.
    table->splitsCount = std::numeric_limits<int>::max();
    table->zOnEmpty = true;
    QElapsedTimer timer;
    timer.start();
    QImage img(100, 100, QImage::Format_RGB32);
    {
        QPainter p(&img);
        table->paint(p, page.scaleFromMM(), 0);
    }
    // Far more time than ten rows need, even on a slow machine, but too little for painting work
    // repeated over 2147483647 split entries.
    QVERIFY(timer.elapsed() < 5000);
}

void TestReportPaint::tableRowsAndWidths()
{
    ReportPage page;
    QStandardItemModel model;
    TableField *table = addTable(page, model, 3);
    table->splitsCount = 0;
    table->maxSplitHeight.clear();
    // Page index 5 does not exist, so the call only switches the page to data mode and loads
    // nothing onto paper. Without it the table would measure its placeholders instead of the three
    // model rows.
    page.previewReport(true, 0, false, 5); // data mode, nothing printed
    table->calculateGeometry();
    QCOMPARE(table->rowCount, 3);
    QCOMPARE(table->totalHeight, 8.0 + 3 * 8.0);
    QCOMPARE(table->height, 32.0);
    QCOMPARE(table->cellPadding, 0.0); // no word wrap

    // Word wrap: an empty row is 0.7 of a row; the long mark word breaks.
    model.setItem(1, 0, new QStandardItem(QString()));
    model.setItem(1, 1, new QStandardItem(QString()));
    model.setItem(2, 1, new QStandardItem(QStringLiteral("удовлетворительно")));
    table->wordWrap = true;
    // The table keeps its own copy of the cell texts in modelData, so changes to the model or to
    // wordWrap take effect only after this call.
    table->fillModelData();
    table->geometryCalculated = false;
    table->calculateGeometry();
    QVERIFY(table->cellPadding > 0);
    QCOMPARE(table->rowsHeight.value(1), 0.7 * 8);
    // The break is a hyphen and a blank put into the stored text, which gives the wrapping a place
    // to divide a word too long for the 20 mm column. The row then needs two lines and grows
    // beyond 8 mm.
    QCOMPARE(table->modelData[2][1], QStringLiteral("удовлетво- рительно"));
    QVERIFY(table->rowsHeight.value(2) > 8);

    // Automatic widths: at least 10 mm, else the widest text plus 2 mm.
    table->autoWidth = true;
    table->wordWrap = false;
    // Reads the texts again without wrapping, so that the hyphen and blank stored above do not
    // enter the width measurement.
    table->fillModelData();
    table->calculateGeometry();
    QCOMPARE(table->effectiveColumnsWidth().size(), 2);
    QVERIFY(table->effectiveColumnsWidth()[0] >= 10.0);
    QFont f = table->getFont();
    // Uses the same pixel size as the table does at its scale; a font measured at another size
    // would give a width that cannot be compared. The header is only a lower bound, since a row
    // text may be wider.
    f.setPixelSize(AbstractField::pixelSizeFor(f, table->scale));
    const double header = QFontMetrics(f).horizontalAdvance(QStringLiteral("Предмет")) / table->scale + 2;
    QVERIFY(table->effectiveColumnsWidth()[0] >= header - 1e-9);
    QCOMPARE(table->width, table->effectiveColumnsWidth()[0] + table->effectiveColumnsWidth()[1]);

    // Count and lists out of step: missing widths read as 0.
    table->autoWidth = false;
    table->columnCount = 4;
    table->calculateGeometry();
    // With automatic widths off the configured 60 and 20 return, and the two columns without an
    // entry are filled up with 0 so that the list has one width for each column.
    QCOMPARE(table->effectiveColumnsWidth(), (QVector<double>{60, 20, 0, 0}));
}

void TestReportPaint::tableCellAlignment_data()
{
    QTest::addColumn<int>("vertical");
    QTest::newRow("vertical centre") << int(Qt::AlignVCenter);
    QTest::newRow("bottom") << int(Qt::AlignBottom);
    QTest::newRow("top") << int(Qt::AlignTop);
}

// Cells take the column's horizontal alignment and the field's vertical one;
// header texts are drawn without padding when words do not wrap.
void TestReportPaint::tableCellAlignment()
{
    QFETCH(int, vertical);
    ReportPage page;
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("rate")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Алгебра")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("5")));
    auto *table = new TableField;
    table->page = &page;
    table->x = 20;
    table->y = 30;
    // Carries only a vertical flag; the horizontal one comes from columnsAlign for each column,
    // and the checks below tell the two apart.
    table->alignFlags = quint16(vertical);
    table->columnCount = 2;
    table->columnsWidth = {60, 30};
    table->headerNames = {QStringLiteral("Предмет"), QStringLiteral("Оценка")};
    table->columnIds = {QStringLiteral("$D{m.name}"), QStringLiteral("$D{m.rate}")};
    table->columnsAlign = {1, 2}; // left, right
    table->headerHeight = 10;
    table->rowHeight = 20;
    table->mModelName = QStringLiteral("m");
    page.fields << table;
    page.addModel(QStringLiteral("m"), &model, false);
    const QString pdf = m_dir.filePath(QStringLiteral("cells.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    const QList<PdfWord> words = PdfTools::words(pdf);
    const PdfWord *name = PdfTools::find(words, QStringLiteral("Алгебра"));
    const PdfWord *rate = PdfTools::find(words, QStringLiteral("5"));
    const PdfWord *header = PdfTools::find(words, QStringLiteral("Предмет"));
    const PdfWord *header2 = PdfTools::find(words, QStringLiteral("Оценка"));
    QVERIFY(name && rate && header && header2);
    auto mm = [](double pt) { return pt / 72.0 * 25.4; };
    QVERIFY2(qAbs(name->xMinMm() - 20) < kTolMm, qPrintable(QString::number(name->xMinMm())));
    // The second column ends at 20 + 60 + 30 = 110 mm, and its right-aligned text must end there
    // without padding.
    QVERIFY2(qAbs(mm(rate->xMax) - 110) < kTolMm, qPrintable(QString::number(mm(rate->xMax))));
    QVERIFY2(qAbs(header->xMinMm() - 20) < kTolMm, qPrintable(QString::number(header->xMinMm())));
    QVERIFY2(qAbs(mm(header2->xMax) - 110) < kTolMm, qPrintable(QString::number(mm(header2->xMax))));

    // Header cell 30..40 mm, body row 40..60 mm. The word boxes of
    // pdftotext span the font's ascent and descent.
    auto check = [&](const PdfWord *w, double top, double bottom) {
        const double wTop = w->yMinMm(), wBottom = mm(w->yMax);
        bool ok = false;
        if (vertical == Qt::AlignVCenter)
            ok = qAbs((wTop + wBottom) / 2 - (top + bottom) / 2) < 1.0;
        else if (vertical == Qt::AlignBottom)
            ok = qAbs(wBottom - bottom) < 1.0;
        else
            ok = qAbs(wTop - top) < 1.0;
        // An empty string means success. QVERIFY cannot stand in here, because it returns without
        // a value and this lambda returns a string, so the caller does the verifying and gets the
        // figures as its message.
        return ok ? QString() : QStringLiteral("%1: %2..%3 mm in %4..%5").arg(w->text).arg(wTop).arg(wBottom).arg(top).arg(bottom);
    };
    for (const PdfWord *w : {name, rate}) {
        const QString err = check(w, 40, 60);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
    for (const PdfWord *w : {header, header2}) {
        const QString err = check(w, 30, 40);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
}

// Without borders a printed table has no cell lines; on screen (the
// designer) its cells show dotted.
void TestReportPaint::bordersOnPaperAndScreen()
{
    ReportPage page;
    page.setOrientation(QPrinter::Portrait);
    QStandardItemModel model;
    TableField *table = addTable(page, model, 3);
    table->splitsCount = 0;
    table->drawBorders = false;
    const double scale = page.scaleFromMM();
    // A point on the line between the two columns of the first body row.
    const double borderX = 20 + 60, borderY = 30 + 8 + 4;

    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        // Painted before any preview in data mode, so the table draws itself as the designer shows
        // it.
        table->paint(p, scale, 0);
    }
    int dark = 0;
    // The probe is centred at 42 mm in a row from 38 to 46 mm. Ten pixels at 96 dpi are 2.6 mm, so
    // the scan stays on the side of one cell and does not meet a horizontal line.
    for (int dy = -10; dy <= 10; ++dy)
        dark += qGray(screen.pixel(int(borderX * scale), int(borderY * scale) + dy)) < 160;
    // Of 21 pixels some but not all must be dark: 0 would mean no line and 21 a solid one.
    QVERIFY2(dark > 0 && dark < 21, qPrintable(QString::number(dark))); // dotted

    const QString pdf = m_dir.filePath(QStringLiteral("borders.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    // Rendered at 96 dpi so that the millimetre to pixel scale of the page also fits this picture.
    const QImage paper(PdfTools::renderPage(pdf, 0, 96, m_dir.path()));
    QVERIFY(!paper.isNull());
    dark = 0;
    // Five columns are scanned, as the line may land a pixel or two aside after the trip through
    // the PDF. For the first print this makes the demand stricter, since none of the 105 pixels
    // may be dark.
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            dark += qGray(paper.pixel(int(borderX * scale) + dx, int(borderY * scale) + dy)) < 160;
    QCOMPARE(dark, 0);
    QVERIFY(PdfTools::find(PdfTools::words(pdf), QStringLiteral("Строка0")));

    table->drawBorders = true;
    QVERIFY(printToPdf(page, pdf, 0));
    const QImage lined(PdfTools::renderPage(pdf, 0, 96, m_dir.path()));
    dark = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            dark += qGray(lined.pixel(int(borderX * scale) + dx, int(borderY * scale) + dy)) < 160;
    // A line one pixel wide darkens 21 of the 105 pixels; 15 leaves room for a few lightened by
    // smoothing.
    QVERIFY(dark >= 15);
}

void TestReportPaint::tableZMarks_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("strokes");
    // A vertical cut through a Z crosses its top bar, its diagonal and its bottom bar. Without a
    // split entry the table has no height limit, so there is no empty area to strike out.
    QTest::newRow("one split entry") << true << 3;
    QTest::newRow("no split entries") << false << 0;
}

// The Z of a table fills its area from 2 mm under the last row to 2 mm above
// the area's limit, 2 mm in from either side.
void TestReportPaint::tableZMarks()
{
    QFETCH(bool, split);
    QFETCH(int, strokes);
    ReportPage page;
    page.setOrientation(QPrinter::Portrait);
    QStandardItemModel model;
    TableField *table = addTable(page, model, 3); // at (20, 30), 80 mm wide, rows end 32 mm down
    table->zOnEmpty = true;
    table->splitX = {0};
    table->splitY = {0};
    if (!split) {
        table->splitsCount = 0;
        table->maxSplitHeight.clear();
    }
    // An index beyond the page count again, used only to switch to data mode, so that the three
    // model rows are laid out before the Z is placed under them.
    page.previewReport(true, 0, false, 9); // data mode, nothing printed
    const double scale = page.scaleFromMM();
    QImage img(int(110 * scale), int(100 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        table->paint(p, scale, 0);
    }
    // Returns the pixel rows that are dark in one pixel column between two heights, in ascending
    // order, which the run counting below relies on.
    auto darkRows = [&](double xMm, double fromMm, double toMm) {
        QList<int> rows;
        for (int y = int(fromMm * scale); y < int(toMm * scale); ++y)
            if (qGray(img.pixel(int(xMm * scale), y)) < 128)
                rows << y;
        return rows;
    };
    // Down a line 3/4 across the table, under its last row.
    int runs = 0;
    // Starts below -1 so that a dark pixel in row 0 would also open a run.
    int last = -10;
    // The rows end at 30 + 32 = 62 mm. The scan begins 0.6 mm lower to leave out the table's own
    // bottom border, and goes 2 mm past the limit of 80 mm so that a bar drawn too low is seen.
    const QList<int> rows = darkRows(20 + 60, 30 + 32 + 0.6, 30 + 50 + 2);
    for (int y : rows) {
        if (y != last + 1)
            ++runs;
        last = y;
    }
    QCOMPARE(runs, strokes);
    if (split) {
        // The bars belong at 62 + 2 = 64 mm and 80 - 2 = 78 mm; the first and last dark rows are
        // those of the two bars.
        QVERIFY2(qAbs(rows.first() / scale - (30 + 32 + 2)) < 0.5, qPrintable(QString::number(rows.first() / scale)));
        QVERIFY2(qAbs(rows.last() / scale - (30 + 50 - 2)) < 0.5, qPrintable(QString::number(rows.last() / scale)));
        // Inset 2 mm from the sides: nothing at 1 mm, the line at 3 mm.
        QVERIFY(darkRows(20 + 1, 30 + 32 + 0.6, 30 + 50 + 2).size() <= 1); // the diagonal's end may touch
        QVERIFY(!darkRows(20 + 3, 30 + 32 + 0.6, 30 + 50 + 2).isEmpty());
        QVERIFY(darkRows(20 + 80 - 1, 30 + 32 + 0.6, 30 + 50 - 4).isEmpty());
    }
}

void TestReportPaint::zStrokeOnEmptySpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    QTest::addColumn<int>("strokes"); // dark runs down the field's middle

    QTest::newRow("empty field") << "" << 60.0 << 30.0 << 3;
    QTest::newRow("under a line of text") << "Текст" << 60.0 << 30.0 << 3;
    // Insets of 2 mm on either side use up the whole 4 mm, so no width is left for a stroke.
    QTest::newRow("field 4 mm wide") << "" << 4.0 << 30.0 << 0;
    // One line of text takes about 5.5 of the 8 mm, and after the insets no height remains for a
    // Z.
    QTest::newRow("text fills to 2 mm of the bottom") << "Текст" << 60.0 << 8.0 << 0;
}

void TestReportPaint::zStrokeOnEmptySpace()
{
    QFETCH(QString, text);
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    QFETCH(int, strokes);
    ReportPage page;
    TextField *field = addText(page, 10, 10, text, widthMm, heightMm);
    field->zOnEmpty = true;
    const double scale = page.scaleFromMM();
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        field->paint(p, scale, 0);
    }
    // Down the middle of the field, right of any text: count dark runs.
    const int x = int((10 + widthMm * 0.75) * scale);
    // The sampled column lies three quarters across, at 55 mm for a field 60 mm wide. There the
    // diagonal is clear of both bars, so the three strokes count as separate runs.
    int runs = 0;
    bool dark = false;
    // Two pixels beyond the field's lower edge are included so that a stroke drawn right on the
    // edge is not lost to rounding.
    for (int y = int(10 * scale); y < int((10 + heightMm) * scale) + 2; ++y) {
        const bool d = qGray(img.pixel(x, y)) < 128;
        if (d && !dark)
            ++runs;
        dark = d;
    }
    QCOMPARE(runs, strokes);
}

// A field or cell of zero width or height shows none of its text, whether
// the text is plain or markup.
void TestReportPaint::zeroSizeShowsNothing()
{
    ReportPage page;
    // The numbered words make a leak traceable to its case: markup without width, plain text
    // without height, plain text without width, and a table cell in a column without width.
    addText(page, 20, 20, QStringLiteral("<b>Скрытый1</b>"), 0, 10);
    addText(page, 20, 40, QStringLiteral("Скрытый2"), 60, 0);
    addText(page, 20, 60, QStringLiteral("Скрытый3"), 0, 10);
    addText(page, 20, 80, QStringLiteral("Видимый"), 60, 10);
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("v")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Скрытый4")));
    auto *table = new TableField;
    table->page = &page;
    table->x = 100;
    table->y = 20;
    table->columnCount = 2;
    table->columnsWidth = {0, 40}; // the first column has no width
    table->headerNames = {QString(), QStringLiteral("Заголовок")};
    // The tag makes the hidden cell go through markup handling, while the second column has a
    // fixed text that must still print beside it.
    table->columnIds = {QStringLiteral("<i>$D{m.v}</i>"), QStringLiteral("Ячейка")};
    table->columnsAlign = {0, 0};
    table->headerHeight = 8;
    table->rowHeight = 8;
    table->mModelName = QStringLiteral("m");
    page.fields << table;
    page.addModel(QStringLiteral("m"), &model, false);

    const QString pdf = m_dir.filePath(QStringLiteral("zero.pdf"));
    QVERIFY(printToPdf(page, pdf, 0));
    const QList<PdfWord> words = PdfTools::words(pdf);
    QVERIFY(PdfTools::find(words, QStringLiteral("Видимый")));
    QVERIFY(PdfTools::find(words, QStringLiteral("Ячейка")));
    // The common prefix covers the four hidden texts in one check, and the message names the one
    // that came through.
    for (const PdfWord &w : words)
        QVERIFY2(!w.text.startsWith(QStringLiteral("Скрытый")), qPrintable(w.text));
}

void TestReportPaint::plainTextMatchesDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<double>("indent");
    QTest::addColumn<double>("widthMm");

    const int left = 0;
    const int right = Qt::AlignRight;
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const int bottom = Qt::AlignLeft | Qt::AlignBottom;
    QTest::newRow("left") << "Иванов Иван" << left << false << 0.0 << 60.0;
    QTest::newRow("right") << "Иванов Иван" << right << false << 0.0 << 60.0;
    QTest::newRow("centre") << "12 мая 2005 года" << centre << false << 0.0 << 60.0;
    QTest::newRow("bottom with indent") << "Иванов" << bottom << false << 5.0 << 60.0;
    QTest::newRow("too long, right") << "очень длинный текст, который не помещается" << right << false << 0.0 << 20.0;
    QTest::newRow("too long, wraps") << "очень длинный текст, который не помещается" << left << true << 0.0 << 20.0;
    QTest::newRow("fits, wraps") << "короткий" << centre << true << 3.0 << 60.0;
    QTest::newRow("justified") << "Иванов Иван Иванович" << int(Qt::AlignJustify) << true << 0.0 << 60.0;
    QTest::newRow("empty") << "" << centre << false << 0.0 << 60.0;
    // Real tags and entities in the template, which need markup handling; the row makes sure that
    // choosing between the two layouts does not change how such a text looks.
    QTest::newRow("markup") << "<b>жирный</b> и &quot;нет&quot;" << centre << false << 0.0 << 60.0;
    QTest::newRow("zero width") << "Иванов" << left << false << 0.0 << 0.0;
}

// The single-line layout of plain texts and the text document give the same
// pixels, for fields and table cells.
void TestReportPaint::plainTextMatchesDocument()
{
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(bool, wrap);
    QFETCH(double, indent);
    QFETCH(double, widthMm);

    ReportPage page;
    TextField *field = addText(page, 10, 10, text, widthMm, 15);
    field->alignFlags = quint16(align);
    field->wordWrap = wrap;
    field->indent = indent;
    // The Z starts under the text, so a difference in the measured text height would move it and
    // show up in the comparison as well.
    field->zOnEmpty = true;
    QStandardItemModel model(2, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("v")});
    model.setItem(0, 0, new QStandardItem(text));
    // A plain word whatever the data row holds, so that the single-line layout has something to do
    // even when the tested text is empty or markup.
    model.setItem(1, 0, new QStandardItem(QStringLiteral("Алгебра")));
    auto *table = new TableField;
    table->page = &page;
    table->x = 10;
    table->y = 40;
    table->columnCount = 1;
    table->columnsWidth = {widthMm};
    table->headerNames = {QStringLiteral("Заголовок")};
    table->columnIds = {QStringLiteral("$D{m.v}")};
    // Only the horizontal part goes into the column: for centre, 4 | 128 = 132 is masked down to
    // 4. The mask is 0x1f, so the result fits into quint8; the full flags go to alignFlags
    // instead.
    table->columnsAlign = {quint8(align & Qt::AlignHorizontal_Mask)};
    table->alignFlags = quint16(align);
    table->wordWrap = wrap;
    table->headerHeight = 8;
    table->rowHeight = 10;
    table->mModelName = QStringLiteral("m");
    page.fields << table;
    page.addModel(QStringLiteral("m"), &model, false);
    page.previewReport(true, 0, false, 9); // data mode

    auto render = [&page] {
        QImage img(500, 400, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        for (AbstractField *f : qAsConst(page.fields)) {
            // Makes each field work out its geometry again, so that the second picture does not
            // rest on measurements made by the other text layout.
            f->geometryCalculated = false;
            f->paint(p, page.scaleFromMM(), 0);
        }
        return img;
    };
    const int before = FieldText::lineLayoutCount();
    const QImage fast = render();
    // Proves that the first picture really used the single-line layout. If both went through the
    // document, the comparison would pass without testing anything.
    QVERIFY(FieldText::lineLayoutCount() > before);
    // The variable sends every text through the document. It is set between the two paintings, so
    // the painting code must look at it anew and not remember the first answer.
    qputenv("LVREPORT_TEXT_DOCUMENT_ONLY", "1");
    const QImage document = render();
    // Unset before any check can leave the function, since otherwise later data rows would start
    // with the single-line layout switched off.
    qunsetenv("LVREPORT_TEXT_DOCUMENT_ONLY");
    // The comparison is exact, pixel for pixel. On a difference both pictures are stored and the
    // directory is kept, and the failing check below prints its path so that they can be looked
    // at.
    if (fast != document) {
        fast.save(m_dir.filePath(QStringLiteral("fast.png")));
        document.save(m_dir.filePath(QStringLiteral("document.png")));
        qputenv("LV_KEEP_TEST_DIRS", "1");
        m_dir.setAutoRemove(false);
    }
    QVERIFY2(fast == document, qPrintable(m_dir.path()));
}

// Because the class with Q_OBJECT is defined in a source file and not in a header, its generated
// moc code has to be included at the end, after the class definition.
LV_TEST_MAIN(TestReportPaint)
#include "tst_reportpaint.moc"
