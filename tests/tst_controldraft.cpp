/*
 * Checks the workbook that is made from the register's records, a title sheet followed by one
 * sheet for each exported record, and the dialogs that lead to it. The tests put records, subjects
 * and variables into a fresh database, run the export, and either read the saved file back as JSON
 * or look at a Workbook in memory. Rows are counted from one expectation throughout: subjects
 * start at row 9, and the closing block moves down by one row for each subject. The tests that go
 * through dialogs queue their answers before the call, because the call does not return until its
 * modal windows are closed.
 */
#include "controldraftexport.h"

#include "database.h"
#include "databasefixture.h"
#include "frdofixture.h"
#include "modalanswerer.h"
#include "sheetname.h"
#include "spreadsheetruns.h"
#include "testenvironment.h"
#include "urlcatcher.h"
#include "workbook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

using namespace frdotest;

// Keeps the order of the array, so comparing the result checks the order of the sheets as well as
// their names. A sheet without a name would show up as an empty string instead of being left out.
QStringList sheetNames(const QJsonArray &sheets)
{
    QStringList names;
    for (const QJsonValue &s : sheets)
        names << s.toObject().value("name").toString();
    return names;
}

// Returns the ranges in the order the JSON holds them. layout() compares them with a sorted list,
// so that order has to be plain text order, in which "A14:C14" comes before "A2:B2".
QStringList merged(const QJsonObject &sheet)
{
    QStringList ranges;
    for (const QJsonValue &r : sheet.value("merged").toArray())
        ranges << r.toString();
    return ranges;
}

// A cell that is not in the sheet gives an empty object. Its "wrap" then reads as false, but its
// "va" is undefined and not null, so an isNull() check on "va" also requires the cell to be there.
QJsonObject cellInfo(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value("cells").toObject().value(ref).toObject();
}

// Takes the list by value, so the caller's list keeps its own order while the copy is sorted.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot ending in
// _data to fill the table for the test of the same name. init() and cleanup() surround each row of
// such a table, so rows share neither records nor output files.
class TestControlDraft : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void additionalInfoRow_data();
    void additionalInfoRow();
    void sheetPerRecordWithValidUniqueName();
    void layout_data();
    void layout();
    void titleSheetAlone();
    void filters_data();
    void filters();
    void writeControlDraftById();
    void storedSubjectValues_data();
    void storedSubjectValues();
    void exportWithNotice();
    void noticeStandsAlone();
    void saveFailureIsReported();

private:
    // Builds the path without creating anything. saveFailureIsReported() depends on that when it
    // names a folder that does not exist.
    QString outPath(const QString &name) const { return m_dir->filePath(name); }
    // Owned by the test object and replaced by init(). Replacing it deletes the previous folder
    // with its files, so a path from outPath() is good for the current test or data row only.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestControlDraft::init()
{
    m_dir.reset(new QTemporaryDir);
    // When this check fails in init(), Qt Test does not run the test function, so no test works on
    // a database left from before.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

void TestControlDraft::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so a check that returns early does not
    // leave its database to the next test.
    lvtest::DatabaseFixture::reset();
}

void TestControlDraft::additionalInfoRow_data()
{
    // The expected row is 9 + subjects. The expected height is 480 - 15 * subjects, but at least
    // 30: one subject gives 465, five give 405.
    QTest::addColumn<int>("subjects");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("height");
    QTest::newRow("none") << 0 << 9 << 480.0;
    QTest::newRow("one") << 1 << 10 << 465.0;
    QTest::newRow("five") << 5 << 14 << 405.0;
    // The last count above the lower limit: 480 - 15 * 29 = 45. With 30 subjects the formula
    // itself arrives at 30, and with 45 it would give -195, so there the limit decides.
    QTest::newRow("29") << 29 << 38 << 45.0;
    QTest::newRow("30: the least height") << 30 << 39 << 30.0;
    QTest::newRow("45") << 45 << 54 << 30.0;
}

void TestControlDraft::additionalInfoRow()
{
    QFETCH(int, subjects);
    // QTEST compares with the named column of the current data row. The row returned is that of
    // the label, while the height belongs to the row below it, as layout() shows with f and f + 1.
    QTEST(ControlDraftExport::additionalInfoRow(subjects), "row");
    QTEST(ControlDraftExport::additionalInfoHeight(subjects), "height");
}

