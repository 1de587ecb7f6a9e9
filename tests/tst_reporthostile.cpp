// Templates built to hurt: markup nested far too deep, a flood of words in a
// field narrower than a letter, inline pictures too large to decode, numbers
// past any paper, pages of thousands of fields. Each loads, keeps its values
// within bounds and prints a page (through the test print queue when it
// runs, else into a PDF file).
#include "benchutil.h"
#include "jsonread.h"
#include "layoutbudget.h"
#include "logcollector.h"
#include "printqueue.h"
#include "qrfield.h"
#include "reportpage.h"
#include "safetextdocument.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// A PNG whose header claims side x side pixels; its pixel data is a stub.
QByteArray pngClaiming(quint32 side)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    QByteArray png = pngBytes(one);
    auto put = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, side);
    put(20, side);
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put(29, crc ^ 0xffffffffu);
    return png;
}

QString inlinePicture(const QByteArray &png)
{
    return QStringLiteral("<img src=\"data:image/png;base64,%1\">")
        .arg(QString::fromLatin1(png.toBase64()));
}

QJsonObject textField(const QString &id, double width = 150, bool wordWrap = false)
{
    QJsonObject f;
    f.insert("x", 20);
    f.insert("y", 20);
    f.insert("width", width);
    f.insert("height", 30);
    f.insert("wordWrap", wordWrap);
    f.insert("alignFlags", 33);
    f.insert("id", id);
    return f;
}

QJsonObject templateWith(const QJsonArray &texts, const QJsonArray &tables = QJsonArray(),
    const QJsonArray &qrs = QJsonArray())
{
    QJsonObject t;
    t.insert("orientation", 1);
    t.insert("pageSize", 0);
    t.insert("pagesCount", 1);
    t.insert("printBackgroundImage", false);
    t.insert("textFields", texts);
    t.insert("tableFields", tables);
    t.insert("qrFields", qrs);
    return t;
}

QJsonObject hugeNumbers()
{
    // JSON holds no infinity: the largest doubles stand in for it.
    const double big = 1.7e308;
    QJsonObject text = textField(QStringLiteral("Огромные"), big, true);
    text.insert("x", -big);
    text.insert("y", big);
    text.insert("height", big);
    text.insert("indent", big);
    text.insert("lineHeight", big);
    text.insert("font", QStringLiteral("Liberation Serif,1e300,-1,5,50,0,0,0,0,0"));
    QJsonObject plain = textField(QStringLiteral("Огромные"));
    plain.insert("font", QStringLiteral("Liberation Serif,12,-1,5,50,0,0,0,0,0"));
    QJsonObject table = textField(QString(), big);
    table.insert("columnCount", 2);
    table.insert("previewRowCount", 3);
    table.insert("headerIsVisible", true);
    table.insert("headerHeight", big);
    table.insert("rowHeight", -big);
    table.insert("columnsWidth", QJsonArray { big, -big });
    table.insert("columnIds", QJsonArray { QStringLiteral("a"), QStringLiteral("b") });
    table.insert("splitsCount", 2147483647);
    table.insert("maxSplitHeight", QJsonArray { big });
    table.insert("splitX", QJsonArray { -big });
    table.insert("splitY", QJsonArray { big });
    QJsonObject qr = textField(QStringLiteral("QR"), big);
    qr.insert("height", big);
    qr.insert("x", big);
    QJsonObject t
        = templateWith(QJsonArray { text, plain }, QJsonArray { table }, QJsonArray { qr });
    t.insert("defaultFont", QStringLiteral("Liberation Serif,1e300,-1,5,50,0,0,0,0,0"));
    return t;
}

