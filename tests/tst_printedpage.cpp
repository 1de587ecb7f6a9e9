// What one page's print job carries: only the fields that land on that
// page, and table cells painted from the layout that measured their rows
// only while that layout still fits the cell.
#include "fieldtext.h"
#include "reportpage.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "printqueue.h"

namespace {

// The fonts a PDF file embeds, as pdffonts lists them.
QString pdfFonts(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), { pdf });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdffonts failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

constexpr double kPageHeightMm = 210; // A4 landscape

TableField *addTable(ReportPage &page, QStandardItemModel &model, double y)
{
    model.setRowCount(3);
    model.setColumnCount(1);
    model.setHorizontalHeaderLabels({ QStringLiteral("name") });
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QStringLiteral("Ячейка%1").arg(r)));
    auto *table = new TableField;
    table->page = &page;
    table->x = 20;
    table->y = y;
    table->columnCount = 1;
    table->columnsWidth = { 60 };
    table->headerNames = { QStringLiteral("Заголовок") };
    table->columnIds = { QStringLiteral("$D{cells.name}") };
    table->columnsAlign = { 1 };
    table->headerIsVisible = true;
    table->headerHeight = 8;
    table->rowHeight = 8;
    table->wordWrap = true;
    table->mModelName = QStringLiteral("cells");
    page.fields << table;
    page.addModel(QStringLiteral("cells"), &model, false);
    return table;
}

} // namespace

class TestPrintedPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void onlyThePagesOwnFieldsGoIntoItsJob_data();
    void onlyThePagesOwnFieldsGoIntoItsJob();
    void tableCellsFollowChangesAfterMeasuring_data();
    void tableCellsFollowChangesAfterMeasuring();
    void templateLoadedWithoutPictures();
    void keptTextLayoutsFollowTheFont();
    void clipLeftOutOnlyWhereItCutsNothing_data();
    void clipLeftOutOnlyWhereItCutsNothing();

private:
    QTemporaryDir m_dir;
};

void TestPrintedPage::onlyThePagesOwnFieldsGoIntoItsJob_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("y"); // mm from the top of the first page
    QTest::addColumn<int>("printed"); // page printed
    QTest::addColumn<bool>("inTheJob"); // the field's font is embedded

    QTest::newRow("text on page 2, page 1 printed") << "text" << kPageHeightMm + 40 << 0 << false;
    QTest::newRow("text on page 2, page 2 printed") << "text" << kPageHeightMm + 40 << 1 << true;
    QTest::newRow("text on page 1, page 2 printed") << "text" << 40.0 << 1 << false;
    QTest::newRow("text across the edge, page 1") << "text" << kPageHeightMm - 3 << 0 << true;
    QTest::newRow("text across the edge, page 2") << "text" << kPageHeightMm - 3 << 1 << true;
    QTest::newRow("table on page 1, page 2 printed") << "table" << 30.0 << 1 << false;
    QTest::newRow("table on page 1, page 1 printed") << "table" << 30.0 << 0 << true;
    QTest::newRow("table on page 2, page 1 printed") << "table" << kPageHeightMm + 30 << 0 << false;
    QTest::newRow("table across the edge, page 2") << "table" << kPageHeightMm - 12 << 1 << true;
}

// Whatever a job would draw beyond its page is invisible on paper but costs
// its layout and lands in the file with its font: it is left out, while the
// page's own fields (and a field across the page edge) print on.
void TestPrintedPage::onlyThePagesOwnFieldsGoIntoItsJob()
{
    QFETCH(QString, kind);
    QFETCH(double, y);
    QFETCH(int, printed);
    QFETCH(bool, inTheJob);

    ReportPage page;
    page.setPagesCount(2);
    // Each page has a word of its own in the default (serif) font.
    for (int p = 0; p < 2; ++p) {
        auto *own = new TextField;
        own->page = &page;
        own->x = 200;
        own->y = p * kPageHeightMm + 100;
        own->width = 60;
        own->height = 10;
        own->id = QStringLiteral("Страница%1").arg(p + 1);
        page.fields << own;
    }
    // The field under test in a sans serif font nothing else uses.
    const QFont sans(QStringLiteral("Arial"), 12);
    QStandardItemModel model;
    if (kind == QLatin1String("text")) {
        auto *field = new TextField;
        field->page = &page;
        field->x = 20;
        field->y = y;
        field->width = 80;
        field->height = 10;
        field->font = sans;
        field->id = QStringLiteral("Поле");
        page.fields << field;
    } else {
        addTable(page, model, y)->font = sans;
    }

    const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    page.printer()->setOutputFormat(QPrinter::PdfFormat);
    page.printer()->setOutputFileName(pdf);
    QVERIFY(page.previewReport(true, 0, false, printed));

    const QList<PdfWord> words = PdfTools::words(pdf);
    QVERIFY(PdfTools::find(words, QStringLiteral("Страница%1").arg(printed + 1)));
    const QString fonts = pdfFonts(pdf);
    QVERIFY2(fonts.contains(QLatin1String("LiberationSerif")), qPrintable(fonts));
    QCOMPARE(fonts.contains(QLatin1String("LiberationSans")), inTheJob);
    if (inTheJob && kind == QLatin1String("table") && y > 0 && y < kPageHeightMm - 20)
        QVERIFY(PdfTools::find(words, QStringLiteral("Ячейка2")));
}