// Same-name pupils, a name over 31 characters, names with characters a
// sheet name cannot hold, a Cyrillic case variant and a pupil named like the
// title sheet: every record gets its own sheet under a valid, unique name.
void TestControlDraft::sheetPerRecordWithValidUniqueName()
{
    // The first two records have the same name and differ in birth date. The dates later tell
    // which record went to the sheet with the plain name and which to the one with "(2)".
    insertRecord({{"fio1", "Иванов"}, {"fio2", "Иван"}, {"fio3", "Иванович"},
                  {"birthDate", "2004-01-01"}});
    insertRecord({{"fio1", "Иванов"}, {"fio2", "Иван"}, {"fio3", "Иванович"},
                  {"birthDate", "2004-02-02"}});
    // The same name in small letters. It counts as a duplicate and gets "(3)", yet it sorts behind
    // the capital letters and so ends up on the last sheet.
    insertRecord({{"fio1", "иванов"}, {"fio2", "иван"}, {"fio3", "иванович"},
                  {"birthDate", "2004-03-03"}});
    // The full name is longer than 31 characters. Surname, blank, first name and blank take 19 + 1
    // + 9 + 1 = 30, which leaves room for one letter of the patronymic in the sheet name.
    insertRecord({{"fio1", "Константинопольский"}, {"fio2", "Александр"},
                  {"fio3", "Вениаминович"}});
    insertRecord({{"fio1", "Петров/Водкин"}, {"fio2", "Кузьма?"}, {"fio3", QVariant()}});
    // With the other two names absent the full name is "Sheet1" and two blanks. Trimmed, it meets
    // the name of the title sheet and becomes "Sheet1 (2)".
    insertRecord({{"fio1", "Sheet1"}});
    insertRecord({{"fio1", "Шаблонов"}, {"isTemplate", 1}});

    const QString path = outPath("names.xlsx");
    int written = 0;
    QVERIFY(ControlDraftExport::writeFile(path, {}, nullptr, &written));
    // Seven records went in and the template is not exported, so six are counted. The title sheet
    // is not part of the count, although it makes the file seven sheets long.
    QCOMPARE(written, 6);

    const QJsonArray sheets = readBack(path);
    const QStringList names = sheetNames(sheets);
    // After the title sheet the order is by character code: Latin before Cyrillic, and Cyrillic
    // capitals before small letters.
    QCOMPARE(names, QStringList({"Sheet1", "Sheet1 (2)", "Иванов Иван Иванович",
                                 "Иванов Иван Иванович (2)", "Константинопольский Александр В",
                                 "Петров_Водкин Кузьма_", "иванов иван иванович (3)"}));
    // Collects the names with case folded. Two names that differ in case alone would fall together
    // here and make the set smaller than the list.
    QSet<QString> keys;
    for (const QString &name : names) {
        QVERIFY(name.size() <= 31);
        QVERIFY(Workbook::isValidSheetName(name, {}));
        keys.insert(name.toCaseFolded());
    }
    QCOMPARE(keys.size(), names.size());

    // Each sheet holds its own record.
    QCOMPARE(cell(sheets.at(2).toObject(), "C2"), QStringLiteral("01.01.2004"));
    QCOMPARE(cell(sheets.at(3).toObject(), "C2"), QStringLiteral("02.02.2004"));
    QCOMPARE(cell(sheets.at(6).toObject(), "C2"), QStringLiteral("03.03.2004"));
    // Cell B1 holds the full name as stored, so neither the cut to 31 characters nor the
    // replacement of "/" and "?" by "_" may show here. An absent name part still leaves its
    // separating blank, hence the blanks at the end of the next two values.
    QCOMPARE(cell(sheets.at(4).toObject(), "B1"),
             QStringLiteral("Константинопольский Александр Вениаминович"));
    QCOMPARE(cell(sheets.at(5).toObject(), "B1"), QStringLiteral("Петров/Водкин Кузьма? "));
    QCOMPARE(cell(sheets.at(1).toObject(), "B1"), QStringLiteral("Sheet1  "));
}