// A table of columns x 255 preview cells, each column's text length
// characters long, from (x, y) on; its cells are 1 mm wide and high.
QJsonObject longCellTable(int columns, int length, bool wordWrap, double y)
{
    QJsonObject t = textField(QString(), 1, wordWrap);
    t.insert("y", y);
    t.insert("columnCount", columns);
    t.insert("previewRowCount", 255);
    t.insert("headerHeight", 1);
    t.insert("rowHeight", 1);
    QJsonArray widths, ids;
    for (int c = 0; c < columns; ++c) {
        widths.append(1);
        ids.append(QString(length, QChar(u'ж')));
    }
    t.insert("columnsWidth", widths);
    t.insert("columnIds", ids);
    return t;
}

// count fields of kind at 30 x 30 mm places over the page, left to right
// and down, again from the top after 54. Each text is distinct unless
// sameText, and length characters long (ASCII, so that a QR code of 1,000
// of them fits the largest symbol).
QJsonArray manyFields(int count, int length, bool sameText)
{
    QString words;
    while (words.size() < length)
        words += QStringLiteral("slovo%1 ").arg(words.size());
    QJsonArray fields;
    for (int i = 0; i < count; ++i) {
        const QString text
            = (QString::number(sameText ? 0 : i) + QLatin1Char(':') + words).left(length);
        QJsonObject f = textField(text, 30);
        f.insert("x", 10 + 30 * (i % 9));
        f.insert("y", 10 + 30 * (i / 9 % 6));
        f.insert("height", 30);
        fields.append(f);
    }
    return fields;
}

// Whether the image holds anything but white inside rect.
bool inked(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace

class TestReportHostile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void hostileTemplatePrints_data();
    void hostileTemplatePrints();
    void hugeNumbersAreClamped();
    void deepMarkupIsDrawnAsText();
    void pageBudgetStopsHostilePage_data();
    void pageBudgetStopsHostilePage();
    void manyFieldsStayWithinTheBudget_data();
    void manyFieldsStayWithinTheBudget();

private:
    // Prints page 0 of page; returns the PDF that was printed.
    QString printFirstPage(ReportPage &page);

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestReportHostile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestReportHostile::printFirstPage(ReportPage &page)
{
    if (PrintQueue::available()) {
        const int before = PrintQueue::lastJobId();
        if (!page.previewReport(true, -1, false, 0))
            return QString();
        const QList<int> jobs = PrintQueue::waitForJobs(before, 1);
        return jobs.size() == 1 ? PrintQueue::jobFile(jobs[0]) : QString();
    }
    const QString out = m_dir->filePath(QStringLiteral("page.pdf"));
    page.printer()->setOutputFormat(QPrinter::PdfFormat);
    page.printer()->setOutputFileName(out);
    return page.previewReport(true, -1, false, 0) ? out : QString();
}

void TestReportHostile::hostileTemplatePrints_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("word"); // a word that must be on the page
    QTest::addColumn<int>("pictures"); // pictures embedded in the PDF

    // Within the length a field may carry, far past the depth.
    QTest::newRow("markup 30,000 levels deep") << templateWith(
        { textField(QStringLiteral("<b>").repeated(30000) + QStringLiteral("Глубоко")) })
                                               << QStringLiteral("Глубоко") << 0;

    QString words;
    for (int i = 0; i < 50000; ++i)
        words += QStringLiteral("слово%1 ").arg(i);
    QTest::newRow("50,000 words wrapped in 0.01 mm")
        << templateWith({ textField(words, 0.01, true), textField(QStringLiteral("Рядом")) })
        << QStringLiteral("Рядом") << 0;

    QTest::newRow("inline picture of 20,000 x 20,000") << templateWith(
        { textField(inlinePicture(pngClaiming(20000)) + QStringLiteral("Подпись")) })
                                                       << QStringLiteral("Подпись") << 0;

    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QTest::newRow("inline picture within bounds")
        << templateWith({ textField(inlinePicture(pngBytes(small)) + QStringLiteral("Подпись")) })
        << QStringLiteral("Подпись") << 1;

    QTest::newRow("numbers past any paper") << hugeNumbers() << QStringLiteral("Огромные") << 0;
}

