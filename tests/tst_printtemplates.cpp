/*
 * Checks the eight print templates against a real database: the template files are read for
 * structure, then filled from a sample record and printed to PDF, and finally installed into
 * temporary folders. The database rows and the list of report kinds are made once in initTestCase,
 * and the later tests only read them. The printing tests go one way: load the template into a
 * page, fill it from the record, print each page to its own file, then look for words in those
 * files. The structure test instead compares the names used in the fields with the record loader's
 * variables and the columns of the database views.
 */
#include "abstractfield.h"
#include "database.h"
#include "databasefixture.h"
#include "diskfile.h"
#include "factorytemplates.h"
#include "modalanswerer.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "qrfield.h"
#include "recordloader.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "samplerecords.h"
#include "tablefield.h"
#include "testenvironment.h"
#include "textfield.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Lists a view's columns without reading its data. A query that fails gives an empty list, so a
// table naming an unknown view fails the column check instead of passing unnoticed.
QStringList viewColumns(const QString &view)
{
    QSqlQuery q(QSqlDatabase::database());
    // LIMIT 0 returns no rows, but the result still describes its columns. The name is put into
    // the SQL text because a bound parameter cannot stand for a table or view.
    q.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

// Prints every page of a filled page into a PDF file of its own.
QStringList printPages(ReportPage &page, const QString &dir)
{
    // The list is in page order, so index 0 is the first page, which is how the callers match
    // words to pages.
    QStringList files;
    for (int p = 0; p < page.pagesCount(); ++p) {
        const QString file = QDir(dir).filePath(QStringLiteral("page%1.pdf").arg(p));
        page.printer()->setOutputFormat(QPrinter::PdfFormat);
        // All pages go through the same printer object, so the file name has to change before each
        // print; otherwise a page would replace the one before it.
        page.printer()->setOutputFileName(file);
        // One failed page drops the whole list. The callers compare the list's size with the page
        // count, so a partial print cannot pass as a short document.
        if (!page.previewReport(true, -1, false, p))
            return QStringList();
        files << file;
    }
    return files;
}

} // namespace

// Qt Test runs initTestCase first and skips the other tests if it fails, so these can rely on its
// rows being there. Each slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestPrintTemplates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void registryHoldsTheEightKinds();
    void unknownCodesGiveNull();

    void shippedTemplate_data();
    void shippedTemplate();
    void shippedTemplatePrintsTheRecordInItsBoxes_data();
    void shippedTemplatePrintsTheRecordInItsBoxes();
    void supplementTableContinuesOnTheInnerSide();

    void installFillsBothFolders();
    void installNeverOverwritesTheUsersTemplates();

private:
    // Ids of two rows with the same certificate data: the first has twelve subjects and twelve
    // courses, the second thirty subjects. Both stay 0 until initTestCase inserts them.
    int m_record = 0;
    int m_manySubjects = 0;
};

void TestPrintTemplates::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    lvtest::setSchoolVariables();
    Database::setVariable(QStringLiteral("OrgName_1"), QStringLiteral("МБОУ «Школа № 1»"));
    Database::setVariable(QStringLiteral("OrgName_2"), QStringLiteral("муниципальной школе № 1"));

    const QVariantMap record = lvtest::certificateRecord();
    // The record goes in before its details because each detail row carries the id returned here
    // in zelId.
    m_record = lvtest::insertRow(QStringLiteral("ZelDocuments"), record);
    QVERIFY(m_record > 0);
    for (int i = 1; i <= 12; ++i) {
        // The number is padded to two digits, so i = 1 ends in 01 and i = 12 in 12. These are the
        // exact words the printing tests look for as the first and last rows.
        QVERIFY(lvtest::insertRow(QStringLiteral("ZelDetails"),
                    { { "zelId", m_record },
                        { "name", QStringLiteral("Предмет%1").arg(i, 2, 10, QLatin1Char('0')) },
                        { "rate", "5" } })
            > 0);
        QVERIFY(lvtest::insertRow(QStringLiteral("ZelCertificates"),
                    { { "zelId", m_record },
                        { "name", QStringLiteral("Курс%1").arg(i, 2, 10, QLatin1Char('0')) },
                        { "yearRate", "4" }, { "finalRate", "4" }, { "gosRate", "3" } })
            > 0);
    }
    // A record of its own for the long table: the thirty subjects would otherwise be added to the
    // twelve of the first record, and the tests that expect those to fit would change.
    m_manySubjects = lvtest::insertRow(QStringLiteral("ZelDocuments"), record);
    for (int i = 1; i <= 30; ++i)
        lvtest::insertRow(QStringLiteral("ZelDetails"),
            { { "zelId", m_manySubjects },
                { "name", QStringLiteral("Предмет%1").arg(i, 2, 10, QLatin1Char('0')) },
                { "rate", "4" } });
}