void TestControlDraft::layout_data()
{
    QTest::addColumn<int>("subjects");
    QTest::addColumn<QString>("fio3");
    QTest::addColumn<QString>("addInfo");
    QTest::addColumn<int>("infoRow");
    QTest::addColumn<double>("infoHeight");

    // Five subjects occupy rows 9 to 13, so the label is in row 14 and the row below it is 480 -
    // 75 = 405 high. With 35 subjects the label moves to row 44 and the height stays at the
    // minimum of 30.
    QTest::newRow("five subjects") << 5 << "Петрович" << "Изучал немецкий язык" << 14 << 405.0;
    QTest::newRow("no subjects, no patronymic, no additional information")
        << 0 << "" << "" << 9 << 480.0;
    QTest::newRow("35 subjects") << 35 << "Петрович" << "Да" << 44 << 30.0;
}

// Builds the complete set of cells and merged ranges the sheet should have and compares whole
// maps. A cell too many therefore fails the test just as a missing or wrong one does.
void TestControlDraft::layout()
{
    QFETCH(int, subjects);
    QFETCH(QString, fio3);
    QFETCH(QString, addInfo);
    QFETCH(int, infoRow);
    QFETCH(double, infoHeight);

    Database::setVariable("OrgName_1", "МБОУ \"Средняя общеобразовательная школа № 1\"");
    Database::setVariable("Boss", "Сидорова Мария Ивановна");
    const int id = insertRecord({{"fio1", "Петров"}, {"fio2", "Пётр"}, {"fio3", fio3},
                                 {"zelNumber", "05 1234567"}, {"birthDate", "2004-05-06"},
                                 {"addInfo", addInfo}});
    // The marks repeat after five subjects, so subject 6 (k = 5) has mark "5" again. The last
    // entry is not a digit and is expected without an added word.
    const QStringList marks{"5", "4", "3", "2", "зачтено"};
    const QStringList shown{"5 (отлично)", "4 (хорошо)", "3 (удовл.)", "2 (неудовл.)", "зачтено"};
    for (int k = 0; k < subjects; ++k)
        insertSubject(id, QStringLiteral("Предмет %1").arg(k + 1), marks.at(k % 5));
    // Belongs to a record id that was not inserted. If subjects were not selected by record, this
    // one would add a row and push the closing block down.
    insertSubject(id + 100, "Чужой предмет", "5");

    const QString path = outPath("layout.xlsx");
    QVERIFY(ControlDraftExport::writeFile(path, {}));
    const QJsonArray sheets = readBack(path);
    QCOMPARE(sheets.size(), 2);
    const QJsonObject sheet = sheets.at(1).toObject();
    const QString fullName = QStringLiteral("Петров Пётр ") + fio3;
    // The sheet name is trimmed, while B1 keeps the blank that an empty patronymic leaves at the
    // end.
    QCOMPARE(sheet.value("name").toString(), fullName.trimmed());

    QMap<QString, QString> expected{
        {"A1", "ФИО"},
        {"B1", fullName},
        {"A2", "Дата рождения:"},
        {"C2", "06.05.2004"},
        {"A3", "Аттестат и приложение к аттестату:"},
        {"A4", "Серия и номер:"},
        {"C4", "05 1234567"},
        {"A5", "Наименование учебного заведения выдавшего документ"},
        {"A6", "МБОУ \"Средняя общеобразовательная школа № 1\""},
        {"A7", "ФИО директора:"},
        {"C7", "Сидорова Мария Ивановна"},
        {"A8", "Список дисциплин:"},
    };
    QStringList ranges{"B1:I1", "A2:B2", "A3:D3", "A4:B4", "C4:I4", "A5:F5",
                       "A6:I6", "A7:B7", "C7:I7", "A8:B8"};
    // Subject k goes into row 9 + k, with its name in columns A to F and its mark in G to I. Both
    // places of "%1" in a range take the same row number.
    for (int k = 0; k < subjects; ++k) {
        const int r = 9 + k;
        expected.insert(QStringLiteral("A%1").arg(r), QStringLiteral("Предмет %1").arg(k + 1));
        expected.insert(QStringLiteral("G%1").arg(r), shown.at(k % 5));
        ranges << QStringLiteral("A%1:F%1").arg(r) << QStringLiteral("G%1:I%1").arg(r);
    }
    const int f = infoRow;
    expected.insert(QStringLiteral("A%1").arg(f), "Дополнительные сведения:");
    // Without additional information the cell must be absent from the file and not merely empty.
    // Its merged range and row height are expected all the same.
    if (!addInfo.isEmpty())
        expected.insert(QStringLiteral("A%1").arg(f + 1), addInfo);
    expected.insert(QStringLiteral("A%1").arg(f + 2),
                    QStringLiteral("Я, %1, подтверждаю вышеизложенные данные").arg(fullName));
    expected.insert(QStringLiteral("A%1").arg(f + 3),
                    "Дата ________________ Подпись ____________");
    ranges << QStringLiteral("A%1:C%1").arg(f) << QStringLiteral("A%1:I%1").arg(f + 1)
           << QStringLiteral("A%1:I%1").arg(f + 2) << QStringLiteral("A%1:I%1").arg(f + 3);

    QMap<QString, QString> actual;
    const QJsonObject cells = sheet.value("cells").toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        actual.insert(it.key(), it.value().toObject().value("v").toString());
    QCOMPARE(actual, expected);
    QCOMPARE(merged(sheet), sorted(ranges));
    QCOMPARE(sheet.value("maxRow").toInt(), f + 3);

    // Heights: row 6 and the additional-information row; nothing else.
    const QJsonObject heights = sheet.value("heights").toObject();
    QCOMPARE(heights.keys().size(), 2);
    QCOMPARE(heights.value("6").toDouble(), 54.0);
    QCOMPARE(heights.value(QString::number(f + 1)).toDouble(), infoHeight);
    QVERIFY(sheet.value("widths").toArray().isEmpty());

    // The school's name and the additional information wrap at the top;
    // the rest keeps the default format.
    QCOMPARE(cellInfo(sheet, "A6").value("wrap").toBool(), true);
    QCOMPARE(cellInfo(sheet, "A6").value("va").toString(), QStringLiteral("top"));
    if (!addInfo.isEmpty()) {
        const QJsonObject info = cellInfo(sheet, QStringLiteral("A%1").arg(f + 1));
        QCOMPARE(info.value("wrap").toBool(), true);
        QCOMPARE(info.value("va").toString(), QStringLiteral("top"));
    }
    // These cells must exist with the default format: "va" and the four border entries have to be
    // present as JSON nulls, which a missing cell would not provide.
    for (const QString ref : {"A1", "B1", "C2", "C7"}) {
        QCOMPARE(cellInfo(sheet, ref).value("wrap").toBool(), false);
        QVERIFY(cellInfo(sheet, ref).value("va").isNull());
        QCOMPARE(cellInfo(sheet, ref).value("border").toArray(),
                 QJsonArray({QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));
    }
}

// No record passes: the title sheet alone, merged A1:I40 in its 18-point
// centred, wrapped format.
void TestControlDraft::titleSheetAlone()
{
    // There is a record, so a count of zero below comes from the filter and not from an empty
    // register.
    insertRecord({{"fio1", "Иванов"}});
    const QString path = outPath("title.xlsx");
    // Starts at -1 so that a call which leaves the count unset differs from one that reports zero
    // sheets.
    int written = -1;
    QVERIFY(ControlDraftExport::writeFile(path, {{"fio", "Никто"}}, nullptr, &written));
    QCOMPARE(written, 0);
    const QJsonArray sheets = readBack(path);
    QCOMPARE(sheetNames(sheets), QStringList{"Sheet1"});
    const QJsonObject title = sheets.at(0).toObject();
    QCOMPARE(merged(title), QStringList{"A1:I40"});
    QCOMPARE(cell(title, "A1"), QStringLiteral("Контрольный черновик"));
    const QJsonObject a1 = cellInfo(title, "A1");
    QCOMPARE(a1.value("size").toDouble(), 18.0);
    QCOMPARE(a1.value("wrap").toBool(), true);
    QCOMPARE(a1.value("h").toString(), QStringLiteral("center"));
    QCOMPARE(a1.value("va").toString(), QStringLiteral("center"));
    QCOMPARE(title.value("cells").toObject().size(), 1);
}

void TestControlDraft::filters_data()
{
    QTest::addColumn<FilterListType>("filters");
    QTest::addColumn<QStringList>("sheets");

    const QDate day(2021, 6, 25);
    QTest::newRow("class fragment in other case")
        << FilterListType{{"classNumber", "11-а"}} << QStringList{"Sheet1", "Аникин  ", "Борисов  "};
    // Drops the record marked excellent and keeps the one without an issue date. The next row
    // shows the opposite: with a date range that record is dropped, and a range from a day to the
    // same day includes that day.
    QTest::newRow("no date range: no date test")
        << FilterListType{{"isExcellent", 0}} << QStringList{"Sheet1", "Аникин  ", "Вяткин  "};
    QTest::newRow("date range drops records without a date")
        << FilterListType{{"dateFrom", day}, {"dateTo", day}}
        << QStringList{"Sheet1", "Аникин  ", "Борисов  "};
    QTest::newRow("name") << FilterListType{{"fio", "ВЯТ"}} << QStringList{"Sheet1", "Вяткин  "};
}

void TestControlDraft::filters()
{
    QFETCH(FilterListType, filters);
    QFETCH(QStringList, sheets);
    // The records go in against alphabetical order, so the expected lists check the sorting along
    // with the filter.
    insertRecord({{"fio1", "Вяткин"}, {"classNumber", "9"}, {"classLetter", " "},
                  {"issueDate", QVariant()}});
    insertRecord({{"fio1", "Борисов"}, {"isExcellent", 1}});
    insertRecord({{"fio1", "Аникин"}});

    const QString path = outPath("filters.xlsx");
    QVERIFY(ControlDraftExport::writeFile(path, filters));
    const QJsonArray read = readBack(path);
    QStringList fullNames{"Sheet1"};
    // Reads the names from B1, where their trailing blanks are kept. The title sheet at index 0
    // has no such name, so its sheet name was put into the list beforehand.
    for (int i = 1; i < read.size(); ++i)
        fullNames << cell(read.at(i).toObject(), "B1");
    QCOMPARE(fullNames, sheets);
}

// The sheet of one record id, as the free function writes it; a record id
// that is not in the register keeps the labels and merges, the name, birth
// date and blank number stay unwritten.
void TestControlDraft::writeControlDraftById()
{
    Database::setVariable("OrgName_1", "Школа");
    Database::setVariable("Boss", "Директор");
    const int id = insertRecord({{"fio1", "Петров"}, {"fio2", "Пётр"}, {"fio3", "Петрович"},
                                 {"zelNumber", "05 1"}, {"addInfo", "Сведения"}});
    insertSubject(id, "Алгебра", "5");
    // Stored between the two subjects of the record under test. The rows 9 and 10 must still
    // follow each other without a gap.
    insertSubject(id + 1, "Чужой", "2");
    insertSubject(id, "Физика", "зачтено");

    Workbook book;
    writeControlDraft(book, id);
    // Workbook counts rows and columns from 1 and takes the row first: (1, 2) is B1, (2, 3) is C2
    // and (9, 7) is G9.
    QCOMPARE(book.cellText(1, 2), QStringLiteral("Петров Пётр Петрович"));
    QCOMPARE(book.cellText(2, 3), QStringLiteral("05.04.2003"));
    QCOMPARE(book.cellText(4, 3), QStringLiteral("05 1"));
    QCOMPARE(book.cellText(6, 1), QStringLiteral("Школа"));
    QCOMPARE(book.cellText(7, 3), QStringLiteral("Директор"));
    QCOMPARE(book.cellText(9, 1), QStringLiteral("Алгебра"));
    QCOMPARE(book.cellText(9, 7), QStringLiteral("5 (отлично)"));
    QCOMPARE(book.cellText(10, 1), QStringLiteral("Физика"));
    QCOMPARE(book.cellText(10, 7), QStringLiteral("зачтено"));
    QCOMPARE(book.cellText(11, 1), QStringLiteral("Дополнительные сведения:"));
    QCOMPARE(book.cellText(12, 1), QStringLiteral("Сведения"));
    // Two subjects put the label into row 11 and the text into row 12, whose height is 480 - 2 *
    // 15 = 450.
    QCOMPARE(book.rowHeight(12), 450.0);

    Workbook missing;
    writeControlDraft(missing, 4711);
    // hasCell() is asked because a cell that was never written and a cell with empty text would
    // both give an empty cellText().
    QVERIFY(!missing.hasCell(1, 2));
    QVERIFY(!missing.hasCell(2, 3));
    QVERIFY(!missing.hasCell(4, 3));
    QCOMPARE(missing.cellText(1, 1), QStringLiteral("ФИО"));
    QCOMPARE(missing.cellText(9, 1), QStringLiteral("Дополнительные сведения:"));
    QCOMPARE(missing.rowHeight(10), 480.0);
    QCOMPARE(missing.cellText(11, 1), QStringLiteral("Я, , подтверждаю вышеизложенные данные"));
}

void TestControlDraft::storedSubjectValues_data()
{
    // Name and mark are QVariant columns, so that NULL, numbers and byte arrays reach the database
    // as such and not as text.
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownRate");

    QTest::newRow("mark with its word") << QVariant("Алгебра") << QVariant("3") << "Алгебра"
                                        << "3 (удовл.)";
    QTest::newRow("NULL name and mark") << QVariant() << QVariant() << ""
                                        << "";
    QTest::newRow("empty texts") << QVariant("") << QVariant("") << ""
                                 << "";
    QTest::newRow("mark stored as a number") << QVariant("Физика") << QVariant(4) << "Физика"
                                             << "4 (хорошо)";
    QTest::newRow("fraction") << QVariant("Химия") << QVariant(4.5) << "Химия"
                              << "4.5";
    // The bytes are shown as text, but a mark stored this way gets no word added, unlike the text
    // "3" and the number 4 above.
    QTest::newRow("bytes") << QVariant(QByteArray("Черчение")) << QVariant(QByteArray("5"))
                           << "Черчение"
                           << "5";
    // Spreadsheet files use the form _xHHHH_ as an escape for a character, so text that looks like
    // one must come through unchanged. The blanks around the mark must stay too.
    QTest::newRow("escape-like text")
        << QVariant("_x0041_ и _") << QVariant(" зачтено ") << "_x0041_ и _"
        << " зачтено ";
}

// The whole export reads every record's subjects at once; each sheet must
// show them as the sheet of that one record does, in the view's order,
// whatever was stored.
void TestControlDraft::storedSubjectValues()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, rate);
    QFETCH(QString, shownName);
    QFETCH(QString, shownRate);

    const int first = insertRecord({ { "fio1", "Алексеев" }, { "fio2", "Алексей" } });
    const int second = insertRecord({ { "fio1", "Борисов" }, { "fio2", "Борис" } });
    const int none = insertRecord({ { "fio1", "Васильев" }, { "fio2", "Василий" } });
    // Rows of two records alternate in the table, and the third record has none. Reading all
    // subjects in one go must sort them out again and keep each record's own order.
    insertSubject(second, "Чужой", "2");
    lvtest::insertRow("ZelDetails", { { "zelId", first }, { "name", name }, { "rate", rate } });
    insertSubject(second, "Ещё чужой", "4");
    insertSubject(first, "Последний", "5");

    Workbook book;
    QCOMPARE(ControlDraftExport::writeSheets(book, {}), 3);
    const QStringList names = book.sheetNames();
    const QVector<int> ids { first, second, none };
    for (int i = 0; i < ids.size(); ++i) {
        Workbook one;
        writeControlDraft(one, ids.at(i));
        // The ids are listed in the order of the names, and sheet 0 is the title sheet, so record
        // i is on sheet i + 1.
        QVERIFY(book.selectSheet(names.at(i + 1)));
        QCOMPARE(book.lastRow(), one.lastRow());
        for (int r = 1; r <= one.lastRow(); ++r) {
            QCOMPARE(book.rowHeight(r), one.rowHeight(r));
            for (int c = 1; c <= 9; ++c) {
                // Compared separately from the text, since a written empty cell and an unwritten
                // one have the same text.
                QCOMPARE(book.hasCell(r, c), one.hasCell(r, c));
                QCOMPARE(book.cellText(r, c), one.cellText(r, c));
                QVERIFY(book.cellFormat(r, c) == one.cellFormat(r, c));
            }
        }
    }
    // The comparison above would pass if both ways of writing went wrong alike, so the first and
    // the third sheet are checked against fixed values too.
    QVERIFY(book.selectSheet(names.at(1)));
    QCOMPARE(book.cellText(9, 1), shownName);
    QCOMPARE(book.cellText(9, 7), shownRate);
    QCOMPARE(book.cellText(10, 1), QStringLiteral("Последний"));
    QCOMPARE(book.cellText(11, 1), QStringLiteral("Дополнительные сведения:"));
    QVERIFY(book.selectSheet(names.at(3)));
    QCOMPARE(book.cellText(9, 1), QStringLiteral("Дополнительные сведения:"));
}