void TestReportHostile::hostileTemplatePrints()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, word);
    QFETCH(int, pictures);

    const QString path = m_dir->filePath(QStringLiteral("hostile.lvrpt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
    }
    ReportPage page;
    QVERIFY(page.loadFromFile(path));
    const QString pdf = printFirstPage(page);
    QVERIFY2(!pdf.isEmpty(), "the page was not printed");
    QCOMPARE(PdfTools::pageCount(pdf), 1);
    QVERIFY2(PdfTools::find(PdfTools::words(pdf), word, true), qPrintable(word));
    QCOMPARE(PdfTools::imageCount(pdf), pictures);
}

void TestReportHostile::hugeNumbersAreClamped()
{
    ReportPage page;
    page.readJson(hugeNumbers());
    QCOMPARE(page.fields.size(), 4);
    const double max = jsonread::maxLength;
    auto *text = qobject_cast<TextField *>(page.fields[0]);
    QVERIFY(text);
    QCOMPARE(text->x, -max);
    QCOMPARE(text->y, max);
    QCOMPARE(text->width, max);
    QCOMPARE(text->indent, max);
    QCOMPARE(text->lineHeight, max);
    QVERIFY(text->font.pointSizeF() <= jsonread::maxFontPoints);
    QVERIFY(page.defaultFont.pointSizeF() <= jsonread::maxFontPoints);
    auto *table = qobject_cast<TableField *>(page.fields[2]);
    QVERIFY(table);
    QCOMPARE(table->columnsWidth, (QVector<double> { max, -max }));
    QCOMPARE(table->rowHeight, -max);
    QCOMPARE(table->splitY, QVector<double> { max });

    // Sane values read back as they were written.
    ReportPage sane;
    QJsonObject f = textField(QStringLiteral("x"), 123.25);
    f.insert("y", -4.5);
    sane.readJson(templateWith({ f }));
    QCOMPARE(sane.fields[0]->width, 123.25);
    QCOMPARE(sane.fields[0]->y, -4.5);
}

void TestReportHostile::deepMarkupIsDrawnAsText()
{
    // Deep nesting is drawn without its tags; shallow markup keeps them.
    const QString deep = QStringLiteral("<i>").repeated(SafeTextDocument::maxMarkupDepth + 1)
        + QStringLiteral("глубоко");
    SafeTextDocument doc;
    doc.setParagraph(QStringLiteral("<p>"), deep, false);
    QCOMPARE(doc.toPlainText(), QStringLiteral("глубоко"));
    QVERIFY(!doc.begin().begin().fragment().charFormat().fontItalic());

    const QString shallow = QStringLiteral("<i>").repeated(SafeTextDocument::maxMarkupDepth)
        + QStringLiteral("глубоко");
    doc.setParagraph(QStringLiteral("<p>"), shallow, false);
    QCOMPARE(doc.toPlainText(), QStringLiteral("глубоко"));
    QVERIFY(doc.begin().begin().fragment().charFormat().fontItalic());

    // Void elements and closed tags open no level.
    QCOMPARE(
        SafeTextDocument::markupDepth(QStringLiteral("<b>a</b><br><i>b<br/></i><img src=x>"), 10),
        1);
}

void TestReportHostile::pageBudgetStopsHostilePage_data()
{
    QTest::addColumn<QJsonArray>("tables");
    QTest::addColumn<QJsonArray>("texts");
    QTest::addColumn<bool>("cellsSpent"); // else only the characters

    // Each lies in the lower half of the page; a short table in the upper
    // half comes after them in the field order.
    QTest::newRow("255 x 255 cells of 1,000 characters")
        << QJsonArray { longCellTable(255, 1000, true, 120) } << QJsonArray() << true;
    QTest::newRow("255 x 20 cells of 100,000 characters, one line")
        << QJsonArray { longCellTable(20, 100000, false, 120) } << QJsonArray() << false;
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(longCellTable(255, 20, false, 120 + i));
    QTest::newRow("20 tables of 255 x 255 short cells") << twenty << QJsonArray() << true;
    QJsonArray texts;
    for (int i = 0; i < 3; ++i) {
        QJsonObject f = textField(QString(SafeTextDocument::maxTextLength, QChar(u'ж')), 150, true);
        f.insert("y", 150);
        texts.append(f);
    }
    QTest::newRow("three texts of the longest length") << QJsonArray() << texts << false;
}

