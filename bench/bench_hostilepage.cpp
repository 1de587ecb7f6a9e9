// A hostile template's page: tables of 255 x 255 preview cells whose column
// texts are long, once alone and twenty of them on one page, a page of long
// texts, pages of many QR-code fields of long texts and a page of 100,000
// short text fields. Each is painted as the designer's canvas paints (into an
// image, layout included) and printed into a PDF file, against a floor in
// the same run: QPainter drawing the page budget's worth of cells and
// characters (LayoutBudget) with plain drawText into the same image. The
// target is a page within a second. Prints figures; asserts nothing.
#include "abstractfield.h"
#include "benchutil.h"
#include "layoutbudget.h"
#include "reportpage.h"
#include "testenvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString longText(int seed, int length)
{
    QString s;
    for (int i = 0; s.size() < length; ++i)
        s += QStringLiteral("слово%1 ").arg(seed * 1000 + i);
    return s.left(length);
}

QJsonObject table(int columns, int textLength, bool wrap, double y)
{
    QJsonObject t;
    t.insert("x", 10);
    t.insert("y", y);
    t.insert("wordWrap", wrap);
    t.insert("alignFlags", 33);
    t.insert("columnCount", columns);
    t.insert("previewRowCount", 255);
    t.insert("headerHeight", 5);
    t.insert("rowHeight", 5);
    QJsonArray widths, ids, names;
    for (int c = 0; c < columns; ++c) {
        widths.append(20);
        ids.append(longText(c, textLength));
        names.append(QStringLiteral("Столбец %1").arg(c));
    }
    t.insert("columnsWidth", widths);
    t.insert("columnIds", ids);
    t.insert("headerNames", names);
    return t;
}

QJsonObject page(const QJsonArray &tables, const QJsonArray &texts = QJsonArray(),
    const QJsonArray &qrs = QJsonArray())
{
    QJsonObject j;
    j.insert("orientation", 1);
    j.insert("pageSize", 0);
    j.insert("pagesCount", 1);
    j.insert("tableFields", tables);
    j.insert("textFields", texts);
    j.insert("qrFields", qrs);
    return j;
}

// count fields of 30 x 30 mm in rows over the page; each QR field's text is
// textLength characters, the same text for all when sameText. Latin letters:
// a symbol at level HIGH holds 1,273 of them, but fewer Cyrillic ones.
QJsonArray qrFields(int count, int textLength, bool sameText)
{
    QString words;
    while (words.size() < textLength)
        words += QStringLiteral("slovo%1 ").arg(words.size());
    QJsonArray qrs;
    for (int i = 0; i < count; ++i) {
        QJsonObject f;
        f.insert("x", 10 + 30 * (i % 9));
        f.insert("y", 10 + 30 * (i / 9 % 6));
        f.insert("width", 30);
        f.insert("height", 30);
        f.insert(
            "id", (QString::number(sameText ? 0 : i) + QLatin1Char(':') + words).left(textLength));
        qrs.append(f);
    }
    return qrs;
}

QJsonArray shortTexts(int count)
{
    QJsonArray texts;
    for (int i = 0; i < count; ++i) {
        QJsonObject f;
        f.insert("x", 10 + 20 * (i % 13));
        f.insert("y", 10 + 5 * (i / 13 % 38));
        f.insert("width", 20);
        f.insert("height", 5);
        f.insert("id", QStringLiteral("поле %1").arg(i));
        texts.append(f);
    }
    return texts;
}