void TestPrintedPage::tableCellsFollowChangesAfterMeasuring_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("font") << "font";
    QTest::newRow("alignment") << "alignment";
    QTest::newRow("word wrap off") << "wrap";
    QTest::newRow("cell text") << "text";
}

// A table measured for one set of properties and then painted after one
// changed (as the designer repaints a field it has just edited) paints as a
// table that had those properties from the start.
void TestPrintedPage::tableCellsFollowChangesAfterMeasuring()
{
    QFETCH(QString, change);

    auto apply = [&change](TableField *t) {
        if (change == QLatin1String("font"))
            t->font = QFont(QStringLiteral("Arial"), 12);
        else if (change == QLatin1String("alignment"))
            t->columnsAlign = { quint8(Qt::AlignRight) };
        else if (change == QLatin1String("wrap"))
            t->wordWrap = false;
        else if (change == QLatin1String("text"))
            t->modelData[1][0] = QStringLiteral("Другая");
    };
    auto render = [](ReportPage &page) {
        QImage img(500, 300, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        for (AbstractField *f : qAsConst(page.fields))
            f->paint(p, page.scaleFromMM(), 0);
        return img;
    };

    ReportPage measured;
    QStandardItemModel model1;
    TableField *stale = addTable(measured, model1, 10);
    // Rows keep their height whatever changes, and no header (its padding
    // belongs to the measured geometry, not to the cells).
    stale->headerIsVisible = false;
    stale->rowHeight = 12;
    measured.previewReport(true, 0, false, 9); // data mode, nothing printed
    stale->calculateGeometry();
    apply(stale);
    const QImage got = render(measured);

    ReportPage fresh;
    QStandardItemModel model2;
    TableField *table = addTable(fresh, model2, 10);
    table->headerIsVisible = false;
    table->rowHeight = 12;
    fresh.previewReport(true, 0, false, 9);
    table->calculateGeometry();
    apply(table);
    table->geometryCalculated = false;
    table->calculateGeometry();
    const QImage expected = render(fresh);

    if (got != expected) {
        got.save(m_dir.filePath(QStringLiteral("got.png")));
        expected.save(m_dir.filePath(QStringLiteral("expected.png")));
        m_dir.setAutoRemove(false);
    }
    QVERIFY2(got == expected, qPrintable(m_dir.path()));
}

// A page that prints without its background may load its template without
// decoding the pictures; everything else is read as usual.
void TestPrintedPage::templateLoadedWithoutPictures()
{
    const QString path = m_dir.filePath(QStringLiteral("pictures.lvrpt"));
    {
        ReportPage page;
        page.setPagesCount(2);
        page.printBackgroundImage = true;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        page.backgroundImage = QPixmap::fromImage(picture);
        page.backgroundImage2 = page.backgroundImage;
        auto *field = new TextField;
        field->page = &page;
        field->id = QStringLiteral("$V{last_name}");
        page.fields << field;
        QVERIFY(page.saveToFile(path));
    }
    ReportPage full;
    QVERIFY(full.loadFromFile(path));
    ReportPage bare;
    QVERIFY(bare.loadFromFile(path, false));
    QVERIFY(!full.backgroundImage.isNull() && !full.backgroundImage2.isNull());
    QVERIFY(bare.backgroundImage.isNull() && bare.backgroundImage2.isNull());

    QJsonObject a, b;
    full.backgroundImage = full.backgroundImage2 = QPixmap();
    full.writeJson(a);
    bare.writeJson(b);
    QCOMPARE(b, a);
    QVERIFY(!bare.loadFromFile(m_dir.filePath(QStringLiteral("missing.lvrpt")), false));
}

// Text layouts are kept from page to page by their inputs; a font that
// differs only in what its key leaves out (letter spacing, stretch) still
// gets a layout of its own.
void TestPrintedPage::keptTextLayoutsFollowTheFont()
{
    TextField field;
    field.id = QStringLiteral("Аттестат");
    field.width = 80;
    field.height = 10;
    auto render = [&field] {
        QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        field.paint(p, 96 / 25.4, 0);
        return image;
    };
    field.font = QFont(QStringLiteral("Times New Roman"), 12);
    const QImage plain = render();
    QCOMPARE(render(), plain);
    QFont spaced = field.font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    QCOMPARE(spaced.key(), field.font.key());
    field.font = spaced;
    const QImage wide = render();
    QVERIFY(wide != plain);
    QFont stretched = spaced;
    stretched.setStretch(QFont::Condensed);
    field.font = stretched;
    QVERIFY(render() != wide);
    field.font = QFont(QStringLiteral("Times New Roman"), 12);
    QCOMPARE(render(), plain);
}

void TestPrintedPage::clipLeftOutOnlyWhereItCutsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("font"); // QFont::toString
    QTest::addColumn<int>("align");
    QTest::addColumn<double>("width"); // of the text and its clip
    QTest::addColumn<double>("height"); // of the clip

    const QString serif = QStringLiteral("Times New Roman,12,-1,5,50,0,0,0,0,0");
    const QString italic = QStringLiteral("Times New Roman,12,-1,5,50,1,0,0,0,0");
    const int left = Qt::AlignLeft;
    const int right = Qt::AlignRight;
    const int centre = Qt::AlignHCenter;
    // Text at the cell's left edge, as subject names stand in their column.
    QTest::newRow("left edge") << "Русский язык" << serif << left << 200.0 << 30.0;
    // Width not a multiple of 1/64 pixel: the line box passes the clip.
    QTest::newRow("odd width, centred") << "2022" << serif << centre << 75.5907 << 26.4568;
    // Glyphs that overhang their advance, and the line's box, at either edge.
    QTest::newRow("italic f at the left edge") << "fjord" << italic << left << 200.0 << 30.0;
    QTest::newRow("italic f at the right edge") << "elf" << italic << right << 100.0 << 30.0;
    QTest::newRow("italic f with room") << "elf" << italic << centre << 100.0 << 30.0;
    // More text than width, and a clip lower than the line.
    QTest::newRow("wider than the clip") << "Физическая культура" << serif << left << 60.0 << 30.0;
    QTest::newRow("lower than the line") << "Алгебра" << serif << left << 200.0 << 9.0;
    QTest::newRow("descenders cut") << "рук уф" << serif << left << 200.0 << 17.0;
    QTest::newRow("no text") << "" << serif << left << 50.0 << 20.0;
}