void TestReportHostile::pageBudgetStopsHostilePage()
{
    QFETCH(QJsonArray, tables);
    QFETCH(QJsonArray, texts);
    QFETCH(bool, cellsSpent);

    // Tables come after texts in the field order.
    QJsonObject probe = textField(QString(), 60);
    probe.insert("x", 10);
    probe.insert("y", 10);
    probe.insert("columnCount", 1);
    probe.insert("previewRowCount", 1);
    probe.insert("headerIsVisible", true);
    probe.insert("headerHeight", 8);
    probe.insert("rowHeight", 8);
    probe.insert("columnsWidth", QJsonArray { 60 });
    probe.insert("headerNames", QJsonArray { QStringLiteral("Рядом") });
    probe.insert("columnIds", QJsonArray { QStringLiteral("Рядом") });
    QJsonObject emptyProbe = probe;
    emptyProbe.insert("headerNames", QJsonArray { QString() });
    emptyProbe.insert("columnIds", QJsonArray { QString() });
    tables.append(probe);
    ReportPage page;
    page.readJson(templateWith(texts, tables));
    const double scale = page.scaleFromMM();
    QImage image(page.printer()->width(), page.printer()->height(), QImage::Format_RGB32);
    auto paintPage = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (AbstractField *f : qAsConst(page.fields))
            f->paint(painter, scale, 0);
    };
    paintPage();
    const QImage first = image;

    // The short table alone, without its texts.
    const QRect probeArea = QRectF(10 * scale, 10 * scale, 60 * scale, 30 * scale).toRect();
    ReportPage bare;
    bare.readJson(templateWith({}, { emptyProbe }));
    std::swap(page.fields, bare.fields);
    paintPage();
    std::swap(page.fields, bare.fields);
    const QImage borders = image.copy(probeArea);

    // The page's budget was spent on the fields before the short table:
    // they show, up to the budget; the short table shows nothing, or its
    // cells without their texts.
    if (cellsSpent)
        QVERIFY(!inked(first, probeArea));
    else
        QCOMPARE(first.copy(probeArea), borders);
    QVERIFY(inked(first, QRectF(20 * scale, 150 * scale, 5 * scale, 5 * scale).toRect()));
    QVERIFY(page.paintBudget().charactersTaken() <= LayoutBudget::maxCharacters);
    QVERIFY(page.paintBudget().cellsTaken() <= LayoutBudget::maxCells);
    QVERIFY(page.layoutBudget().charactersTaken() <= LayoutBudget::maxCharacters);
    QVERIFY(page.layoutBudget().cellsTaken() <= LayoutBudget::maxCells);

    // Every pass starts afresh: a second paint of the page is the same.
    paintPage();
    QCOMPARE(image, first);

    // The same table on a page of its own shows.
    page.readJson(templateWith({}, { probe }));
    paintPage();
    QVERIFY(inked(image, probeArea));
}

void TestReportHostile::manyFieldsStayWithinTheBudget_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("qrs");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("sameText");

    QTest::newRow("200 QR codes of 1,000 characters") << 0 << 200 << 1000 << false;
    QTest::newRow("200 QR codes of one text of 1,000 characters") << 0 << 200 << 1000 << true;
    QTest::newRow("20,000 QR codes of 1,000 characters") << 0 << 20000 << 1000 << false;
    QTest::newRow("100,000 short texts") << 100000 << 0 << 8 << false;
    QTest::newRow("100,000 short texts, then a QR code") << 100000 << 1 << 8 << false;
}