void line(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The budget's worth drawn with QPainter alone: maxCells cells of 20 x 5 mm
// with their borders, maxCharacters characters spread over them.
double floorMs(QImage &image, double scale)
{
    const int perCell = int(LayoutBudget::maxCharacters / LayoutBudget::maxCells);
    const QString text = longText(7, perCell);
    QElapsedTimer t;
    t.start();
    image.fill(Qt::white);
    QPainter p(&image);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(
        AbstractField::pixelSizeFor(QFont(QStringLiteral("Times New Roman"), 14), scale));
    p.setFont(f);
    for (int i = 0; i < LayoutBudget::maxCells; ++i) {
        const QRectF cell(
            (10 + 20 * (i % 40)) * scale, (10 + 5 * (i / 40 % 60)) * scale, 20 * scale, 5 * scale);
        p.drawRect(cell);
        p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    p.end();
    return lvtest::ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_hostilepage");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTemporaryDir dir;

    line(QStringLiteral("hostile template pages (page budget: %1 cells, %2 characters a pass)")
             .arg(LayoutBudget::maxCells)
             .arg(LayoutBudget::maxCharacters));

    // Each page is built when its turn comes, so that the peak memory shown
    // is that of its own loading and painting.
    struct Case
    {
        QString name;
        std::function<QJsonObject()> json;
    };
    const QList<Case> cases {
        { QStringLiteral("255 x 255 cells of 1,000 characters, wrapped"),
            [] { return page({ table(255, 1000, true, 10) }); } },
        { QStringLiteral("255 x 20 cells of 100,000 characters, one line"),
            [] { return page({ table(20, 100000, false, 10) }); } },
        { QStringLiteral("255 x 20 cells of 100,000 characters, wrapped"),
            [] { return page({ table(20, 100000, true, 10) }); } },
        { QStringLiteral("20 tables of 255 x 255 cells of 1,000 characters"),
            [] {
                QJsonArray twenty;
                for (int i = 0; i < 20; ++i)
                    twenty.append(table(255, 1000, true, 10 + i));
                return page(twenty);
            } },
        { QStringLiteral("50 texts of 100,000 characters"),
            [] {
                QJsonArray texts;
                for (int i = 0; i < 50; ++i) {
                    QJsonObject f;
                    f.insert("x", 10);
                    f.insert("y", 10 + i);
                    f.insert("width", 150);
                    f.insert("height", 30);
                    f.insert("wordWrap", true);
                    f.insert("id", longText(i, 100000));
                    texts.append(f);
                }
                return page(QJsonArray(), texts);
            } },
        { QStringLiteral("200 QR fields of 1,000 characters, each its own text"),
            [] { return page(QJsonArray(), QJsonArray(), qrFields(200, 1000, false)); } },
        { QStringLiteral("200 QR fields of 1,000 characters, one text"),
            [] { return page(QJsonArray(), QJsonArray(), qrFields(200, 1000, true)); } },
        { QStringLiteral("20,000 QR fields of 1,000 characters, each its own text"),
            [] { return page(QJsonArray(), QJsonArray(), qrFields(20000, 1000, false)); } },
        { QStringLiteral("100,000 short text fields"),
            [] { return page(QJsonArray(), shortTexts(100000)); } },
    };
    const QStringList only = app.arguments().mid(1);

    double floor = 0;
    for (const Case &c : cases) {
        // Names given on the command line pick cases by a part of their name.
        if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&c](const QString &part) {
                return c.name.contains(part);
            }))
            continue;
        const QString path = dir.filePath(QStringLiteral("hostile.lvrpt"));
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QJsonDocument(c.json()).toJson(QJsonDocument::Compact));
        }
        lvtest::resetPeakRss();
        ReportPage page;
        QElapsedTimer loading;
        loading.start();
        page.loadFromFile(path);
        const double loadMs = lvtest::ms(loading);
        const double scale = page.scaleFromMM();
        QImage image(page.printer()->width(), page.printer()->height(), QImage::Format_ARGB32);
        if (floor == 0) {
            floorMs(image, scale); // warms the font caches
            floor = floorMs(image, scale);
            line(QStringLiteral("floor (QPainter: the budget's cells and characters): %1 ms")
                     .arg(floor, 0, 'f', 1));
        }
        double paintMs[2] = {};
        for (double &ms : paintMs) { // the first paint lays the fields out
            QElapsedTimer t;
            t.start();
            image.fill(Qt::white);
            QPainter painter(&image);
            for (AbstractField *f : qAsConst(page.fields))
                f->paint(painter, scale, 0);
            painter.end();
            ms = lvtest::ms(t);
        }
        page.printer()->setOutputFormat(QPrinter::PdfFormat);
        page.printer()->setOutputFileName(dir.filePath(QStringLiteral("hostile.pdf")));
        QElapsedTimer t;
        t.start();
        page.print(page.printer());
        const double printMs = lvtest::ms(t);
        line(QStringLiteral(
            "%1: load %6 ms; canvas first paint %2 ms, again %3 ms (%4 x floor); PDF page %5 ms; "
            "target 1000 ms; peak memory %7 MiB")
                 .arg(c.name)
                 .arg(paintMs[0], 0, 'f', 0)
                 .arg(paintMs[1], 0, 'f', 0)
                 .arg(paintMs[1] / floor, 0, 'f', 2)
                 .arg(printMs, 0, 'f', 0)
                 .arg(loadMs, 0, 'f', 0)
                 .arg(lvtest::peakRssSinceResetMiB(), 0, 'f', 0));
    }
    lvtest::cleanupEnvironment();
    return 0;
}