void TestPrintTemplates::registryHoldsTheEightKinds()
{
    QList<int> codes;
    for (const ReportInfo *info : qAsConst(ReportList::reports))
        codes << int(info->type);
    // The order counts here as well as the content: 501 to 508 as listed, and the id list below is
    // compared in the same order, so the two together tie each code to its template.
    QCOMPARE(codes, QList<int>({501, 502, 503, 504, 505, 506, 507, 508}));
    QCOMPARE(ReportList::reportsByType.keys(), codes);
    // Compares pointers, not contents: the lookup by code has to lead to the very object in the
    // list, not to a copy of it.
    for (const ReportInfo *info : qAsConst(ReportList::reports))
        QCOMPARE(ReportList::reportsByType.value(int(info->type)), info);

    const ReportInfo *secondary = ReportList::reportInfo(504);
    QVERIFY(secondary);
    QCOMPARE(secondary->title, QStringLiteral("Бланк аттестата о среднем общем образовании"));
    QCOMPARE(secondary->templateName, QStringLiteral("id157"));
    QStringList ids;
    for (const ReportInfo *info : qAsConst(ReportList::reports))
        ids << info->templateName;
    QCOMPARE(ids, QStringList({"id152", "id154", "id156", "id157", "id159", "id161", "id162",
                               "id164"}));
    const ReportInfo *reference = ReportList::reportInfo(ReportList::StudyReference);
    QCOMPARE(reference->description, reference->title);

    ReportList::init(); // a second call changes nothing
    QCOMPARE(ReportList::reports.size(), 8);
}

void TestPrintTemplates::unknownCodesGiveNull()
{
    // 500 and 509 are the codes just outside the known range, 501 to 508.
    QVERIFY(!ReportList::reportInfo(500));
    QVERIFY(!ReportList::reportInfo(509));
    QVERIFY(!ReportList::reportInfo(0));
    // Looking up an unknown code must not add an empty entry for it, so the size is taken after
    // the three misses.
    QCOMPARE(ReportList::reportsByType.size(), 8);
}

void TestPrintTemplates::shippedTemplate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("orientation");
    // The models of the page's tables in field order; an empty list means the template has no
    // table at all.
    QTest::addColumn<QStringList>("models");

    const QStringList none;
    const QStringList details{"ViewZelDetails"};
    QTest::newRow("501") << 501 << 2 << int(QPrinter::Landscape) << none;
    QTest::newRow("502") << 502 << 2 << int(QPrinter::Landscape) << none;
    QTest::newRow("503") << 503 << 2 << int(QPrinter::Landscape) << details;
    QTest::newRow("504") << 504 << 2 << int(QPrinter::Landscape) << none;
    QTest::newRow("505") << 505 << 2 << int(QPrinter::Landscape) << none;
    QTest::newRow("506") << 506 << 2 << int(QPrinter::Landscape) << details;
    QTest::newRow("507") << 507 << 2 << int(QPrinter::Landscape) << details;
    QTest::newRow("508") << 508 << 1 << int(QPrinter::Portrait)
                         << QStringList{"ViewZelCertificates"};
}

