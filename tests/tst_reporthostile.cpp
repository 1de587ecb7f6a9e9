// Templates built to hurt: markup nested far too deep, a flood of words in a
// field narrower than a letter, inline pictures too large to decode, numbers
// past any paper. Each loads, keeps its values within bounds and prints a
// page (through the test print queue when it runs, else into a PDF file).
#include "jsonread.h"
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

LV_TEST_MAIN(TestReportHostile)
#include "tst_reporthostile.moc"
