// The workbook reader against workbooks made by openpyxl (an independent
// writer) and against hostile files.

#include "benchutil.h"
#include "testenvironment.h"
#include "workbookreader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs one of the fixture scripts of tests/data/xlsx with openpyxl's Python.
int runScript(const QString &name, const QStringList &args)
{
    // The script is read here and its source text handed to Python, so a script that cannot be
    // opened gives -1 without starting Python. Callers compare the result with 0 and need not tell
    // -1 from a script's own failure code.
    QFile f(lvtest::testData(QStringLiteral("xlsx/") + name));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QByteArray err;
    const int rc = lvtest::runPython(QString::fromUtf8(f.readAll()), args, nullptr, &err);
    // What the script wrote to its error stream is logged here, because the callers see just a
    // number or an empty path.
    if (rc != 0)
        qWarning("%s", err.constData());
    return rc;
}

} // namespace

// Each test function opens its own WorkbookReader on a file in m_dir, so no reader state passes
// between tests. Qt Test pairs a function with the one of the same name ending in _data and runs
// it once for each row that one adds, so the two must be renamed together and QFETCH must use the
// column names and types declared there.
class TestWorkbookReader : public QObject
{
    Q_OBJECT

private:
    // Every workbook is written below this directory, which is removed with the test object.
    // Several tests ask for the same kind, such as "minimal" or "corrupt", and then write the same
    // path again, so no test may count on a file that an earlier one left.
    QTemporaryDir m_dir;
    // Both paths are set in initTestCase() and just read afterwards, since making a workbook means
    // a Python run and cells() alone uses the 1900 one for each of its rows.
    QString m_fixture1900;
    QString m_fixture1904;

    // The date system is both part of the file name and an argument of the script: "1904" gives
    // cells-1904.xlsx. A failed script gives an empty path, which the caller has to check.
    QString makeFixture(const QString &system)
    {
        const QString path = m_dir.filePath(QStringLiteral("cells-%1.xlsx").arg(system));
        return runScript(QStringLiteral("reader_fixture.py"), {path, system}) == 0 ? path : QString();
    }