void TestPrintTemplates::shippedTemplate()
{
    QFETCH(int, type);
    QFETCH(int, pages);
    QFETCH(int, orientation);
    QFETCH(QStringList, models);

    const ReportInfo *info = ReportList::reportInfo(type);
    const QString path = factoryTemplatePath(info->templateName);
    ReportPage page(nullptr);
    QVERIFY(page.loadFromFile(path));
    QCOMPARE(page.pagesCount(), pages);
    QCOMPARE(page.orientation(), orientation);
    QCOMPARE(page.pageSize(), int(QPagedPaintDevice::A4));
    // A background picture for each side the blank has (two at most).
    QVERIFY(!page.backgroundImage.isNull());
    // Works in both directions: a two-page template needs the second picture, and a one-page
    // template must not have one.
    QCOMPARE(page.backgroundImage2.isNull(), pages < 2);
    const bool landscape = orientation == int(QPrinter::Landscape);
    QCOMPARE(page.backgroundImage.width() > page.backgroundImage.height(), landscape);
    // 150 dpi grey-scale pictures stay small in the file.
    QVERIFY(lvtest::fileBytes(path).size() < 200 * 1024);

    // Names only what the record loader gives every page.
    QStringList known;
    // Both sides are put in lower case, so a template may spell a variable's case differently from
    // the loader.
    for (const QString &n : recordLoaderVariableNames())
        known << n.toLower();
    const QRegularExpression variable(QStringLiteral("\\$V\\{([^}]*)\\}"));
    // Splits a column reference at its dot: $D{ViewZelDetails.name} gives the model ViewZelDetails
    // and the column name.
    const QRegularExpression column(QStringLiteral("\\$D\\{([^.}]*)\\.([^}]*)\\}"));
    QStringList texts;
    QStringList tableModels;
    int tables = 0;
    for (AbstractField *field : qAsConst(page.fields)) {
        if (auto *t = qobject_cast<TextField *>(field))
            texts << t->id;
        else if (auto *q = qobject_cast<QrField *>(field))
            texts << q->id;
        else if (auto *table = qobject_cast<TableField *>(field)) {
            ++tables;
            tableModels << table->modelName();
            // The ids and the widths are separate lists matched by index, so both must be as long
            // as the column count.
            QCOMPARE(table->columnIds.size(), int(table->columnCount));
            QCOMPARE(table->columnsWidth.size(), int(table->columnCount));
            const QStringList columns = viewColumns(table->modelName());
            for (const QString &id : table->columnIds) {
                auto it = column.globalMatch(id);
                // A column id without any reference would skip the loop below and pass with
                // nothing checked, so at least one is required.
                QVERIFY2(it.hasNext(), qPrintable(id));
                while (it.hasNext()) {
                    const auto m = it.next();
                    QCOMPARE(m.captured(1), table->modelName());
                    // Unlike variable names, column names are compared with their case as written.
                    QVERIFY2(columns.contains(m.captured(2)), qPrintable(m.captured(2)));
                }
            }
        }
    }
    QCOMPARE(tableModels, models);
    QVERIFY(texts.size() >= 5);
    QSet<QString> used;
    for (const QString &text : texts) {
        auto it = variable.globalMatch(text);
        while (it.hasNext()) {
            // Spaces inside the braces are ignored, so $V{ Reg_Number } counts as reg_number.
            const QString name = it.next().captured(1).trimmed().toLower();
            QVERIFY2(known.contains(name), qPrintable(name));
            used.insert(name);
        }
    }
    // Every blank carries its number or the holder's name.
    QVERIFY(used.contains("zel_number") || used.contains("full_name2"));
    QVERIFY(used.contains("boss_short"));
    QVERIFY(used.contains("reg_number"));
}

void TestPrintTemplates::shippedTemplatePrintsTheRecordInItsBoxes_data()
{
    QTest::addColumn<int>("type");
    // The page number counts from 0, so in a two-page template 1 is the second page.
    QTest::addColumn<QStringList>("mustPrint"); // "page:word"
    const QStringList certificate{"0:09618000012345", "0:ДУБЛИКАТ", "1:Иванов", "1:Пётр",
                                  "1:2021",           "1:Петров",   "1:марта", "1:154"};
    QTest::newRow("501") << 501 << certificate;
    QTest::newRow("502") << 502 << certificate;
    QTest::newRow("503") << 503
                         << QStringList{"0:Иванов", "0:09618000012345", "0:Предмет01",
                                        "0:Предмет12", "1:Изучал", "1:углублённо", "1:Петров"};
    QTest::newRow("504") << 504 << certificate;
    QTest::newRow("505") << 505 << certificate;
    QTest::newRow("506") << 506
                         << QStringList{"0:Иванов", "0:Предмет12", "1:Изучал", "1:154"};
    QTest::newRow("507") << 507
                         << QStringList{"0:09618000012345", "1:Иванов", "1:Предмет12",
                                        "1:2020/21", "1:17-у"};
    QTest::newRow("508") << 508 << QStringList{"0:Иванову", "0:Курс01", "0:Курс12", "0:154",
                                               "0:23.11.2004", "0:муниципальной"};
}