// A line drawn without its clip, where the clip would cut nothing, looks
// exactly as it does clipped; where a glyph crosses the clip, it is clipped.
// (The raster engine rounds a clip to whole pixels, so the clips' edges lie
// on pixel edges wherever glyphs come near them.)
void TestPrintedPage::clipLeftOutOnlyWhereItCutsNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, font);
    QFETCH(int, align);
    QFETCH(double, width);
    QFETCH(double, height);
    QFont f;
    QVERIFY(f.fromString(font));
    f.setPixelSize(16);
    f.setHintingPreference(QFont::PreferNoHinting);
    FieldText line(QStringLiteral("<p>"), text, f, Qt::Alignment(align), false, width);
    QVERIFY(!line.usesDocument());

    auto render = [&](bool clippedBefore) {
        QImage image(320, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.translate(40, 10);
        // A clip holding everything drawn: the line then always clips itself.
        if (clippedBefore)
            p.setClipRect(QRectF(-40, -10, 320, 60));
        line.draw(p, QRectF(0, 0, width, height));
        return image;
    };
    const QImage drawn = render(false);
    QCOMPARE(drawn, render(true));
    QImage blank(drawn.size(), drawn.format());
    blank.fill(Qt::white);
    QCOMPARE(drawn == blank, text.isEmpty());
}

LV_TEST_MAIN(TestPrintedPage)
#include "tst_printedpage.moc"