// The notice (no title) with its check box, the proposed name, the written
// file opened through the desktop services.
void TestControlDraft::exportWithNotice()
{
    insertRecord({{"fio1", "Иванов"}, {"fio2", "Иван"}});
    UrlCatcher urls;
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok,
                              "При экспорте в Excel будут применены текущие настройки фильтрации",
                              true);
    const QString path = outPath("Черновик.xlsx");
    QString proposed;
    // The answers are used in the order they were queued: first the notice, whose check box gets
    // ticked, then the file dialog, which hands back the title and the proposed name in
    // "proposed".
    answerer.expectDialog(chooseFile(path, &proposed), "QFileDialog");
    bool ask = true;
    SpreadsheetRuns::runControlDraft(nullptr, {}, QDir::homePath(), &ask);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().first().title, QString());
    QCOMPARE(ask, false);
    QCOMPARE(proposed, QStringLiteral("Экспорт в Excel|LvZel-export-%1.xlsx")
                           .arg(QDate::currentDate().toString("yyyy-MM-dd")));
    QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(sheetNames(readBack(path)), QStringList({"Sheet1", "Иванов Иван"}));

    // Switched off: straight to the file dialog; cancelling writes nothing.
    answerer.clear();
    urls.urls.clear();
    // An empty path stands for cancelling the file dialog. No answer for the notice is queued,
    // because the first run has set "ask" to false.
    answerer.expectDialog(chooseFile(QString(), nullptr), "QFileDialog");
    SpreadsheetRuns::runControlDraft(nullptr, {}, m_dir->path(), &ask);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(urls.urls.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"Черновик.xlsx"});
}