void TestPrintTemplates::shippedTemplatePrintsTheRecordInItsBoxes()
{
    QFETCH(int, type);
    QFETCH(QStringList, mustPrint);

    ReportPage page(nullptr);
    QVERIFY(page.loadFromFile(factoryTemplatePath(ReportList::reportInfo(type)->templateName)));
    ReportList::reportInfo(type)->loadData(&page, m_record, true);

    QTemporaryDir dir;
    ModalAnswerer answerer; // the record fits: no question may come up
    const QStringList files = printPages(page, dir.path());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // printPages gives an empty list on failure, so this also catches a page that did not print.
    QCOMPARE(files.size(), page.pagesCount());

    QList<QList<PdfWord>> words;
    for (const QString &file : files) {
        QCOMPARE(PdfTools::pageCount(file), 1);
        words << PdfTools::words(file);
    }
    for (const QString &entry : mustPrint) {
        const int p = entry.section(QLatin1Char(':'), 0, 0).toInt();
        // Takes everything after the first colon, so a word could itself hold one. For 1:2020/21
        // the page is 1 and the word 2020/21.
        const QString word = entry.section(QLatin1Char(':'), 1);
        // value() gives an empty list for a page that does not exist, so a wrong page number fails
        // with the entry as its message instead of stopping the program.
        QVERIFY2(PdfTools::find(words.value(p), word), qPrintable(entry));
    }
    // No placeholder survives, and no "&nbsp;" shows as text.
    for (const QList<PdfWord> &page : words)
        for (const PdfWord &w : page) {
            QVERIFY2(!w.text.contains(QLatin1String("$V{")), qPrintable(w.text));
            QVERIFY2(!w.text.contains(QLatin1String("$D{")), qPrintable(w.text));
            QVERIFY2(!w.text.contains(QLatin1String("nbsp")), qPrintable(w.text));
        }

    // Each single-value text field's first word lands inside its box.
    const double pageHeightMm = page.printer()->pageRect(QPrinter::DevicePixel).height()
                                / page.scaleFromMM();
    int checked = 0;
    for (AbstractField *field : qAsConst(page.fields)) {
        auto *text = qobject_cast<TextField *>(field);
        if (!text)
            continue;
        // The same replacement is applied to the field's text to learn what it should have
        // printed. Runs of white space become single spaces, so the first section is the first
        // word.
        const QString value = page.replaceFromVariables(text->id).simplified();
        const QString first = value.section(QLatin1Char(' '), 0, 0);
        // An empty value prints no word to look for, and text with an ampersand may hold an entity
        // whose printed form differs from its source.
        if (first.isEmpty() || first.contains(QLatin1Char('&')))
            continue;
        // A field's y runs on from page to page. With pages 210 mm high, y = 250 gives page 1 and
        // a top of 40 mm. The added 0.01 keeps a field that starts on a page edge from falling to
        // the page before through rounding, as 209.995 would.
        const int p = int(std::floor((text->y + 0.01) / pageHeightMm));
        int same = 0;
        for (const PdfWord &w : words.value(p))
            same += w.text == first;
        if (same != 1)
            continue; // not unique on its page: nothing to pin it to
        const PdfWord *w = PdfTools::find(words.value(p), first);
        const double top = text->y - p * pageHeightMm;
        const QString where = QStringLiteral("%1 at %2,%3 mm, box %4,%5 %6x%7")
                                  .arg(first)
                                  .arg(w->xMinMm())
                                  .arg(w->yMinMm())
                                  .arg(text->x)
                                  .arg(top)
                                  .arg(text->width)
                                  .arg(text->height);
        QVERIFY2(w->xMinMm() >= text->x - 1.0, qPrintable(where));
        // PDF coordinates are in points, 72 to the inch, and an inch is 25.4 mm. The margins of 1
        // mm across and 1.5 mm down allow for small differences between the box and the glyphs.
        QVERIFY2(w->xMax / 72.0 * 25.4 <= text->x + text->width + 1.0, qPrintable(where));
        QVERIFY2(w->yMinMm() >= top - 1.5, qPrintable(where));
        QVERIFY2(w->yMax / 72.0 * 25.4 <= top + text->height + 1.5, qPrintable(where));
        ++checked;
    }
    // The loop passes over many kinds of fields, so without a minimum the test could succeed
    // having compared nothing.
    QVERIFY2(checked >= 5, qPrintable(QString::number(checked)));
}

