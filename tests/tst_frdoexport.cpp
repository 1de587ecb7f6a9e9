/*
 * Checks the FRDO spreadsheet export end to end: records and their FRDO data go into a fresh
 * database, the export writes an .xlsx file into a temporary folder, and the file is read back as
 * JSON and compared cell by cell. Most tests call FrdoExport::writeFile directly; the last three
 * tests also go through SpreadsheetRuns, where the dialogs get prepared answers and the opened
 * URLs are recorded. Expected answers have to be queued before the run that shows the dialogs.
 * Each test builds its own records, so expected row numbers depend only on the order of insertion
 * within that test.
 */
#include "frdoexport.h"

#include "databasefixture.h"
#include "frdofixture.h"
#include "modalanswerer.h"
#include "spreadsheetruns.h"
#include "testenvironment.h"
#include "urlcatcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

using namespace frdotest;

// Turns a 1-based column number into spreadsheet letters. The digits run from 1 to 26 with no
// zero, hence the minus one before both the remainder and the division. For 33, 32 % 26 = 6 gives
// G and 32 / 26 = 1 gives A, so the result is AG. Zero or less gives an empty text.
QString columnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar('A' + (column - 1) % 26));
    return name;
}

// The texts of one sheet row, columns 1..33.
QStringList rowTexts(const QJsonObject &sheet, int row)
{
    QStringList texts;
    // The list has one entry per column, blank cells included, so an index is the column number
    // minus one: at(14) is column O, the surname.
    for (int c = 1; c <= FrdoExport::ColumnCount; ++c)
        texts << cell(sheet, columnName(c) + QString::number(row));
    return texts;
}