// The notice has no parent and no title; the file dialog belongs to the
// window that started the export.
void TestControlDraft::noticeStandsAlone()
{
    QWidget window;
    QWidget *dialogParent = nullptr;
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok);
    // A handler of its own notes the parent of the file dialog while the dialog still exists, then
    // rejects it so that the run can return.
    answerer.expectDialog(
        [&](QWidget *w) {
            dialogParent = w->parentWidget();
            static_cast<QDialog *>(w)->reject();
        },
        "QFileDialog");
    bool ask = true;
    SpreadsheetRuns::runControlDraft(&window, {}, m_dir->path(), &ask);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const ModalAnswerer::Seen notice = answerer.seen().first();
    QCOMPARE(notice.parent, nullptr);
    QCOMPARE(notice.title, QString());
    QCOMPARE(notice.icon, QMessageBox::Information);
    QCOMPARE(notice.defaultButton, QMessageBox::Ok);
    QCOMPARE(dialogParent, &window);
    QCOMPARE(ask, true); // the check box was left alone
}

void TestControlDraft::saveFailureIsReported()
{
    insertRecord({{"fio1", "Иванов"}});
    // The folder does not exist, so the file can be chosen in the dialog but not saved.
    const QString path = outPath("missing-folder/draft.xlsx");
    UrlCatcher urls;
    ModalAnswerer answerer;
    answerer.expectDialog(chooseFile(path, nullptr), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Ok, QDir::toNativeSeparators(path));
    QVERIFY(!SpreadsheetRuns::exportControlDraft(nullptr, {}, m_dir->path()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The error box is the last window seen, after the file dialog. No file is opened through the
    // desktop services after a failed save.
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Ошибка"));
    QVERIFY(urls.urls.isEmpty());
}

// The .moc file has to be included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
LV_TEST_MAIN(TestControlDraft)
#include "tst_controldraft.moc"