void TestPrintTemplates::supplementTableContinuesOnTheInnerSide()
{
    ReportPage page(nullptr);
    QVERIFY(page.loadFromFile(factoryTemplatePath(QStringLiteral("id156"))));
    ReportList::reportInfo(ReportList::BasicSupplement)->loadData(&page, m_manySubjects, true);
    QTemporaryDir dir;
    ModalAnswerer answerer;
    const QStringList files = printPages(page, dir.path());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(files.size(), 2);
    const QList<PdfWord> front = PdfTools::words(files.at(0));
    const QList<PdfWord> inner = PdfTools::words(files.at(1));
    QVERIFY(PdfTools::find(front, QStringLiteral("Предмет01")));
    // Shows that the thirty rows do not all fit on the front. Without this, the table would not
    // need to continue and the checks on the inner side would prove little.
    QVERIFY(!PdfTools::find(front, QStringLiteral("Предмет30")));
    const PdfWord *last = PdfTools::find(inner, QStringLiteral("Предмет30"));
    QVERIFY(last);
    // A4 on its side is 297 mm wide, so 148.5 is the middle.
    QVERIFY(last->xMinMm() < 148.5); // the left half of the inner side
}

void TestPrintTemplates::installFillsBothFolders()
{
    QTemporaryDir dir;
    QVERIFY(installFactoryTemplates(dir.path()));
    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QString name = info->templateName + QStringLiteral(".lvrpt");
        const QByteArray shipped = lvtest::fileBytes(factoryTemplatePath(info->templateName));
        // Checked before the comparisons, since two empty results would be equal and hide a
        // template that could not be read.
        QVERIFY(!shipped.isEmpty());
        QCOMPARE(lvtest::fileBytes(dir.filePath("default_reports/" + name)), shipped);
        QCOMPARE(lvtest::fileBytes(dir.filePath("reports/" + name)), shipped);
    }
    // The loop finds each expected file; the count adds that nothing else was put in the folder.
    QCOMPARE(QDir(dir.filePath("reports")).entryList(QDir::Files).size(), 8);
}

void TestPrintTemplates::installNeverOverwritesTheUsersTemplates()
{
    QTemporaryDir dir;
    QVERIFY(installFactoryTemplates(dir.path()));
    // Three files are put into different states before the second install: a user's template
    // edited, another deleted, and a factory copy out of date. Each has its own expected outcome
    // below.
    const QString edited = dir.filePath("reports/id157.lvrpt");
    const QString removed = dir.filePath("reports/id164.lvrpt");
    const QString staleFactory = dir.filePath("default_reports/id152.lvrpt");
    {
        // The braces end the file's life before the second install, which closes it and writes out
        // its buffer; an open file might still look empty to the installer.
        QFile f(edited);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"pagesCount\": 2}");
    }
    QVERIFY(QFile::remove(removed));
    {
        QFile f(staleFactory);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }

    QVERIFY(installFactoryTemplates(dir.path()));
    QCOMPARE(lvtest::fileBytes(edited), QByteArray("{\"pagesCount\": 2}"));
    // Only existing user files are kept: a deleted one comes back as shipped.
    QCOMPARE(lvtest::fileBytes(removed), lvtest::fileBytes(factoryTemplatePath("id164")));
    // The factory copies follow what the program ships.
    QCOMPARE(lvtest::fileBytes(staleFactory), lvtest::fileBytes(factoryTemplatePath("id152")));

    // A data directory that cannot be written is reported, not hidden.
    QFile blocker(dir.filePath("blocked"));
    // Opening for writing creates an empty plain file where the install needs a directory. No
    // folder can be made beneath it, whatever rights the test runs with.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!installFactoryTemplates(dir.filePath("blocked")));
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below. Qt Test finds the slots through it.
LV_TEST_MAIN(TestPrintTemplates)
#include "tst_printtemplates.moc"
