// The factory templates print their values on the blank's ruled lines: no
// printed word is struck through by a rule of the kind's own background
// picture, and every value stays inside its field, with short values as with
// long ones that fill two lines.

#include "abstractfield.h"
#include "database.h"
#include "databasefixture.h"
#include "engine.h"
#include "factorytemplates.h"
#include "modalanswerer.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "samplerecords.h"
#include "tablefield.h"
#include "templatefile.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QDir>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A PDF point is 1/72 inch, while rules and fields are measured in mm: 72 points make 25.4 mm.
const double kMmPerPt = 25.4 / 72.0;

// One horizontal run of dark pixels of a background picture, in mm.
struct RuleRow
{
    // y is the middle of a pixel row and x2 the edge just after the last dark pixel. A rule
    // several pixels thick gives one entry for each pixel row.
    double y, x1, x2;
};

// The blank's rules: rows of at least minLengthMm of dark pixels. Captions
// are never that long without a gap, so only lines and frames are found.
QList<RuleRow> ruleRows(
    const QImage &picture, double pageWidthMm, double pageHeightMm, double minLengthMm = 8.0)
{
    // One byte per pixel from here on, from 0 for black to 255 for white. The picture must not be
    // null, which the caller checks first.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const double mmPerPxX = pageWidthMm / grey.width();
    const double mmPerPxY = pageHeightMm / grey.height();
    // Rounded up to whole pixels. A picture 2480 pixels wide on a 210 mm page has about 0.085 mm
    // per pixel, so 8 mm need 95 pixels. Upright lines are just a few pixels wide in each row and
    // are not found.
    const int minRun = int(std::ceil(minLengthMm / mmPerPxX));
    QList<RuleRow> rows;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        int x = 0;
        while (x < grey.width()) {
            // 160 and above counts as light, below it as dark. Grey pixels darker than that
            // therefore belong to a run instead of breaking it.
            if (line[x] >= 160) {
                ++x;
                continue;
            }
            const int start = x;
            // The bound is tested before the pixel is read, since a run may reach the right edge.
            // x ends one past the run, so x - start is its length.
            while (x < grey.width() && line[x] < 160)
                ++x;
            if (x - start >= minRun)
                rows.append({ (y + 0.5) * mmPerPxY, start * mmPerPxX, x * mmPerPxX });
        }
    }
    return rows;
}

struct Box
{
    double x1, y1, x2, y2;
    // The whole word has to fit, with slack in mm allowed on each of the four sides. The word
    // comes in points, the box in mm.
    bool contains(const PdfWord &w, double slack) const
    {
        return w.xMin * kMmPerPt >= x1 - slack && w.xMax * kMmPerPt <= x2 + slack
            && w.yMin * kMmPerPt >= y1 - slack && w.yMax * kMmPerPt <= y2 + slack;
    }
};

QString describe(const PdfWord &w)
{
    return QStringLiteral("\"%1\" %2..%3 x %4..%5 mm")
        .arg(w.text)
        .arg(w.xMin * kMmPerPt, 0, 'f', 2)
        .arg(w.xMax * kMmPerPt, 0, 'f', 2)
        .arg(w.yMin * kMmPerPt, 0, 'f', 2)
        .arg(w.yMax * kMmPerPt, 0, 'f', 2);
}

// A value may be wrapped over two lines and reach the PDF as separate words, so both sides are
// compared without blanks: "МБОУ «Школа № 1»" becomes "МБОУ«Школа№1»".
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

class TestTemplateLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void valuesSitOnTheirLines_data();
    void valuesSitOnTheirLines();

private:
    // Ids of the two records, filled in by initTestCase() and picked by the longValues column.
    int m_short = 0;
    int m_long = 0;
    bool m_queue = false;
    QString m_noQueue;
};