// The common FRDO data of a record.
QVariantMap frdoData(const QVariantMap &extra = {})
{
    QVariantMap v{{"sexIsMale", 1},
                  {"citizenship", "643"},
                  {"snils", "123-456-789 01"},
                  {"yearElistment", "2010"},
                  {"studyPeriod", "11"},
                  {"docSerial", "05"},
                  {"docNumber", "1234567"},
                  {"docName", "Аттестат о среднем общем образовании"},
                  {"docType", "Аттестат"},
                  {"educationLevel", "Среднее общее образование"},
                  {"studyForm", "Очная"},
                  {"studyForm2", "Очная форма"},
                  {"paySource", "Бюджет"}};
    // Inserting an existing key replaces its value, so extra wins over the defaults above. A null
    // QVariant in extra also replaces the default rather than keeping it.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function, and around every data row of
// filters(), so no row sees the records or files of another.
class TestFrdoExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void header();
    void duplicateAndFirstIssue();
    void nullRules();
    void orderIsByRecordKey();
    void filters_data();
    void filters();
    void exportOpensWrittenFile();
    void noticeAndCancel();
    void saveFailureIsReported();

private:
    // Only builds a path in the current test's folder; nothing is created there. Needs init() to
    // have set m_dir.
    QString outPath(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFrdoExport::init()
{
    // Replacing the pointer deletes the previous QTemporaryDir, which removes its folder with the
    // files of the previous test.
    m_dir.reset(new QTemporaryDir);
    // A failed check in init() makes Qt Test skip the test function, so no test runs without its
    // database.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

void TestFrdoExport::cleanup()
{
    lvtest::DatabaseFixture::reset();
}

void TestFrdoExport::header()
{
    const QString path = outPath(QStringLiteral("header.xlsx"));
    // Starts at -1, so that the 0 expected below can only come from writeFile storing the count.
    // An empty register still gives a file with a header row.
    int written = -1;
    QVERIFY(FrdoExport::writeFile(path, {}, nullptr, &written));
    QCOMPARE(written, 0);

    const QJsonArray sheets = readBack(path);
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    QCOMPARE(sheet.value("maxRow").toInt(), 1);
    // The expected texts come from the exporter itself, so comparing the sheet with them cannot
    // reveal a wrong list. The count and the three literal texts below pin the list independently.
    const QStringList expected = FrdoExport::headerTexts();
    QCOMPARE(expected.size(), 33);
    QCOMPARE(expected.first(), QStringLiteral("Наименование документа"));
    QCOMPARE(expected.at(20), QStringLiteral("Форма получения образования на момент прекращения "
                                             "образовательных отношений"));
    QCOMPARE(expected.last(), QStringLiteral("Номер документа для изменения"));
    QCOMPARE(rowTexts(sheet, 1), expected);

    // Thin border, wrapped, centred both ways, default font.
    for (const QString ref : {"A1", "U1", "AG1"}) {
        const QJsonObject c = sheet.value("cells").toObject().value(ref).toObject();
        QCOMPARE(c.value("wrap").toBool(), true);
        QCOMPARE(c.value("h").toString(), QStringLiteral("center"));
        QCOMPARE(c.value("va").toString(), QStringLiteral("center"));
        QCOMPARE(c.value("border").toArray(),
                 QJsonArray({"thin", "thin", "thin", "thin"}));
        QCOMPARE(c.value("size").toDouble(), 11.0);
        QCOMPARE(c.value("bold").toBool(), false);
    }
    QVERIFY(sheet.value("heights").toObject().isEmpty());

    // Widths of columns 1..30 (stored with the library's padding); 31..33
    // keep the default width.
    QMap<int, double> widths;
    for (const QJsonValue &w : sheet.value("widths").toArray()) {
        // Widths are stored as runs of first column, last column and width. Equal neighbours may
        // share one run, so each run is spread over its columns before comparing.
        const QJsonArray run = w.toArray();
        for (int c = run.at(0).toInt(); c <= run.at(1).toInt(); ++c)
            widths.insert(c, run.at(2).toDouble());
    }
    const QList<double> expectedWidths{13, 50, 10, 7, 7, 7, 30, 8, 8, 10, 9, 9, 9, 9, 12,
                                       12, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    // Exactly 30 entries, together with the contains() check for 1..30, proves that columns 31..33
    // have no width of their own.
    QCOMPARE(widths.size(), 30);
    for (int c = 1; c <= 30; ++c) {
        QVERIFY2(widths.contains(c), qPrintable(QString::number(c)));
        // The file's width includes padding, so it only has to be within 1.0 of the nominal one;
        // columnWidth() must match exactly.
        QVERIFY2(qAbs(widths.value(c) - expectedWidths.at(c - 1)) < 1.0,
                 qPrintable(QStringLiteral("column %1: %2").arg(c).arg(widths.value(c))));
        QCOMPARE(FrdoExport::columnWidth(c), expectedWidths.at(c - 1));
    }
}

// A duplicate with only the second confirmation and a first issue that has
// confirmations and data of a replaced document stored all the same.
void TestFrdoExport::duplicateAndFirstIssue()
{
    // Both records get this same data, so the blank cells in the first issue's row can only result
    // from its status, not from missing values.
    const QVariantMap original{{"docNameOrig", "Аттестат (старый)"},
                               {"issueDateOrig", "2019-06-20"},
                               {"docSerialOrig", "04"},
                               {"docNumberOrig", "7654321"},
                               {"regNumberOrig", "42"},
                               {"fio1orig", "Старова"},
                               {"fio2orig", "Анна"},
                               {"fio3orig", "Петровна"},
                               {"changingNumber", "999"},
                               {"confirmation1", 1},
                               {"confirmation2", 1},
                               {"confirmation3", 1}};
    const int first = insertRecord({{"fio1", "Первова"}, {"fio2", "Анна"}, {"fio3", "Петровна"}});
    QVariantMap firstFrdo = frdoData(original);
    firstFrdo.insert("StateDuplicate", 0);
    insertFrdo(first, firstFrdo);

    const int dup = insertRecord({{"fio1", "Дублев"}, {"fio2", "Борис"}, {"fio3", "Ильич"},
                                  {"issueDate", "2022-01-15"}, {"regNumber", "55"}});
    QVariantMap dupFrdo = frdoData(original);
    dupFrdo.insert("StateDuplicate", 1);
    dupFrdo.insert("confirmation1", 0);
    // The three confirmations are now 0, 1 and null, which must read "Нет", "Да", "Нет" in columns
    // 4..6.
    dupFrdo.insert("confirmation3", QVariant());
    insertFrdo(dup, dupFrdo);

    const QString path = outPath(QStringLiteral("dup.xlsx"));
    QVERIFY(FrdoExport::writeFile(path, {}));
    const QJsonObject sheet = readBack(path).at(0).toObject();
    QCOMPARE(sheet.value("maxRow").toInt(), 3);

    // Values not set in this test, such as the number 17 and the date 25.06.2021, rest on what
    // insertRecord fills in by itself. Although all confirmations are 1, a first issue shows "Нет"
    // three times and leaves columns 25..33 blank. studyForm2 lands in column 21 and studyForm in
    // column 24.
    const QStringList firstRow{
        "Аттестат о среднем общем образовании", "Аттестат", "Оригинал", "Нет", "Нет", "Нет",
        "Среднее общее образование", "05", "1234567", "25.06.2021", "17", "2010", "2021", "11",
        "Первова", "Анна", "Петровна", "05.04.2003", "123-456-789 01", "643", "Очная форма", "Муж",
        "Бюджет", "Очная", "", "", "", "", "", "", "", "", ""};
    // The duplicate fills columns 25..33 from the replaced document, with 2019-06-20 turned into
    // 20.06.2019. Its issue date is in 2022 while column 13 stays 2021, so that year does not
    // follow the issue date.
    const QStringList dupRow{
        "Аттестат о среднем общем образовании", "Аттестат", "Дубликат", "Нет", "Да", "Нет",
        "Среднее общее образование", "05", "1234567", "15.01.2022", "55", "2010", "2021", "11",
        "Дублев", "Борис", "Ильич", "05.04.2003", "123-456-789 01", "643", "Очная форма", "Муж",
        "Бюджет", "Очная", "Аттестат (старый)", "04", "7654321", "42", "20.06.2019", "Старова",
        "Анна", "Петровна", "999"};
    QCOMPARE(rowTexts(sheet, 2), firstRow);
    QCOMPARE(rowTexts(sheet, 3), dupRow);

    // Every value is text; data cells carry a thin border and nothing else.
    const QJsonObject c = sheet.value("cells").toObject().value("I3").toObject();
    QCOMPARE(c.value("t").toString(), QStringLiteral("s"));
    QCOMPARE(c.value("border").toArray(), QJsonArray({"thin", "thin", "thin", "thin"}));
    QCOMPARE(c.value("wrap").toBool(), false);
    // isNull() is false for a missing key, so the read-back has to carry an explicit null for an
    // unset alignment.
    QVERIFY(c.value("h").isNull());

    // The header keeps the default height, every data row is 20 points.
    const QJsonObject heights = sheet.value("heights").toObject();
    QVERIFY(!heights.contains("1"));
    QCOMPARE(heights.value("2").toDouble(), 20.0);
    QCOMPARE(heights.value("3").toDouble(), 20.0);
}

// NULLs: no status is a first issue, no sex is "Жен", no confirmation is
// "Нет"; a date that is no date gives an empty text. Records without FRDO
// data and templates are left out.
void TestFrdoExport::nullRules()
{
    const int id = insertRecord({{"fio1", "Нулев"}, {"fio2", "Ноль"}, {"birthDate", "не дата"}});
    insertFrdo(id, {{"StateDuplicate", QVariant()}, {"sexIsMale", QVariant()}});
    const int dup = insertRecord({{"fio1", "Пустов"}, {"fio2", "Пётр"}});
    // Status 2 counts as a duplicate too, so column 29 is open to a value. It stays empty because
    // 20.06.2019 is not in the year-first form the other stored dates use.
    insertFrdo(dup, {{"StateDuplicate", 2}, {"sexIsMale", 0}, {"issueDateOrig", "20.06.2019"}});
    insertRecord({{"fio1", "Безфрдов"}});
    // The template has complete FRDO data, so only its isTemplate flag can keep it out of the
    // count of 2.
    const int tpl = insertRecord({{"fio1", "Шаблонов"}, {"isTemplate", 1}});
    insertFrdo(tpl, frdoData());

    const QString path = outPath(QStringLiteral("null.xlsx"));
    int written = 0;
    QVERIFY(FrdoExport::writeFile(path, {}, nullptr, &written));
    QCOMPARE(written, 2);
    const QJsonObject sheet = readBack(path).at(0).toObject();
    QCOMPARE(sheet.value("maxRow").toInt(), 3);

    const QStringList nulls = rowTexts(sheet, 2);
    QCOMPARE(nulls.at(14), QStringLiteral("Нулев"));
    // Indexes 2..5 hold the status and the three confirmations.
    QCOMPARE(nulls.mid(2, 4), QStringList({"Оригинал", "Нет", "Нет", "Нет"}));
    QCOMPARE(nulls.at(17), QString());
    QCOMPARE(nulls.at(21), QStringLiteral("Жен"));
    QCOMPARE(nulls.at(0), QString());

    const QStringList dupRow = rowTexts(sheet, 3);
    QCOMPARE(dupRow.at(14), QStringLiteral("Пустов"));
    QCOMPARE(dupRow.mid(2, 4), QStringList({"Дубликат", "Нет", "Нет", "Нет"}));
    QCOMPARE(dupRow.at(21), QStringLiteral("Жен"));
    QCOMPARE(dupRow.at(28), QString());
}

// Records come in the order of their keys, whatever their names, so two
// exports of one register are the same file content.
void TestFrdoExport::orderIsByRecordKey()
{
    // Deliberately not in alphabetical order: sorting by name would put Андреев first and fail the
    // comparison.
    const QStringList surnames{"Яковлев", "Борисов", "Миронов", "Андреев"};
    for (const QString &s : surnames)
        insertFrdo(insertRecord({{"fio1", s}}), frdoData());

    const QString path = outPath(QStringLiteral("order.xlsx"));
    QVERIFY(FrdoExport::writeFile(path, {}));
    const QJsonObject sheet = readBack(path).at(0).toObject();
    QStringList written;
    for (int r = 2; r <= 5; ++r)
        written << cell(sheet, QStringLiteral("O%1").arg(r));
    QCOMPARE(written, surnames);

    const QString again = outPath(QStringLiteral("order2.xlsx"));
    QVERIFY(FrdoExport::writeFile(again, {}));
    // Compares the cells as read back, both texts and formats, not the bytes of the two files.
    QCOMPARE(readBack(again).at(0).toObject().value("cells"), sheet.value("cells"));
}

// The rows rely on the four records that filters() inserts. Иванов and Петров keep the default
// issue date, 25 June 2021; Сидорова has the day after and Козлов has none. Expected surnames
// stand in insertion order.
void TestFrdoExport::filters_data()
{
    QTest::addColumn<FilterListType>("filters");
    QTest::addColumn<QStringList>("surnames");

    const QDate day(2021, 6, 25);
    QTest::newRow("none") << FilterListType()
                          << QStringList{"Иванов", "Петров", "Сидорова", "Козлов"};
    // Иванова would match this fragment as well, but has no FRDO data and must stay out.
    QTest::newRow("name in other case")
        << FilterListType{{"fio", "иВАН"}} << QStringList{"Иванов"};
    QTest::newRow("honours only")
        << FilterListType{{"isExcellent", 1}} << QStringList{"Петров", "Козлов"};
    QTest::newRow("no honours")
        << FilterListType{{"isExcellent", 0}} << QStringList{"Иванов", "Сидорова"};
    QTest::newRow("one day drops records without a date")
        << FilterListType{{"dateFrom", day}, {"dateTo", day}} << QStringList{"Иванов", "Петров"};
    QTest::newRow("one end of a range is no range")
        << FilterListType{{"dateFrom", day}}
        << QStringList{"Иванов", "Петров", "Сидорова", "Козлов"};
    // The record stores 9 and Б in separate fields, so the fragment has to match the two joined by
    // a hyphen.
    QTest::newRow("class fragment in other case")
        << FilterListType{{"classNumber", "9-б"}} << QStringList{"Сидорова"};
    // The filters narrow each other: "ов" fits all four surnames, the day leaves Иванов and
    // Петров, both in class 11, and honours leaves Петров.
    QTest::newRow("all four")
        << FilterListType{{"fio", "ов"}, {"dateFrom", day}, {"dateTo", day},
                          {"classNumber", "11"}, {"isExcellent", 1}}
        << QStringList{"Петров"};
}

void TestFrdoExport::filters()
{
    QFETCH(FilterListType, filters);
    QFETCH(QStringList, surnames);

    insertFrdo(insertRecord({{"fio1", "Иванов"}, {"fio2", "Иван"}}), frdoData());
    insertFrdo(insertRecord({{"fio1", "Петров"}, {"isExcellent", 1}}), frdoData());
    insertFrdo(insertRecord({{"fio1", "Сидорова"}, {"classNumber", "9"}, {"classLetter", "Б"},
                             {"issueDate", "2021-06-26"}}),
               frdoData());
    insertFrdo(insertRecord({{"fio1", "Козлов"}, {"isExcellent", 1}, {"issueDate", QVariant()}}),
               frdoData());
    insertRecord({{"fio1", "Иванова"}}); // no FRDO data: never written

    const QString path = outPath(QStringLiteral("filters.xlsx"));
    int written = 0;
    QVERIFY(FrdoExport::writeFile(path, filters, nullptr, &written));
    const QJsonObject sheet = readBack(path).at(0).toObject();
    QStringList names;
    // Reads up to the last row in the sheet instead of a fixed count, so a surplus record shows up
    // in the comparison.
    for (int r = 2; r <= sheet.value("maxRow").toInt(); ++r)
        names << cell(sheet, QStringLiteral("O%1").arg(r));
    QCOMPARE(names, surnames);
    QCOMPARE(written, surnames.size());
}

void TestFrdoExport::exportOpensWrittenFile()
{
    insertFrdo(insertRecord({{"fio1", "Иванов"}}), frdoData());
    UrlCatcher urls;
    ModalAnswerer answerer;
    // The name has a space and Cyrillic letters, so the opened URL is also checked for a path that
    // needs encoding.
    const QString path = outPath(QStringLiteral("Выгрузка ФРДО.xlsx"));
    QString proposed;
    // Queued before the export, because the call below does not return until its modal dialog has
    // been answered.
    answerer.expectDialog(chooseFile(path, &proposed), "QFileDialog");

    // The folder passed here differs from that of the chosen path, so the file can only land in
    // the right place through the dialog's answer.
    QVERIFY(SpreadsheetRuns::exportFrdo(nullptr, {}, QDir::homePath()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(proposed, QStringLiteral("Экспорт в Excel|LvZel-FRDO-export-%1.xlsx")
                           .arg(QDate::currentDate().toString("yyyy-MM-dd")));
    // Comparing whole lists also proves that exactly one URL was opened.
    QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(rowTexts(readBack(path).at(0).toObject(), 2).at(14), QStringLiteral("Иванов"));

}

// The notice comes first when asked for; its check box clears the switch.
// Cancelling the file dialog writes and opens nothing.
void TestFrdoExport::noticeAndCancel()
{
    UrlCatcher urls;
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok,
                              "При экспорте в Excel будут применены текущие настройки фильтрации",
                              true);
    // An empty path stands for cancelling the dialog.
    answerer.expectDialog(chooseFile(QString(), nullptr), "QFileDialog");
    bool ask = true;
    SpreadsheetRuns::runFrdo(nullptr, {}, m_dir->path(), &ask);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(ask, false);
    QVERIFY(urls.urls.isEmpty());
    // Holds because init() gave this test a new, empty folder.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

    // No notice once the switch is off.
    answerer.clear();
    answerer.expectDialog(chooseFile(QString(), nullptr), "QFileDialog");
    SpreadsheetRuns::runFrdo(nullptr, {}, m_dir->path(), &ask);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(ask, false);
}

// A file that cannot be written is reported, and nothing is opened.
void TestFrdoExport::saveFailureIsReported()
{
    // With a record to export, the failure can only be due to the path, whose folder is not
    // created by the test and must not be created by the export.
    insertFrdo(insertRecord({{"fio1", "Иванов"}}), frdoData());
    const QString path = outPath(QStringLiteral("missing-folder/frdo.xlsx"));
    QString error;
    QVERIFY(!FrdoExport::writeFile(path, {}, &error));
    QVERIFY(!error.isEmpty());

    UrlCatcher urls;
    ModalAnswerer answerer;
    answerer.expectDialog(chooseFile(path, nullptr), "QFileDialog");
    // The message must name the file in the platform's own notation, with backslashes on Windows.
    answerer.expectMessageBox(QMessageBox::Ok, QDir::toNativeSeparators(path));
    QVERIFY(!SpreadsheetRuns::exportFrdo(nullptr, {}, m_dir->path()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Ошибка"));
    QVERIFY(urls.urls.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class definition.
LV_TEST_MAIN(TestFrdoExport)
#include "tst_frdoexport.moc"