void TestReportHostile::manyFieldsStayWithinTheBudget()
{
    QFETCH(int, texts);
    QFETCH(int, qrs);
    QFETCH(int, length);
    QFETCH(bool, sameText);

    const QString path = m_dir->filePath(QStringLiteral("many.lvrpt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(templateWith(manyFields(texts, length, sameText), QJsonArray(),
                                  manyFields(qrs, length, sameText)))
                    .toJson(QJsonDocument::Compact));
    }
    // The process's peak while it loads and paints the page, above what it
    // held before (a sanitizer build starts far higher).
    const bool peakKnown = lvtest::resetPeakRss();
    const double heldBefore = lvtest::peakRssSinceResetMiB();
    ReportPage page;
    QVERIFY(page.loadFromFile(path));
    QCOMPARE(page.fields.size(), texts + qrs);

    const int encodedBefore = QrField::encodeCount();
    const double scale = page.scaleFromMM();
    QImage image(page.printer()->width(), page.printer()->height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    LogCollector log;
    {
        QPainter painter(&image);
        for (AbstractField *f : qAsConst(page.fields))
            f->paint(painter, scale, 0);
    }
    const LayoutBudget &budget = page.paintBudget();
    const int fields = texts + qrs;
    const qint64 largestSymbol = 177 * 177;

    // The pass laid out no more fields than the budget allows, and said so
    // when it left some out.
    QCOMPARE(budget.fieldsTaken(), std::min(fields, LayoutBudget::maxFields));
    QCOMPARE(log.text().contains(QLatin1String("fields: the rest is left out")),
        fields > LayoutBudget::maxFields);
    // The symbols drawn stay within the modules, within one symbol; a text
    // is encoded at most once, and only for a symbol that is drawn.
    QVERIFY(budget.qrModulesTaken() < LayoutBudget::maxQrModules + largestSymbol);
    const int encoded = QrField::encodeCount() - encodedBefore;
    if (sameText)
        QVERIFY(encoded <= 1);
    QVERIFY2(
        qint64(encoded) * 21 * 21 <= budget.qrModulesTaken(), qPrintable(QString::number(encoded)));
    const bool qrsLeftOut = texts < LayoutBudget::maxFields && qrs > 0
        && budget.qrModulesTaken() >= LayoutBudget::maxQrModules;
    QCOMPARE(log.text().contains(QLatin1String("QR-code modules: the rest is left out")),
        qrsLeftOut && qrs > 1);

    // The first field of the page is drawn, a QR code past the fields
    // allowed is not.
    const QRect first = QRectF(10 * scale, 10 * scale, 25 * scale, 25 * scale).toRect();
    QVERIFY(inked(image, first));
    if (texts >= LayoutBudget::maxFields && qrs == 1)
        QCOMPARE(budget.qrModulesTaken(), qint64(0));

    // Under 100 MiB, beyond the fields' own texts (two bytes a character:
    // 20,000 QR codes of 1,000 characters hold 38 MiB of them).
    if (peakKnown && !lvtest::underAddressSanitizer()) {
        const double ownTexts = double(fields) * length * 2 / (1024 * 1024);
        const double peak = lvtest::peakRssSinceResetMiB() - heldBefore;
        QVERIFY2(peak - ownTexts < 100, qPrintable(QStringLiteral("+%1 MiB").arg(peak)));
    }

    // A second pass is the same.
    QImage again(image.size(), QImage::Format_RGB32);
    again.fill(Qt::white);
    {
        QPainter painter(&again);
        for (AbstractField *f : qAsConst(page.fields))
            f->paint(painter, scale, 0);
    }
    QCOMPARE(again, image);
}

LV_TEST_MAIN(TestReportHostile)
#include "tst_reporthostile.moc"