void TestTemplateLines::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    // Must run before the data function, which walks through ReportList::reports; QtTest calls
    // initTestCase() ahead of it.
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    lvtest::setSchoolVariables();

    const QVariantMap plain = lvtest::certificateRecord();
    // A copy, so everything not replaced below is the same in both records.
    QVariantMap longer = plain;
    longer["fio1"] = "Верхнеднепровский-Константинопольский";
    longer["fio2"] = "Александр";
    longer["fio3"] = "Владимирович";
    longer["fio1_"] = "Верхнеднепровскому-Константинопольскому";
    longer["fio2_"] = "Александру";
    longer["fio3_"] = "Владимировичу";
    longer["addInfo"] = "Изучал углублённо математику, физику и информатику; участвовал в "
                        "областной олимпиаде по астрономии и занял на ней второе место; "
                        "окончил курсы программирования при университете";
    m_short = lvtest::insertRow(QStringLiteral("ZelDocuments"), plain);
    m_long = lvtest::insertRow(QStringLiteral("ZelDocuments"), longer);
    QVERIFY(m_short > 0 && m_long > 0);
    // Both records get six rows in each table, so short and long values are tried with equally
    // full tables.
    for (int record : { m_short, m_long })
        for (int i = 1; i <= 6; ++i) {
            QVERIFY(lvtest::insertRow(QStringLiteral("ZelDetails"),
                        { { "zelId", record }, { "name", QStringLiteral("Предмет%1").arg(i) },
                            { "rate", "5" } })
                > 0);
            QVERIFY(lvtest::insertRow(QStringLiteral("ZelCertificates"),
                        { { "zelId", record }, { "name", QStringLiteral("Курс%1").arg(i) },
                            { "yearRate", "4" }, { "finalRate", "4" }, { "gosRate", "3" } })
                > 0);
        }
    // Asked once; the reason is kept for the skip message of each data row.
    m_queue = PrintQueue::available(&m_noQueue);
}

// Runs before each data row. The folder is removed first, so the templates installed are the
// factory ones and not leftovers.
void TestTemplateLines::init()
{
    QDir(Database::dataPath() + QStringLiteral("/reports")).removeRecursively();
    QVERIFY(installFactoryTemplates(Database::dataPath()));
}

void TestTemplateLines::valuesSitOnTheirLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("longValues");

    // Two rows per report, named by its type number, such as "3 short" and "3 long". qAsConst
    // keeps the loop from detaching the shared list.
    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QByteArray code = QByteArray::number(int(info->type));
        QTest::newRow((code + " short").constData()) << int(info->type) << false;
        QTest::newRow((code + " long").constData()) << int(info->type) << true;
    }
}

