/*
 * Checks how free text is turned into worksheet names that a workbook accepts. Single texts go
 * through the cleaning function, lists of texts go one by one through a registry that numbers
 * repeats, and finally a real workbook is written with such names and read back in Python. The
 * registry remembers what it has handed out, so the result depends on the order of the calls.
 * Every registry here starts with "Sheet1" already taken.
 */
#include "sheetname.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <xlsxwriter.h>

class TestSheetName : public QObject
{
    Q_OBJECT
private slots:
    void sanitized_data();
    void sanitized();
    void uniqueNames_data();
    void uniqueNames();
    void libraryAcceptsEveryName();
};

void TestSheetName::sanitized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Иванов Иван Иванович" << "Иванов Иван Иванович";
    // Seven forbidden characters, each replaced by its own underscore.
    QTest::newRow("forbidden characters")
        << "a[b]c:d*e?f/g\\h" << "a_b_c_d_e_f_g_h";
    QTest::newRow("slash and question mark") << "Петров/Сидоров?" << "Петров_Сидоров_";
    QTest::newRow("blanks trimmed and collapsed") << "  Иванов \t Иван \n" << "Иванов Иван";
    // Only the outer apostrophes go, the one inside the name stays.
    QTest::newRow("apostrophes at the ends") << "'О'Брайен'" << "О'Брайен";
    // The cut at 31 leaves thirty x and the apostrophe, which is then at the end. The ends
    // therefore have to be cleaned after cutting too.
    QTest::newRow("apostrophe after cutting")
        << QString(30, QLatin1Char('x')) + "'y" << QString(30, QLatin1Char('x'));
    QTest::newRow("40 characters cut to 31")
        << "Константинопольский Александр Вениаминович"
        << "Константинопольский Александр В";
    QTest::newRow("blank at the cut dropped")
        << QString(30, QChar(0x0436)) + " Петрович" << QString(30, QChar(0x0436));
    QTest::newRow("exactly 31 kept")
        << QString(31, QChar(0x0416)) << QString(31, QChar(0x0416));
    // The emoji takes two UTF-16 units, the 31st and 32nd. Cutting between them would leave half a
    // character, so it is dropped whole and 30 remain.
    QTest::newRow("surrogate pair not split")
        << QString(30, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + "b"
        << QString(30, QLatin1Char('a'));
    // Other than the tab and line break above, which count as blanks, this character becomes an
    // underscore.
    QTest::newRow("control characters") << QString("a") + QChar(1) + "b" << "a_b";
    // In this row and the next two nothing is left after trimming, and the default name steps in.
    QTest::newRow("empty") << "" << "Лист";
    QTest::newRow("only blanks") << "   " << "Лист";
    QTest::newRow("only apostrophes") << "'''" << "Лист";
}

void TestSheetName::sanitized()
{
    QFETCH(QString, text);
    const QString name = SheetName::sanitized(text);
    // Compares with the "expected" column directly, which is why that column isn't fetched above.
    QTEST(name, "expected");
    QVERIFY(SheetName::isValid(name));
}