    // The kind names the file and also tells the script what to build, so a kind in a data table
    // must be one that the script knows. A failure gives an empty path, as in makeFixture().
    QString makeHostile(const QString &kind)
    {
        const QString path = m_dir.filePath(kind + QStringLiteral(".xlsx"));
        return runScript(QStringLiteral("hostile_workbook.py"), {path, kind}) == 0 ? path : QString();
    }

private slots:
    // Qt Test calls this before the other test functions and skips them all if it fails, so they
    // can use the two fixtures without checking the paths again.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture1900 = makeFixture(QStringLiteral("1900"));
        m_fixture1904 = makeFixture(QStringLiteral("1904"));
        QVERIFY(!m_fixture1900.isEmpty());
        QVERIFY(!m_fixture1904.isEmpty());
    }

    void activeSheet()
    {
        WorkbookReader reader;
        QVERIFY2(reader.open(m_fixture1900), qPrintable(reader.errorString()));
        // The sheet that is read is the second of the two, which shows that the reader follows the
        // workbook's active sheet and does not simply take the first.
        QCOMPARE(reader.sheetNames(), QStringList({QStringLiteral("Первый"), QStringLiteral("Данные")}));
        QCOMPARE(reader.sheetName(), QStringLiteral("Данные"));
        QVERIFY(!reader.uses1904Dates());
        QCOMPARE(reader.lastRow(), 17);
        QCOMPARE(reader.lastColumn(), 3);
        // Asking for a cell that is not there is no error: hasCell() says no, and cell() hands
        // back an empty cell whose text is empty too.
        QVERIFY(!reader.hasCell(1, 3));
        QVERIFY(reader.cell(2, 3).isEmpty());
        QCOMPARE(reader.cell(2, 3).text, QString());
    }

    void cells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // The cell type travels through the table as a plain int, and cells() casts the reader's
        // value the same way before comparing.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDate");
        QTest::addColumn<QDateTime>("dateTime");

        const int T = WorkbookCell::Text, N = WorkbookCell::Number, B = WorkbookCell::Boolean,
                  E = WorkbookCell::Error;
        // An invalid QDateTime is what a cell without a usable date must carry, and two invalid
        // ones compare equal in cells().
        const QDateTime none;
        auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };

        QTest::newRow("inline string, blanks kept") << 1 << 1 << T << " Текст  с пробелами " << false << none;
        QTest::newRow("whole double") << 2 << 1 << N << "2021" << false << none;
        QTest::newRow("fraction") << 3 << 1 << N << "2.5" << false << none;
        // The same number, 39146, comes back in several rows under different formats. The format
        // alone decides whether it is a date, so each of those rows tests one rule of format
        // reading.
        QTest::newRow("date format") << 4 << 1 << N << "39146" << true << day(2007, 3, 5);
        QTest::newRow("text format @ is no date") << 5 << 1 << N << "39146" << false << none;
        QTest::newRow("d in quotes is no date") << 6 << 1 << N << "39146" << false << none;
        // A serial below 1 has no whole day. Day 0 is 31 December 1899, the day before serial 1,
        // and 0.75 of a day is 18 hours, hence 18:00 on that date.
        QTest::newRow("time format") << 7 << 1 << N << "0.75" << true
                                     << QDateTime(QDate(1899, 12, 31), QTime(18, 0));
        QTest::newRow("boolean") << 8 << 1 << B << "true" << false << none;
        QTest::newRow("built-in date id 14") << 9 << 1 << N << "39146" << true << day(2007, 3, 5);
        // The 1900 system counts a 29 February 1900 that never existed. Up to 59 the days run from
        // 31 December 1899, so 59 is 28 February; from 61 on they are one ahead, so 61 is 1 March,
        // although that is the 60th real day of the year.
        QTest::newRow("serial 61 after the leap day") << 10 << 1 << N << "61" << true << day(1900, 3, 1);
        QTest::newRow("serial 59 before it") << 11 << 1 << N << "59" << true << day(1900, 2, 28);
        // Serial 60 is the day that does not exist: the cell still counts as a date, but its
        // dateTime is invalid. Code that uses the reader must therefore not take isDate as proof
        // of a valid dateTime.
        QTest::newRow("serial 60, 29 Feb 1900") << 12 << 1 << N << "60" << true << none;
        QTest::newRow("colour in brackets is no date") << 13 << 1 << N << "39146" << false << none;
        QTest::newRow("escaped d is no date") << 14 << 1 << N << "39146" << false << none;
        QTest::newRow("date and time") << 15 << 1 << N << "39146.5" << true
                                       << QDateTime(QDate(2007, 3, 5), QTime(12, 0));
        QTest::newRow("general number") << 16 << 1 << N << "39146" << false << none;
        QTest::newRow("shared string") << 1 << 2 << T << " общая строка " << false << none;
        QTest::newRow("rich shared string without phonetics") << 2 << 2 << T << "Жирный текст" << false << none;
        // For a formula the cell gives the result stored in the file, not the formula's own text.
        QTest::newRow("cached formula string") << 3 << 2 << T << "вычислено" << false << none;
        QTest::newRow("error") << 4 << 2 << E << "#DIV/0!" << false << none;
        // The expected text has no trailing ".0", the same as for the whole double in row 2, so
        // equal numbers read as equal text.
        QTest::newRow("2021.0 as written") << 5 << 2 << N << "2021" << false << none;
        // Column 3 is empty in rows 1 and 2, as activeSheet() checks in part, yet this cell must
        // still land in column 3 and not slide to the left or up.
        QTest::newRow("cell after a gap") << 3 << 3 << T << "далеко" << false << none;
    }

    void cells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, isDate);
        QFETCH(QDateTime, dateTime);

        WorkbookReader reader;
        QVERIFY2(reader.open(m_fixture1900), qPrintable(reader.errorString()));
        const WorkbookCell cell = reader.cell(row, column);
        QCOMPARE(int(cell.type), type);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.isDate, isDate);
        QCOMPARE(cell.dateTime, dateTime);
    }

    // The format a number cell is shown in: empty for the general one,
    // built-in ones by their codes; a date cell keeps none.
    void numberFormats_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("format");
        // The rows are those of column 1 in cells_data(). An empty format stands for the general
        // format here and for a date cell in the last row; isDate is what tells the two apart.
        QTest::newRow("general") << 2 << "";
        QTest::newRow("text format") << 5 << "@";
        // The quoted letter and the colour below are kept in the code exactly as stored, although
        // isDateFormat() has to look past both when it searches for date letters.
        QTest::newRow("own code") << 6 << "0.00\"d\"";
        QTest::newRow("colour") << 13 << "[Red]#,##0";
        QTest::newRow("date") << 4 << "";
    }

    void numberFormats()
    {
        QFETCH(int, row);
        QFETCH(QString, format);
        WorkbookReader reader;
        QVERIFY2(reader.open(m_fixture1900), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(row, 1).numberFormat, format);
    }

    void system1904()
    {
        WorkbookReader reader;
        QVERIFY2(reader.open(m_fixture1904), qPrintable(reader.errorString()));
        QVERIFY(reader.uses1904Dates());
        // openpyxl stored the date as a 1904 serial; it reads back as the same day.
        QCOMPARE(reader.cell(4, 1).dateTime, QDateTime(QDate(2007, 3, 5), QTime(0, 0)));
        // Day 0 of the 1904 system is serial 1462 in the 1900 one, so 5 March 2007 is stored as
        // 39146 - 1462 = 37684. Finding 39146 here would mean that the fixture was not written in
        // the 1904 system and that the check above proved nothing.
        QVERIFY(reader.cell(4, 1).text != QLatin1String("39146"));
        // 1 January 1904 is serial 0 in this system, so zero has to be read as a real day.
        QCOMPARE(reader.cell(17, 1).dateTime, QDateTime(QDate(1904, 1, 1), QTime(0, 0)));
        // This cell holds serial 61 in the 1900 fixture. Counted from 1 January 1904, a leap year,
        // 61 days lead to 2 March, with no correction for a false leap day.
        QCOMPARE(reader.cell(10, 1).dateTime, QDateTime(QDate(1904, 3, 2), QTime(0, 0)));
    }

    void serialDates_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("1") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("43831") << 43831.0 << false << QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        // The serial lies 0.0000000001 of a day, about 9 microseconds, before midnight. It has to
        // round up and carry into the date, giving 2 January and not 1 January at the last moment
        // of the day.
        QTest::newRow("rounds to the next day") << 43831.9999999999 << false
                                                << QDateTime(QDate(2020, 1, 2), QTime(0, 0));
        // A serial outside the range of dates gives an invalid QDateTime instead of a wrapped or
        // clamped one. The next row is the first serial after 31 December 9999, which is 2958465.
        QTest::newRow("negative") << -1.0 << false << QDateTime();
        QTest::newRow("past 9999") << 2958466.0 << false << QDateTime();
        QTest::newRow("1904 zero") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0));
    }

    void serialDates()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QDateTime, expected);
        QCOMPARE(WorkbookReader::serialToDateTime(serial, date1904), expected);
    }

    void dateFormatCodes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isDate");
        // Built-in formats are recognised by their id, without a code to look at. The rows with
        // ids from 164 up are custom formats, where the code decides.
        QTest::newRow("built-in 14") << 14 << "" << true;
        QTest::newRow("built-in 22") << 22 << "" << true;
        QTest::newRow("built-in 45 (mm:ss)") << 45 << "" << true;
        QTest::newRow("built-in 49 (@)") << 49 << "" << false;
        QTest::newRow("custom text @") << 164 << "@" << false;
        QTest::newRow("General") << 164 << "General" << false;
        QTest::newRow("custom date") << 165 << "dd.mm.yyyy" << true;
        // Brackets do not settle the matter by themselves: "[h]:mm" is a time, with date letters
        // outside the brackets as well, while the d of "[Red]" in the next row must not count.
        QTest::newRow("elapsed hours") << 166 << "[h]:mm" << true;
        QTest::newRow("colour only") << 167 << "[Red]0.00" << false;
        // The quoted word holds d, y and s, all of them date letters, and must be skipped as a
        // whole.
        QTest::newRow("quoted letters") << 168 << "0 \"days\"" << false;
        // In the format itself this is a single backslash before the h, which makes the letter
        // plain text. In the next row the underscore asks for a space as wide as the d, so that
        // letter does not count either.
        QTest::newRow("escaped letter") << 169 << "0\\h" << false;
        QTest::newRow("padding letter") << 170 << "0_d" << false;
        QTest::newRow("scientific") << 171 << "0.00E+00" << false;
    }

    void dateFormatCodes()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, isDate);
        QCOMPARE(WorkbookReader::isDateFormat(id, code), isDate);
    }

    void minimalWorkbook()
    {
        const QString path = makeHostile(QStringLiteral("minimal"));
        QVERIFY(!path.isEmpty());
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 1).text, QStringLiteral("a"));
        QCOMPARE(reader.cell(1, 2).text, QStringLiteral("7"));
        // The cell sits apart from the other two, so rows and columns in between are missing.
        QCOMPARE(reader.cell(3, 3).text, QStringLiteral("1.25"));
        // The count is of cells that exist, not of the 3 by 3 area they span, which would be 9.
        QCOMPARE(reader.cellCount(), 3);
    }

    void hostile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorPart");
        // Unpacked bytes a part may have: the nested texts are larger than
        // the small cap that the first rows run into.
        QTest::addColumn<qint64>("partCap");
        QTest::newRow("not a zip") << "text"
                                   << "not a zip" << qint64(100000);
        QTest::newRow("zip without a workbook") << "emptyzip"
                                                << "part missing" << qint64(100000);
        QTest::newRow("workbook without a sheet") << "nosheet"
                                                  << "no sheet" << qint64(100000);
        QTest::newRow("sheet part missing") << "sheetpartmissing"
                                            << "part missing" << qint64(100000);
        // The Russian text in this and later rows means "too large". It differs from the "too
        // large" of the shared strings row, so each row pins down which check refused the file.
        QTest::newRow("part read whole over the cap") << "oversized"
                                                      << "слишком велик" << qint64(100000);
        QTest::newRow("shared strings over the cap") << "oversizedstrings"
                                                     << "too large" << qint64(100000);
        // This row depends on the maxCells of 500 set in hostile(), not on partCap.
        QTest::newRow("more cells than the cap") << "manycells"
                                                 << "too many cells" << qint64(100000);
        QTest::newRow("entity declarations") << "entities"
                                             << "not accepted" << qint64(100000);
        QTest::newRow("truncated zip") << "truncated"
                                       << "" << qint64(100000);
        QTest::newRow("checksum mismatch") << "corrupt"
                                           << "damaged" << qint64(100000);
        QTest::newRow("malformed xml") << "badxml"
                                       << "sheet part" << qint64(100000);
        // An opening tag takes at least three characters, so 80,000 levels need 240,000 bytes or
        // more before any closing tag. Under the cap of 100000 the size check would refuse the
        // part first and the depth check would never be reached.
        QTest::newRow("inline string nested 80,000 deep") << "deepinline"
                                                          << "nested too deep" << qint64(1000000);
        QTest::newRow("cell value nested 80,000 deep") << "deepvalue"
                                                       << "nested too deep" << qint64(1000000);
        QTest::newRow("shared string nested 80,000 deep") << "deepshared"
                                                          << "nested too deep" << qint64(1000000);
        QTest::newRow("shared string past a cell's length") << "longshared"
                                                            << "too long" << qint64(1000000);
        QTest::newRow("inline string past a cell's length") << "longinline"
                                                            << "too long" << qint64(1000000);
        QTest::newRow("formula string past a cell's length") << "longvalue"
                                                             << "too long" << qint64(1000000);
        QTest::newRow("zip bomb past the part cap") << "zipbomb"
                                                    << "слишком велик" << qint64(1000000);
        // A sheet whose target leads out of the package is reported as a missing part, with the
        // same words as a sheet that is simply not there.
        QTest::newRow("sheet outside the package") << "outside"
                                                   << "part missing" << qint64(1000000);
    }

    // The sheet is read row by row, so its size alone does not stop it; a
    // sheet past the cap of the other parts is refused when it unpacks to
    // more than the ratio allows of its packed size, as soon as it is opened
    // by the size its header announces. Records pack about 11 times, the
    // bomb's blanks a thousand times.
    void sheetPastThePartCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("records within the ratio") << "records" << 100 << 3000 << QString();
        // The same kind of file as in the row above is refused once the ratio allowed drops below
        // the roughly 11 times its records pack. The 0 rows here and below are not compared,
        // because the test returns after the refusal.
        QTest::newRow("records past a ratio of 5") << "records" << 5 << 0 << "слишком велик";
        QTest::newRow("zip bomb") << "zipbomb" << 100 << 0 << "слишком велик";
    }

    void sheetPastThePartCap()
    {
        QFETCH(QString, kind);
        QFETCH(int, ratio);
        QFETCH(int, rows);
        QFETCH(QString, errorPart);
        const QString path = makeHostile(kind);
        QVERIFY(!path.isEmpty());
        WorkbookReader::Limits limits;
        // The part cap is set below the size of the sheets used here, which brings the ratio into
        // play.
        limits.maxPartBytes = 100000;
        limits.maxSheetRatio = ratio;
        WorkbookReader reader(limits);
        if (!errorPart.isEmpty()) {
            // The refusal has to come from openRows() itself, before a single row is asked for.
            QVERIFY(!reader.openRows(path));
            QVERIFY2(reader.errorString().contains(errorPart), qPrintable(reader.errorString()));
            return;
        }
        QVERIFY2(reader.openRows(path), qPrintable(reader.errorString()));
        WorkbookRow row;
        int count = 0;
        int cells = 0;
        while (reader.nextRow(&row)) {
            ++count;
            cells += row.cellCount();
        }
        // nextRow() returns false both at the end of the sheet and on an error, so the error text
        // must be checked after the loop to tell a full reading from one cut short.
        QVERIFY2(reader.errorString().isEmpty(), qPrintable(reader.errorString()));
        QCOMPARE(count, rows);
        // Each record has 8 cells, so 3000 rows must give 24000 in all. A row that lost cells
        // would show here even though the row count is right.
        QCOMPARE(cells, rows * 8);
        // The call that finds no further row also resets the row passed in, so the last row's data
        // does not linger in it.
        QCOMPARE(row.number(), 0);
    }

    // A row past the limits comes without its cells and the reading goes
    // on after it; open() refuses the sheet.
    void rowPastTheLimits_data()
    {
        QTest::addColumn<int>("maxCells");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("rows");
        // Row 2 has four cells with 4 + 4 + 1 + 1 = 10 characters. It fits limits of 4 and 12,
        // breaks a limit of 3 cells whatever the characters, and breaks a limit of 9 characters
        // with its four cells allowed.
        QTest::newRow("within both") << 4 << 12 << "1:a,b;2:cccc,dddd,e,f;3:g;";
        QTest::newRow("too many cells") << 3 << 100 << "1:a,b;2:too large;3:g;";
        QTest::newRow("too many characters") << 4 << 9 << "1:a,b;2:too large;3:g;";
    }

    void rowPastTheLimits()
    {
        QFETCH(int, maxCells);
        QFETCH(int, maxChars);
        QFETCH(QString, rows);
        // The cells carry no references, so they are placed by their order. One cell of row 2 is a
        // formula string and the others are inline, so the character limit has to add up both
        // kinds.
        const QString sheet = QStringLiteral(
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c>"
            "<c t=\"inlineStr\"><is><t>b</t></is></c></row>"
            "<row r=\"2\"><c t=\"inlineStr\"><is><t>cccc</t></is></c><c t=\"str\"><v>dddd</v></c>"
            "<c t=\"inlineStr\"><is><t>e</t></is></c><c t=\"inlineStr\"><is><t>f</t></is></c>"
            "</row><row r=\"3\"><c t=\"inlineStr\"><is><t>g</t></is></c></row>"
            "</sheetData></worksheet>");
        // The data tag becomes part of the name, which gives each row of the table a file of its
        // own.
        const QString path
            = m_dir.filePath(QStringLiteral("row-%1.xlsx").arg(QTest::currentDataTag()));
        QCOMPARE(runScript(QStringLiteral("hostile_workbook.py"),
                     { path, QStringLiteral("rawsheet"), sheet }),
            0);
        WorkbookReader::Limits limits;
        limits.maxRowCells = maxCells;
        limits.maxRowChars = maxChars;
        WorkbookReader reader(limits);
        QVERIFY2(reader.openRows(path), qPrintable(reader.errorString()));
        QString got;
        WorkbookRow row;
        while (reader.nextRow(&row)) {
            got += QString::number(row.number()) + QLatin1Char(':');
            // A row that is too large still has its number, so the caller can say which one was
            // dropped. Its lastColumn() has to be 0 as well: otherwise the loop below would add
            // commas or texts and "2:too large;" would not match.
            if (row.isTooLarge()) {
                QCOMPARE(row.cellCount(), 0);
                got += QStringLiteral("too large");
            }
            QStringList texts;
            for (int c = 1; c <= row.lastColumn(); ++c)
                texts << row.cell(c).text;
            got += texts.join(QLatin1Char(',')) + QLatin1Char(';');
        }
        QVERIFY2(reader.errorString().isEmpty(), qPrintable(reader.errorString()));
        QCOMPARE(got, rows);

        // The same file and limits go through open(), which promises the whole sheet and so must
        // fail where row by row reading just marks the row. The message has to name row 2.
        WorkbookReader whole(limits);
        const bool tooLarge = rows.contains(QLatin1String("too large"));
        QCOMPARE(whole.open(path), !tooLarge);
        if (tooLarge)
            QVERIFY2(whole.errorString().contains(QLatin1String("row 2")),
                qPrintable(whole.errorString()));
    }

    // A shared string of 250 million characters is refused once the text
    // passes a cell's length: the part is read as it is unpacked, never held
    // whole, so the refusal takes a few megabytes at most.
    void hugeSharedStringIsRefusedEarly()
    {
        const QString path = makeHostile(QStringLiteral("hugeshared"));
        QVERIFY(!path.isEmpty());
        // The peak is reset after the workbook has been made and right before the reader starts,
        // so that memory used earlier does not hide or inflate what the refusal costs.
        QVERIFY2(lvtest::resetPeakRss(), "the peak memory cannot be reset (/proc/self/clear_refs)");
        const double before = lvtest::peakRssSinceResetMiB();
        WorkbookReader reader;
        // Shared strings are read while the workbook is being opened, so the refusal comes here
        // and not at the first row.
        QVERIFY(!reader.openRows(path));
        const double peak = lvtest::peakRssSinceResetMiB() - before;
        QVERIFY2(reader.errorString().contains(QLatin1String("too long")),
            qPrintable(reader.errorString()));
        // Held whole, 250 million characters would take about 238 MiB at one byte each and twice
        // that in a QString. A limit of 100 MiB thus catches any full copy and leaves ample room
        // for normal variation.
        QVERIFY2(peak < 100, qPrintable(QStringLiteral("peak +%1 MiB").arg(peak)));
        qInfo("refusing the 250-million-character string: peak +%.1f MiB", peak);
    }

    void hugeSharedStringIndexesGiveNoCell()
    {
        const QString path = makeHostile(QStringLiteral("hugeindex"));
        QVERIFY(!path.isEmpty());
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        // The first two cells point at shared strings that do not exist. They count as absent and
        // do not make the file fail, and the third cell after them still keeps its column.
        QCOMPARE(reader.cellCount(), 1);
        QVERIFY(!reader.hasCell(1, 1));
        QVERIFY(!reader.hasCell(1, 2));
        QCOMPARE(reader.cell(1, 3).text, QStringLiteral("a"));
    }

    void longestCellTextIsRead()
    {
        // The longest text a cell may hold is read whole.
        QString text(WorkbookReader::MaxCellText, QLatin1Char('z'));
        const QString path = m_dir.filePath(QStringLiteral("longest.xlsx"));
        // The text goes into the JSON without escaping, which works because it consists of nothing
        // but the letter z. Other texts should be built as in sharedStringsComeBackWhole().
        QVERIFY(runScript(QStringLiteral("make_workbook.py"),
                    { path,
                        QStringLiteral("{\"sheets\": [{\"name\": \"S\", \"cells\": "
                                       "[[1, 1, \"%1\", \"s\", \"\"]]}]}")
                            .arg(text) })
            == 0);
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(1, 1).text, text);
    }

    // Shared strings are held as one run of text: each comes back whole,
    // characters of two code units and the longest text included.
    void sharedStringsComeBackWhole()
    {
        // The order matters: short strings follow both the emoji and the longest text, so a wrong
        // length for either would shift the ones after it. "a\U0001F600b" is three characters but
        // four code units in a QString, and counting characters would be off by one.
        const QStringList texts { QStringLiteral("Ёлка"), QStringLiteral("a\U0001F600b"),
            QString(WorkbookReader::MaxCellText, QLatin1Char('q')), QStringLiteral("x"),
            QStringLiteral("\u4E2D\u6587") };
        QJsonArray cells;
        // The string at index i goes to row i + 1 of column 1, where the loop at the end looks for
        // it.
        for (int i = 0; i < texts.size(); ++i)
            cells.append(QJsonArray { i + 1, 1, texts.at(i), QStringLiteral("s"), QString() });
        const QJsonObject spec { { "sheets",
            QJsonArray { QJsonObject { { "name", "S" }, { "cells", cells } } } } };
        const QString path = m_dir.filePath(QStringLiteral("shared.xlsx"));
        QCOMPARE(runScript(QStringLiteral("make_workbook.py"),
                     { path, QString::fromUtf8(QJsonDocument(spec).toJson()) }),
            0);
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(reader.cell(i + 1, 1).text, texts.at(i));
    }

    // Many shared strings fill several blocks of the run of text; each is
    // found by its index.
    void sharedStringsAcrossBlocks()
    {
        const QString path = makeHostile(QStringLiteral("countedstrings"));
        QVERIFY(!path.isEmpty());
        WorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        // The picks include the first string and go up to index 99999, so at least 100,000 strings
        // are held. Cell k + 1 of row 1 shows the string with the k-th of these indexes.
        const QList<int> shown { 0, 12345, 33333, 77777, 99999 };
        // The text is built from the index: 12345 gives "s012345" and fifteen times U+0436, 22
        // code units but 37 bytes in UTF-8. Mixing up the two lengths, or two neighbouring
        // strings, would therefore show.
        for (int k = 0; k < shown.size(); ++k)
            QCOMPARE(reader.cell(1, k + 1).text,
                QStringLiteral("s%1").arg(shown.at(k), 6, 10, QLatin1Char('0'))
                    + QString(15, QChar(0x0436)));
    }

    void hostile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, errorPart);
        QFETCH(qint64, partCap);
        const QString path = makeHostile(kind);
        QVERIFY(!path.isEmpty());
        WorkbookReader::Limits limits;
        limits.maxPartBytes = partCap;
        // Low enough for "manycells" to run into it, while the other kinds have to fail for their
        // own reason, as errorPart checks.
        limits.maxCells = 500;
        WorkbookReader reader(limits);
        QVERIFY(!reader.open(path));
        // An empty errorPart is contained in any text, so this check is what demands that a
        // refusal always comes with a reason.
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY2(reader.errorString().contains(errorPart), qPrintable(reader.errorString()));
        // A refused file must leave nothing behind, even if cells had been read before the fault
        // was found. A caller that ignored the result would then see an empty sheet and not half
        // of one.
        QCOMPARE(reader.cellCount(), 0);
        QCOMPARE(reader.lastRow(), 0);
        QVERIFY(reader.cell(1, 1).isEmpty());
    }

    void rowByRowGivesWhatOpenGives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("1900 dates") << "1900";
        QTest::newRow("1904 dates") << "1904";
        QTest::newRow("no references, no styles") << "minimal";
    }

    void rowByRowGivesWhatOpenGives()
    {
        QFETCH(QString, kind);
        // The two date systems reuse the fixtures made at the start; any other kind is built by
        // the hostile script.
        const QString path = kind == QLatin1String("1900") ? m_fixture1900
            : kind == QLatin1String("1904")                ? m_fixture1904
                                                           : makeHostile(kind);
        WorkbookReader whole;
        QVERIFY2(whole.open(path), qPrintable(whole.errorString()));
        WorkbookReader rows;
        QVERIFY2(rows.openRows(path), qPrintable(rows.errorString()));
        QCOMPARE(rows.sheetName(), whole.sheetName());
        QCOMPARE(rows.uses1904Dates(), whole.uses1904Dates());
        // openRows() keeps no cells in the reader. They reach the caller through the WorkbookRow
        // alone, so memory does not grow with the sheet.
        QCOMPARE(rows.cellCount(), 0);
        WorkbookRow row;
        int cells = 0;
        int previous = 0;
        while (rows.nextRow(&row)) {
            // Row numbers start above 0 and strictly rise. Rows may be skipped, but none comes
            // twice or out of order.
            QVERIFY(row.number() > previous);
            previous = row.number();
            for (int c = 1; c <= row.lastColumn(); ++c) {
                // Columns without a cell are compared too, so a gap has to be a gap in both ways
                // of reading.
                QCOMPARE(row.hasCell(c), whole.hasCell(row.number(), c));
                const WorkbookCell a = row.cell(c), b = whole.cell(row.number(), c);
                QCOMPARE(a.type, b.type);
                QCOMPARE(a.text, b.text);
                QCOMPARE(a.isDate, b.isDate);
                QCOMPARE(a.dateTime, b.dateTime);
            }
            cells += row.cellCount();
        }
        QVERIFY2(rows.errorString().isEmpty(), qPrintable(rows.errorString()));
        // The loop compares just the rows it is given, so a row that was dropped would go
        // unnoticed there. The last row number and the sum of the cells close that hole.
        QCOMPARE(previous, whole.lastRow());
        QCOMPARE(cells, whole.cellCount());
    }

    // Row by row, damage shows only when the rows get there: the rows
    // before it are handed out, then the reading stops with the reason.
    void lateDamageShowsWhenTheRowsGetThere_data()
    {
        QTest::addColumn<QString>("kind");
        // For "latebadxml" this is the exact number of rows before the break; for "corrupt" it is
        // an upper bound, since the test does not fix where the reading stops.
        QTest::addColumn<int>("soundRows");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("sheet breaks off") << "latebadxml" << 200 << "sheet part";
        QTest::newRow("checksum mismatch") << "corrupt" << 299 << "damaged";
    }

    void lateDamageShowsWhenTheRowsGetThere()
    {
        QFETCH(QString, kind);
        QFETCH(int, soundRows);
        QFETCH(QString, errorPart);
        const QString path = makeHostile(kind);
        QVERIFY(!path.isEmpty());
        WorkbookReader whole;
        // open() reads the whole sheet and so meets the damage at once, while openRows() below has
        // to succeed on the same file.
        QVERIFY(!whole.open(path));
        QVERIFY2(whole.errorString().contains(errorPart), qPrintable(whole.errorString()));

        WorkbookReader rows;
        QVERIFY2(rows.openRows(path), qPrintable(rows.errorString()));
        WorkbookRow row;
        int count = 0;
        while (rows.nextRow(&row))
            ++count;
        QVERIFY2(rows.errorString().contains(errorPart), qPrintable(rows.errorString()));
        QVERIFY(count <= soundRows);
        if (kind == QLatin1String("latebadxml"))
            QCOMPARE(count, soundRows);
        // Once the reading has failed, a further call must not resume or start over, and the row
        // stays reset.
        QVERIFY(!rows.nextRow(&row)); // stays at the end
        QCOMPARE(row.number(), 0);
    }

    // The markup a sheet may carry beyond what spreadsheet programs usually
    // write, each cell as "row,column=text" (or the start of the error).
    void sheetMarkup_data()
    {
        QTest::addColumn<QString>("sheetXml");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("cells");
        const QString ns
            = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        // Both values go into one arg() call, which fills the two places in a single pass. With
        // chained calls a "%" and a digit inside ns or rows could be taken for a place to fill.
        auto sheet = [&](const QString &rows) {
            return QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
                .arg(ns, rows);
        };
        QTest::newRow("prefixed elements") << QStringLiteral(
            "<x:worksheet xmlns:x=\"%1\"><x:sheetData><x:row r=\"1\">"
            "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Иван</x:t></x:is></x:c>"
            "<x:c r=\"B1\"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>")
                                                  .arg(ns)
                                           << QString() << "1,1=Иван;1,2=2;";
        // A prefix that was never declared breaks the XML namespace rules, so an error is expected
        // and not an empty sheet.
        QTest::newRow("unbound prefix")
            << QStringLiteral("<x:worksheet><x:sheetData/></x:worksheet>") << QString()
            << "error: sheet part";
        // The text runs are joined without anything between them and the blank after the second is
        // kept. The rPh element holds a reading aid, whose text must not end up in the cell.
        QTest::newRow("rich inline string, phonetic run left out") << sheet(
            "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Жир</t></r>"
            "<r><t xml:space=\"preserve\">ный </t></r><rPh sb=\"0\" eb=\"1\"><t>ФОН</t>"
            "</rPh></is></c></row>") << QString() << "2,3=Жирный ;";
        // The formula in the f element stays out of the text. The value is put together from a
        // CDATA section, a character reference (1048 is the Cyrillic И) and an entity, which a
        // parser may deliver in separate pieces.
        QTest::newRow("CDATA, character and entity references")
            << sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2&amp;\"&lt;\"</f>"
                     "<v><![CDATA[a<b]]>&#1048;&amp;</v></c></row>")
            << QString() << "1,1=a<bИ&;";
        // "_x000D_" stands for a carriage return, and "_x005F_" for an underscore that keeps the
        // following "x000D_" from being read as an escape. The decoded result must not be decoded
        // a second time. The cell in B1 shows that formula strings follow the same rule.
        QTest::newRow("escaped characters") << sheet(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x000D_</t></is>"
            "</c><c r=\"B1\" t=\"str\"><v>_x0041_</v></c></row>")
                                            << QString() << "1,1=a\rb_x000D_;1,2=A;";
        // A cell without a reference takes the column after the one before it, so C4 is followed
        // by column 4. A row without a number follows row 4 as row 5 and starts again at column 1.
        QTest::newRow("cells without references follow the row") << sheet(
            "<row r=\"4\"><c r=\"C4\"><v>1</v></c><c><v>2</v></c></row>"
            "<row><c t=\"b\"><v>1</v></c></row>") << QString() << "4,3=1;4,4=2;5,1=true;";
        // The declared encoding and the one passed to the script, which Python calls cp1251, have
        // to agree, or the bytes in the file would not match the declaration.
        QTest::newRow("single-byte encoding")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")
                + sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Щукин</t></is></c></row>")
            << QStringLiteral("cp1251") << "1,1=Щукин;";
        QTest::newRow("UTF-16") << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")
                + sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ёж</t></is></c></row>")
                                << QStringLiteral("utf-16") << "1,1=Ёж;";
    }

    void sheetMarkup()
    {
        QFETCH(QString, sheetXml);
        QFETCH(QString, encoding);
        QFETCH(QString, cells);
        const QString path
            = m_dir.filePath(QStringLiteral("raw-%1.xlsx").arg(QTest::currentDataTag()));
        QStringList args { path, QStringLiteral("rawsheet"), sheetXml };
        // The encoding is an optional last argument, left out when the table has none.
        if (!encoding.isEmpty())
            args << encoding;
        QCOMPARE(runScript(QStringLiteral("hostile_workbook.py"), args), 0);
        WorkbookReader reader;
        // This has to succeed in the error case as well: faulty markup in the sheet shows up when
        // rows are asked for, not on opening.
        QVERIFY2(reader.openRows(path), qPrintable(reader.errorString()));
        QString got;
        WorkbookRow row;
        while (reader.nextRow(&row)) {
            for (int c = 1; c <= row.lastColumn(); ++c) {
                if (row.hasCell(c))
                    got += QStringLiteral("%1,%2=%3;")
                               .arg(row.number())
                               .arg(c)
                               .arg(row.cell(c).text);
            }
        }
        // The error is added after the cells already read. As an error case is compared from the
        // start of the text, it also demands that no cell came before the error.
        if (!reader.errorString().isEmpty())
            got += QStringLiteral("error: ") + reader.errorString();
        // An error is compared by its beginning alone, so the rest of the message, such as the
        // parser's own wording, may vary.
        if (cells.startsWith(QLatin1String("error:")))
            QVERIFY2(got.startsWith(cells), qPrintable(got));
        else
            QCOMPARE(got, cells);
    }

    void missingFile()
    {
        WorkbookReader reader;
        // Nothing creates a file of this name in m_dir, so the open must fail with a reason and
        // not give an empty workbook.
        QVERIFY(!reader.open(m_dir.filePath(QStringLiteral("nothing.xlsx"))));
        QVERIFY(!reader.errorString().isEmpty());
    }

    void reopenClearsEarlierCells()
    {
        WorkbookReader reader;
        QVERIFY(reader.open(m_fixture1900));
        QVERIFY(reader.cellCount() > 0);
        // The same reader is used again on purpose: a failed open must drop the cells and the
        // sheet name of the earlier file, or old data could pass for the contents of the new one.
        QVERIFY(!reader.open(makeHostile(QStringLiteral("text"))));
        QCOMPARE(reader.cellCount(), 0);
        QVERIFY(reader.sheetName().isEmpty());
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
LV_TEST_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