// Compares two views of the same record. ReportPage supplies the values and places of the fields
// and the background picture; Engine prints the record, and the words are read back from the PDF
// jobs.
void TestTemplateLines::valuesSitOnTheirLines()
{
    QFETCH(int, type);
    QFETCH(bool, longValues);
    if (!m_queue)
        QSKIP(qPrintable(m_noQueue));

    // A one-line organisation name, or one that takes two lines in every
    // field that prints it.
    Database::setVariable(QStringLiteral("OrgName_1"),
        longValues ? QStringLiteral("Муниципальное бюджетное общеобразовательное учреждение "
                                    "«Средняя общеобразовательная школа № 118»")
                   : QStringLiteral("МБОУ «Школа № 1»"));
    Database::setVariable(QStringLiteral("OrgName_2"),
        longValues ? QStringLiteral("муниципальном бюджетном общеобразовательном учреждении "
                                    "«Средняя общеобразовательная школа № 118 с углублённым "
                                    "изучением отдельных предметов имени А. С. Пушкина»")
                   : QStringLiteral("муниципальной школе № 1"));
    // Both names are set again in each row, because those of the row before are still stored. This
    // has to happen before the page is loaded and printed.
    const int record = longValues ? m_long : m_short;
    const auto kind = ReportList::ReportType(type);

    // The page as printed, for the fields' values and places.
    ReportPage page(nullptr);
    QVERIFY(page.loadFromFile(templateFilePath(kind)));
    ReportList::reportInfo(type)->loadData(&page, record, true);
    const int pages = page.pagesCount();
    const bool landscape = page.orientation() == int(QPrinter::Landscape);
    // A4 in mm, turned round for landscape; the pictures are scaled to this size.
    const double pageWidth = landscape ? 297.0 : 210.0;
    const double pageHeight = landscape ? 210.0 : 297.0;

    Engine engine;
    QSignalSpy errors(&engine, &Engine::error);
    ModalAnswerer answerer;
    // One prompt between two sheets: two pages bring one box, a single page none.
    for (int p = 1; p < pages; ++p)
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Переверните страницу!"));
    const int lastJob = PrintQueue::lastJobId();
    engine.onDocumentPrint(kind, record, false, false);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(errors.count(), 0);
    // Each page is a job of its own, so jobs.at(p) is page p, counted from 0.
    const QList<int> jobs = PrintQueue::waitForJobs(lastJob, pages);
    QCOMPARE(jobs.size(), pages);

    for (int p = 0; p < pages; ++p) {
        const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(jobs.at(p)));
        QVERIFY(!words.isEmpty());
        const QImage background = (p == 0 ? page.backgroundImage : page.backgroundImage2).toImage();
        QVERIFY(!background.isNull());
        const QList<RuleRow> rules = ruleRows(background, pageWidth, pageHeight);
        // With no rules the loop below would pass without having checked anything.
        QVERIFY(!rules.isEmpty());

        // No rule runs through a printed word.
        for (const PdfWord &w : words) {
            const double x1 = w.xMin * kMmPerPt, x2 = w.xMax * kMmPerPt;
            const double y1 = w.yMin * kMmPerPt, y2 = w.yMax * kMmPerPt;
            for (const RuleRow &r : rules) {
                // Strict comparisons, so touching is allowed: a word from 45.2 to 50.0 mm may
                // stand on a rule at 50.0, while one reaching 50.3 is crossed. The second half
                // demands that they also overlap sideways.
                const bool crosses = r.y > y1 && r.y < y2 && r.x1 < x2 && r.x2 > x1;
                QVERIFY2(!crosses,
                    qPrintable(QStringLiteral("page %1: rule at %2 mm through %3")
                                   .arg(p)
                                   .arg(r.y, 0, 'f', 2)
                                   .arg(describe(w))));
            }
        }

        // Every value inside its own field, and every word inside a field.
        QList<Box> boxes;
        // Field positions run on from page to page. In portrait the second page starts at 297 mm,
        // so a field at 320 lies 23 mm down that page.
        const double top = p * pageHeight;
        for (AbstractField *field : qAsConst(page.fields)) {
            if (auto *table = qobject_cast<TableField *>(field)) {
                // A table may be split into parts: part 0 stands at the table's own position, part
                // k at entry k - 1 of the split lists. A count of 0 still means one part. A
                // missing height falls back to the table's.
                for (int k = 0; k < std::max(1, table->splitsCount); ++k) {
                    const double x = k == 0 ? table->x : table->splitX.value(k - 1);
                    const double y = k == 0 ? table->y : table->splitY.value(k - 1);
                    const double h = table->maxSplitHeight.value(k, table->height);
                    // Parts of another page are added too, but they end up above or below this
                    // sheet.
                    boxes.append({ x, y - top, x + table->width, y - top + h });
                }
                continue;
            }
            auto *text = qobject_cast<TextField *>(field);
            if (!text || text->y + text->height <= top || text->y >= top + pageHeight)
                continue;
            const Box box { text->x, text->y - top, text->x + text->width,
                text->y - top + text->height };
            // Added before the value is looked at: an empty field still counts as a place for
            // words in the last check.
            boxes.append(box);
            // The additional information comes with its blanks as "&nbsp;".
            const QString value = squeezed(page.replaceFromVariables(text->id).replace(
                QLatin1String("&nbsp;"), QLatin1String(" ")));
            if (value.isEmpty())
                continue;
            QString inside;
            for (const PdfWord &w : words)
                if (box.contains(w, 1.0))
                    inside += w.text;
            // contains() and not equality, because the 1 mm slack may let in a word from a
            // neighbouring field.
            QVERIFY2(inside.contains(value),
                qPrintable(QStringLiteral("page %1: %2 holds \"%3\", not \"%4\"")
                               .arg(p)
                               .arg(text->id, inside, value)));
        }
        // The other direction: finds text printed where no field is, which the check by field
        // cannot notice. Table words are checked here alone, by place and not by value.
        for (const PdfWord &w : words) {
            const bool placed = std::any_of(
                boxes.cbegin(), boxes.cend(), [&](const Box &b) { return b.contains(w, 1.0); });
            QVERIFY2(placed,
                qPrintable(
                    QStringLiteral("page %1: %2 outside every field").arg(p).arg(describe(w))));
        }
    }
}

LV_TEST_MAIN(TestTemplateLines)
#include "tst_templatelines.moc"