void TestSheetName::uniqueNames_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("same pupil twice")
        << QStringList{"Иванов Иван Иванович", "Иванов Иван Иванович", "Иванов Иван Иванович"}
        << QStringList{"Иванов Иван Иванович", "Иванов Иван Иванович (2)",
                       "Иванов Иван Иванович (3)"};
    // Names differing only in case count as repeats, but each keeps its own spelling.
    QTest::newRow("Cyrillic letter case")
        << QStringList{"Иванов", "ИВАНОВ", "иванов"}
        << QStringList{"Иванов", "ИВАНОВ (2)", "иванов (3)"};
    QTest::newRow("Sheet1 is taken in any case")
        << QStringList{"sheet1", "SHEET1"} << QStringList{"sheet1 (2)", "SHEET1 (3)"};
    // The suffix " (2)" takes four characters, so the base is cut to 27 to stay at 31.
    QTest::newRow("suffix stays within 31")
        << QStringList{"Константинопольский Александр Вениаминович",
                       "Константинопольский Александр Вениаминович"}
        << QStringList{"Константинопольский Александр В",
                       "Константинопольский Алексан (2)"};
    QTest::newRow("same after cleaning")
        << QStringList{"Петров/Сидоров", "Петров?Сидоров", "Петров_Сидоров"}
        << QStringList{"Петров_Сидоров", "Петров_Сидоров (2)", "Петров_Сидоров (3)"};
    // The third text would become "Иванов (2)", which the first one already holds, so the number
    // moves on to 3.
    QTest::newRow("a literal suffixed name is skipped")
        << QStringList{"Иванов (2)", "Иванов", "Иванов"}
        << QStringList{"Иванов (2)", "Иванов", "Иванов (3)"};
    QTest::newRow("a literal taken after the numbering began")
        << QStringList { "Иванов", "Иванов", "Иванов (3)", "Иванов", "Иванов" }
        << QStringList { "Иванов", "Иванов (2)", "Иванов (3)", "Иванов (4)", "Иванов (5)" };
    QTest::newRow("empty names")
        << QStringList{"", " ", "лист"} << QStringList{"Лист", "Лист (2)", "лист (3)"};
    // Numbered although nothing in the registry has that name: Excel keeps "History" for itself.
    QTest::newRow("reserved name") << QStringList{"History"} << QStringList{"History (2)"};
}

void TestSheetName::uniqueNames()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    SheetName::Registry registry({QStringLiteral("Sheet1")});
    QStringList names;
    for (const QString &text : texts)
        names << registry.take(text);
    QCOMPARE(names, expected);
    for (const QString &name : names) {
        QVERIFY2(name.size() <= SheetName::MaxLength, qPrintable(name));
        QVERIFY(SheetName::isValid(name));
    }
}

// Every handed-out name goes into a real workbook: the writing library
// refuses invalid and (ASCII) duplicate names, and openpyxl reads the file
// back with every sheet under its own name.
void TestSheetName::libraryAcceptsEveryName()
{
    QStringList texts;
    const QString long40 = QStringLiteral("Константинопольский Александр Вениаминович");
    for (int i = 0; i < 12; ++i)
        texts << long40;
    // Includes names that are equal only after cleaning and names in "ё" that differ only in case.
    texts << "A/B" << "A?B" << "A_B" << "sheet1" << "'quoted'" << "" << "[x]" << "ёЁ" << "ЁЁ"
          << "Ёё" << QString(200, QLatin1Char('z')) << "history";

    const QString path = QDir::temp().filePath(QStringLiteral("sheetnames.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    QVERIFY(wb);
    QVERIFY(workbook_add_worksheet(wb, "Sheet1"));
    SheetName::Registry registry({QStringLiteral("Sheet1")});
    // Starts with the sheet added by hand, so the list matches the workbook's sheets in order.
    QStringList names{QStringLiteral("Sheet1")};
    for (const QString &text : texts) {
        const QString name = registry.take(text);
        const QByteArray utf8 = name.toUtf8();
        QCOMPARE(int(workbook_validate_sheet_name(wb, utf8.constData())), int(LXW_NO_ERROR));
        QVERIFY2(workbook_add_worksheet(wb, utf8.constData()), utf8.constData());
        names << name;
    }
    // Closing writes the file and frees the workbook, so it has to come before Python reads the
    // file, and wb isn't used afterwards.
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    QByteArray out, err;
    const int rc = lvtest::runPython(QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "sys.stdout.buffer.write('\\n'.join(wb.sheetnames).encode('utf-8'))\n"),
        {path}, &out, &err);
    QVERIFY2(rc == 0, err.constData());
    // A line break can separate the names because cleaning leaves none inside them.
    const QStringList read = QString::fromUtf8(out).split(QLatin1Char('\n'));
    QCOMPARE(read, names);
    // Folding the case finds Cyrillic pairs that an ASCII comparison would miss. If two names
    // differed only in case, the set would be smaller than the list.
    QSet<QString> keys;
    for (const QString &name : read)
        keys.insert(name.toCaseFolded());
    QCOMPARE(keys.size(), names.size());
}

LV_TEST_MAIN(TestSheetName)
#include "tst_sheetname.moc"
