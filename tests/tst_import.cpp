// The spreadsheet import: workbooks made by openpyxl imported into a fresh
// register database.

#include "benchutil.h"
#include "database.h"
#include "databasefixture.h"
#include "diskfile.h"
#include "filesizelimit.h"
#include "modalanswerer.h"
#include "numbertext.h"
#include "samplerecords.h"
#include "spreadsheetimport.h"
#include "spreadsheetruns.h"
#include "testenvironment.h"
#include "workbook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <optional>

namespace {

// A sheet description for make_workbook.py.
struct SheetSpec
{
    QString name = QStringLiteral("Лист");
    // Each cell is an array of five: row, column, value, a letter for the kind ("s" text, "n"
    // number, "d" date) and a number format. Rows and columns count from 1. Setting a cell again
    // appends a second entry and does not replace the first; tests such as currentLayout, which
    // overwrite a header cell, need the later entry to win in the workbook.
    QJsonArray cells;

    SheetSpec &text(int row, int column, const QString &value)
    {
        cells.append(QJsonArray{row, column, value, QStringLiteral("s"), QString()});
        return *this;
    }
    // An empty format means that the test asks for none. The import treats such a number
    // differently from one with a format of zeros, so the default matters to the tests of number
    // cells.
    SheetSpec &number(int row, int column, double value, const QString &format = QString())
    {
        cells.append(QJsonArray{row, column, value, QStringLiteral("n"), format});
        return *this;
    }
    // The date travels as ISO text because JSON has no date type; the kind "d" marks it as a real
    // date cell, in contrast to a date typed as text through text().
    SheetSpec &date(int row, int column, const QString &iso,
                    const QString &format = QStringLiteral("DD.MM.YYYY"))
    {
        cells.append(QJsonArray{row, column, iso, QStringLiteral("d"), format});
        return *this;
    }
    // Texts from column 1 on; empty strings leave the cell out.
    SheetSpec &row(int r, const QStringList &texts)
    {
        for (int c = 0; c < texts.size(); ++c) {
            // An empty string means a missing cell, not a cell with an empty text. Tests use it to
            // leave a gap that a later call of date() or number() fills.
            if (!texts.at(c).isEmpty())
                text(r, c + 1, texts.at(c));
        }
        return *this;
    }
};

// The position in this list plus one is the column number the tests use: 4 is the date of birth, 5
// the blank number, 8 the class, 11 the order number, 12 the registration number, 13 the
// additional information. Subjects and marks alternate from column 14 on, so 14 and 15 are the
// first pair, 16 and 17 the second.
QStringList currentHeader()
{
    return {"Фамилия", "Имя", "Отчество", "Дата рождения", "Номер бланка", "Год окончания",
            "Дата выдачи", "Класс", "Буква класса", "Дата приказа", "Номер приказа",
            "Рег. номер", "Доп. сведения", "Предмет", "Оценка"};
}

// Two columns fewer than the current header: the class letter and the additional information are
// missing. That moves the order date to column 9, the order number to 10, the registration number
// to 11 and the first subject with its mark to 12 and 13.
QStringList olderHeader()
{
    return {"Фамилия", "Имя", "Отчество", "Дата рождения", "Номер бланка", "Год окончания",
            "Дата выдачи", "Класс", "Дата приказа", "Номер приказа", "Рег. номер", "Предмет",
            "Оценка"};
}

// Rows of a query as lists of texts; NULL shows as "<NULL>".
QList<QStringList> rows(const QString &sql)
{
    // A statement that fails gives an empty list and no message, so a comparison against expected
    // rows fails while one against an empty list would pass.
    QList<QStringList> result;
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(sql))
        return result;
    while (q.next()) {
        QStringList r;
        // NULL and an empty text both turn into "" through toString(), which is why the null check
        // comes first: the tests have to tell a column left unset from one set to an empty text.
        for (int i = 0; i < q.record().count(); ++i)
            r << (q.isNull(i) ? QStringLiteral("<NULL>") : q.value(i).toString());
        result << r;
    }
    return result;
}

// value(0) on an empty list gives a default value, so a failed query counts as 0 and does not stop
// the test.
int count(const QString &table)
{
    return rows(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0).value(0).toInt();
}

} // namespace

// Each test builds a workbook, imports it and compares the database tables with the expected rows.
// Tests that call SpreadsheetImport::importFile() look at the result and the stored data alone;
// those that go through SpreadsheetRuns also cover the message box, the refresh callback and the
// opened log, and need a ModalAnswerer to close the box.
class TestImport : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run and goes with the object. Files made by earlier tests are
    // still in it, so a test that needs a file to be absent has to remove it itself.
    QTemporaryDir m_dir;
    // The addresses passed to the desktop services, collected by openUrl() in place of starting a
    // viewer. An empty list after an import shows that no log was opened.
    QList<QUrl> m_opened;
    int m_refreshed = 0;
    // Not reset in init(), unlike the two members above it, so numbered workbooks keep distinct
    // names within the shared directory.
    int m_fileCounter = 0;

    // The index of the active sheet counts from 0: 1 makes the second sheet active. The sheet
    // descriptions go to the Python script as one JSON argument after the target path. If the
    // script can't be read or ends with an error, the result is an empty path and the script's
    // error output is printed as a warning, so callers either check the path or let the import of
    // it fail their comparisons.
    QString makeWorkbook(const QList<SheetSpec> &sheets, int active = 0, bool date1904 = false)
    {
        QJsonArray list;
        for (const SheetSpec &s : sheets)
            list.append(QJsonObject{{"name", s.name}, {"cells", s.cells}});
        const QJsonObject spec{{"active", active}, {"date1904", date1904}, {"sheets", list}};
        const QString path = m_dir.filePath(QStringLiteral("import-%1.xlsx").arg(++m_fileCounter));
        QFile script(lvtest::testData(QStringLiteral("xlsx/make_workbook.py")));
        if (!script.open(QIODevice::ReadOnly))
            return QString();
        QByteArray err;
        const int rc = lvtest::runPython(QString::fromUtf8(script.readAll()),
                                         {path, QString::fromUtf8(QJsonDocument(spec).toJson())},
                                         nullptr, &err);
        if (rc != 0)
            qWarning("%s", err.constData());
        return rc == 0 ? path : QString();
    }

    // A workbook of the fixture script of hostile files; its output in *out.
    QString makeHostile(const QStringList &kindAndArguments, QByteArray *out = nullptr)
    {
        // The counter is shared with makeWorkbook(); the different prefix and the running number
        // keep the two kinds of files apart.
        const QString path = m_dir.filePath(QStringLiteral("hostile-%1.xlsx").arg(++m_fileCounter));
        QFile script(lvtest::testData(QStringLiteral("xlsx/hostile_workbook.py")));
        if (!script.open(QIODevice::ReadOnly))
            return QString();
        QByteArray err;
        // The path comes first, then the kind of workbook, then that kind's own arguments, in the
        // order the caller lists them. What the script prints reaches the caller through out;
        // workbookBounds reads the ratio from it.
        const int rc = lvtest::runPython(QString::fromUtf8(script.readAll()),
            QStringList { path } + kindAndArguments, out, &err);
        if (rc != 0)
            qWarning("%s", err.constData());
        return rc == 0 ? path : QString();
    }

    // Runs the import as the Import action does once the file is chosen,
    // answering the box that must appear.
    SpreadsheetImport::Result runImport(const QString &path, const QString &expectedBoxText)
    {
        // The answer has to be registered before the import starts, because the call does not
        // return while the box is open and nothing else would press its button.
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, expectedBoxText);
        const SpreadsheetImport::Result result
            = SpreadsheetRuns::runImportFile(nullptr, path, [this] { ++m_refreshed; });
        if (!answerer.allAnswered())
            qWarning("%s", qPrintable(answerer.report()));
        // QVERIFY2 leaves its function with a bare return, which does not compile in a function
        // that returns a value. Inside a lambda without a result it does. The failure is recorded,
        // but only the lambda ends: runImport still returns the result and the calling test goes
        // on.
        [&] { QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report())); }();
        return result;
    }

public slots:
    // Called by name through the URL handler set in initTestCase(), so it has to remain a slot
    // with this signature. It stands among the public slots because Qt Test takes the private ones
    // for tests.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // From here on, opening a file address ends up in openUrl(), and no program of the desktop
        // is started during the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    // Qt Test calls this before each test and also before each data row, so every row starts with
    // an empty register, cleared records of what was opened and refreshed, and no log on the disk.
    // The checks that an import wrote no log depend on the removal in the last line.
    void init()
    {
        QVERIFY(lvtest::DatabaseFixture::freshDatabase());
        m_opened.clear();
        m_refreshed = 0;
        QFile::remove(SpreadsheetImport::logPath());
    }

    void currentLayout()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        s.text(1, 13, QStringLiteral("  Доп.   сведения ")); // blanks do not matter
        // Columns 14 to 21 hold four pairs: algebra with 5, physics without a mark, chemistry with
        // 4, music with a word for a mark. The empty mark in column 17 does not end the row, since
        // the name beside it is filled. Columns 4 and 10 are left out here and set as a date cell
        // and a number below. The blanks around the 9 are there to be trimmed.
        s.row(2, {"Иванов", "Иван", "Иванович", "", "А-123456", "2021", "05.03.2021", " 9 ", "Б",
                  "", "15-у", "77", "Похвальный лист", "Алгебра", "5", "Физика", "", "Химия",
                  "4", "Музыка", "зачтено"});
        s.date(2, 4, QStringLiteral("2005-11-30"));   // a date cell
        s.number(2, 10, 44316);                       // a serial number as a plain number
        // Columns 22 and 23 are both empty, which ends the list of subjects, so the text in column
        // 24 must not turn up among the details.
        s.text(2, 24, QStringLiteral("за двумя пустыми")); // after the row's end
        s.row(3, {"Петрова", "Анна"});
        s.text(3, 14, QStringLiteral("Литература"));
        s.number(3, 15, 4);
        const QString path = makeWorkbook({s});
        QVERIFY(!path.isEmpty());

        // The box speaks of errors because the second record lacks its three dates; both records
        // are stored all the same.
        const auto result = runImport(path, QStringLiteral("Импорт завершён с ошибками."));
        QVERIFY(result.currentLayout);
        QCOMPARE(result.recordsStored, 2);
        QCOMPARE(m_refreshed, 1);

        const auto docs = rows(QStringLiteral(
            "SELECT fio1, fio2, fio3, birthDate, zelNumber, finishYear, issueDate, classNumber, "
            "classLetter, protocolDate, protocolNumber, regNumber, addInfo, isTemplate, "
            "isDuplicate, isExcellent, fio1_, comment, editDate FROM ZelDocuments ORDER BY zelId"));
        QCOMPARE(docs.size(), 2);
        // The order date was the plain number 44316, a count of days in the 1900 date system,
        // where 44197 is the first of January 2021. The remaining 119 days lead to 2021-04-30.
        QCOMPARE(docs.at(0), QStringList({"Иванов", "Иван", "Иванович", "2005-11-30", "А-123456",
                                          "2021", "2021-03-05", "9", "Б", "2021-04-30", "15-у",
                                          "77", "Похвальный лист", "0", "0", "0", "<NULL>",
                                          "<NULL>", "<NULL>"}));
        // The second row has no dates and no class: NULL dates and three
        // error lines, class 0 without one.
        QCOMPARE(docs.at(1).mid(0, 13),
                 QStringList({"Петрова", "Анна", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>",
                              "0", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>"}));
        QCOMPARE(result.errorLines,
                 QStringList({"В строке 3 не удалось распознать столбец 'Дата рождения' []\n",
                              "В строке 3 не удалось распознать столбец 'Дата выдачи' []\n",
                              "В строке 3 не удалось распознать столбец 'Дата приказа' []\n"}));

        // The left join keeps a subject whose record does not exist, showing it with NULL in the
        // first two columns; an inner join would hide it. Sorting by detId gives the order in
        // which the subjects were stored.
        const auto subjects = rows(QStringLiteral(
            "SELECT d.zelId = z.zelId, z.fio1, d.name, d.rate FROM ZelDetails d "
            "LEFT JOIN ZelDocuments z ON z.zelId = d.zelId ORDER BY d.detId"));
        QCOMPARE(subjects,
                 QList<QStringList>({{"1", "Иванов", "Алгебра", "5"},
                                     {"1", "Иванов", "Физика", "<NULL>"},
                                     {"1", "Иванов", "Химия", "4"},
                                     {"1", "Иванов", "Музыка", "зачтено"},
                                     {"1", "Петрова", "Литература", "4"}}));
        // The log was written and opened.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(SpreadsheetImport::logPath())});
    }

    void olderLayout()
    {
        SheetSpec s;
        s.row(1, olderHeader());
        s.text(1, 13, QStringLiteral("доп. сведения")); // other letter case: the older layout
        // In this layout the first subject stands in column 12 and its mark in 13. Columns 14 and
        // 15 are empty and end the row, so the pair in 16 and 17 is not stored. The dates come in
        // three spellings on purpose: day first with dots, and year first with dashes and with
        // slashes.
        s.row(2, {"Сидоров", "Олег", "", "01.02.2004", "Б-1", "2020", "2020-06-30", "11",
                  "2020/06/25", "3", "12", "Русский язык", "3", "", "", "Лишний", "5"});
        const QString path = makeWorkbook({s});
        const auto result = runImport(path, QStringLiteral("Импорт завершён успешно."));
        QVERIFY(!result.currentLayout);
        QVERIFY(!result.hasErrors());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QFile::exists(SpreadsheetImport::logPath()));
        // The class letter and the additional information have no column in the older layout, so
        // both stay NULL, as does the patronymic left empty in the row.
        QCOMPARE(rows(QStringLiteral(
                     "SELECT fio1, fio3, birthDate, issueDate, classNumber, classLetter, "
                     "protocolDate, protocolNumber, regNumber, addInfo FROM ZelDocuments")),
                 QList<QStringList>({{"Сидоров", "<NULL>", "2004-02-01", "2020-06-30", "11",
                                      "<NULL>", "2020-06-25", "3", "12", "<NULL>"}}));
        QCOMPARE(rows(QStringLiteral("SELECT name, rate FROM ZelDetails")),
                 QList<QStringList>({{"Русский язык", "3"}}));
    }

    void unreadableValues_data()
    {
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("storedClass");
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<QString>("storedRate");
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("all readable") << "11" << "05.03.2007" << "2" << "11" << "2007-03-05" << "2"
                                      << QStringList();
        // The text "39146" is taken as a day count as well: 39083 is the first of January 2007,
        // and 63 days later is the fifth of March.
        QTest::newRow("serial date text") << "9" << "39146" << "зачтено" << "9" << "2007-03-05"
                                          << "зачтено" << QStringList();
        // A class has to be a number as a whole. The 11 in front of the letter is not salvaged:
        // the class is stored as 0 and the original text is quoted in the error line.
        QTest::newRow("class with a letter")
            << "11А" << "05.03.2007" << "4" << "0" << "2007-03-05" << "4"
            << QStringList{"В строке 2 не удалось распознать столбец 'Класс' [11А]\n"};
        QTest::newRow("impossible date")
            << "9" << "31.02.2007" << "4" << "9" << "<NULL>" << "4"
            << QStringList{"В строке 2 не удалось распознать столбец 'Дата рождения' [31.02.2007]\n"};
        QTest::newRow("ISO date") << "9"
                                  << "2007-03-05"
                                  << "4"
                                  << "9"
                                  << "2007-03-05"
                                  << "4" << QStringList();
        // 2000 is divisible by 400 and so a leap year, while 2001 in the next row is not, and the
        // same day and month are refused there.
        QTest::newRow("leap day") << "9"
                                  << "29.02.2000"
                                  << "4"
                                  << "9"
                                  << "2000-02-29"
                                  << "4" << QStringList();
        QTest::newRow("leap day of a common year")
            << "9"
            << "29.02.2001"
            << "4"
            << "9"
            << "<NULL>"
            << "4"
            << QStringList {
                   "В строке 2 не удалось распознать столбец 'Дата рождения' [29.02.2001]\n"
               };
        QTest::newRow("ISO date that does not exist")
            << "9"
            << "2007-02-30"
            << "4"
            << "9"
            << "<NULL>"
            << "4"
            << QStringList {
                   "В строке 2 не удалось распознать столбец 'Дата рождения' [2007-02-30]\n"
               };
        QTest::newRow("day zero")
            << "9"
            << "00.03.2007"
            << "4"
            << "9"
            << "<NULL>"
            << "4"
            << QStringList {
                   "В строке 2 не удалось распознать столбец 'Дата рождения' [00.03.2007]\n"
               };
        // Dashes occur in both orders. With two digits in front the date is read day first, so
        // "05-03-2007" is the fifth of March, the same day as "2007-03-05" above.
        QTest::newRow("dashes") << "9"
                                << "05-03-2007"
                                << "4"
                                << "9"
                                << "2007-03-05"
                                << "4" << QStringList();
        // The comparison of the mark is exact: "зачтено" is accepted in the row further up, the
        // same word with a capital letter is not. A refused mark costs the subject its mark but
        // not its place, so it is stored with NULL.
        QTest::newRow("capitalised mark") << "9" << "05.03.2007" << "Зачтено" << "9" << "2007-03-05"
                                          << "<NULL>"
                                          << QStringList{"В строке 2 не удалось распознать оценку для предмета 'Алгебра'\n"};
        QTest::newRow("mark word") << "9" << "05.03.2007" << "отлично" << "9" << "2007-03-05" << "<NULL>"
                                   << QStringList{"В строке 2 не удалось распознать оценку для предмета 'Алгебра'\n"};
        QTest::newRow("mark 5+") << "9" << "05.03.2007" << "5+" << "9" << "2007-03-05" << "<NULL>"
                                 << QStringList{"В строке 2 не удалось распознать оценку для предмета 'Алгебра'\n"};
        QTest::newRow("mark 6") << "9" << "05.03.2007" << "6" << "9" << "2007-03-05" << "<NULL>"
                                << QStringList{"В строке 2 не удалось распознать оценку для предмета 'Алгебра'\n"};
    }

    void unreadableValues()
    {
        QFETCH(QString, classText);
        QFETCH(QString, dateText);
        QFETCH(QString, mark);
        QFETCH(QString, storedClass);
        QFETCH(QString, storedDate);
        QFETCH(QString, storedRate);
        QFETCH(QStringList, errors);

        SheetSpec s;
        s.row(1, currentHeader());
        // All other columns hold valid values, so the error lines can come from the three values
        // under test alone, and the whole list can be compared.
        s.row(2, {"Иванов", "Иван", "Иванович", dateText, "1", "2007", "01.07.2007", classText, "",
                  "30.06.2007", "1", "1", "", "Алгебра", mark});
        const auto result = SpreadsheetImport::importFile(makeWorkbook({s}));
        QCOMPARE(result.errorLines, errors);
        QCOMPARE(rows(QStringLiteral("SELECT classNumber, birthDate FROM ZelDocuments")),
                 QList<QStringList>({{storedClass, storedDate}}));
        QCOMPARE(rows(QStringLiteral("SELECT rate FROM ZelDetails")),
                 QList<QStringList>({{storedRate}}));
    }

    void rowEnd_data()
    {
        QTest::addColumn<QStringList>("behind"); // cells from column 14 on
        QTest::addColumn<QList<QStringList>>("subjects");
        QTest::newRow("nothing") << QStringList() << QList<QStringList>();
        QTest::newRow("pair") << QStringList{"Алгебра", "5"} << QList<QStringList>{{"Алгебра", "5"}};
        QTest::newRow("empty mark inside")
            << QStringList{"Алгебра", "", "Химия", "4"}
            << QList<QStringList>{{"Алгебра", "<NULL>"}, {"Химия", "4"}};
        // An empty name next to a filled mark is still a pair and does not end the row; the
        // following pair is read as usual.
        QTest::newRow("empty name inside")
            << QStringList{"Алгебра", "5", "", "3", "Химия", "4"}
            << QList<QStringList>{{"Алгебра", "5"}, {"", "3"}, {"Химия", "4"}};
        // Here columns 16 and 17 are empty together. That is the end of the row, and the chemistry
        // pair in 18 and 19 is left unread.
        QTest::newRow("two empty cells end the row")
            << QStringList{"Алгебра", "5", "", "", "Химия", "4"} << QList<QStringList>{{"Алгебра", "5"}};
        QTest::newRow("name without mark at the end")
            << QStringList{"Алгебра", "5", "Химия"} << QList<QStringList>{{"Алгебра", "5"}, {"Химия", "<NULL>"}};
    }

    void rowEnd()
    {
        QFETCH(QStringList, behind);
        QFETCH(QList<QStringList>, subjects);
        SheetSpec s;
        s.row(1, currentHeader());
        // Exactly 13 values, up to the additional information, so that the cells from the data row
        // start in column 14. They have to be valid as well, because the test expects an import
        // without errors.
        QStringList row{"Иванов", "Иван", "Иванович", "01.01.2005", "1", "2021", "01.07.2021",
                        "11", "А", "30.06.2021", "1", "1", "сведения"};
        row << behind;
        s.row(2, row);
        const auto result = SpreadsheetImport::importFile(makeWorkbook({s}));
        QVERIFY(!result.hasErrors());
        // COALESCE makes a missing name read as an empty text, whether the column holds NULL or
        // "". The mark is not treated this way, so a missing one shows as <NULL>.
        QCOMPARE(rows(QStringLiteral("SELECT COALESCE(name, ''), rate FROM ZelDetails ORDER BY detId")),
                 subjects);
    }

    // The active sheet is read, as ever; when it gives no record row the
    // box names it and nothing else happens.
    void sheetWithoutRecordsIsNamed_data()
    {
        QTest::addColumn<QString>("activeContent"); // "empty", "header", "gap"
        QTest::addColumn<QString>("sheet");
        QTest::newRow("empty active sheet before the data") << "empty" << QStringLiteral("Лист1");
        QTest::newRow("header only") << "header" << QStringLiteral("Выпуск 2024");
        // Row 2 ends the records: rows below an empty one are not read.
        QTest::newRow("empty second row") << "gap" << QStringLiteral("Выпуск 2024");
    }

    void sheetWithoutRecordsIsNamed()
    {
        QFETCH(QString, activeContent);
        QFETCH(QString, sheet);
        SheetSpec data;
        data.name = QStringLiteral("Выпуск 2024");
        data.row(1, currentHeader());
        // With "header" the sheet gets no row below its heading. With "gap" the record goes to row
        // 3 and row 2 stays empty. With "empty" it goes to row 2 as usual, but on a sheet that is
        // not the active one.
        if (activeContent != QLatin1String("header"))
            data.row(activeContent == QLatin1String("gap") ? 3 : 2,
                { "Иванов", "Иван", "", "01.01.2005", "1", "", "01.07.2021", "9", "", "01.07.2021",
                    "", "", "", "Алгебра", "5" });
        QList<SheetSpec> sheets { data };
        if (activeContent == QLatin1String("empty")) {
            SheetSpec empty;
            empty.name = QStringLiteral("Лист1");
            // makeWorkbook() makes the first sheet active by default, so the empty sheet put in
            // front is the one the import reads.
            sheets.prepend(empty);
        }
        const QString path = makeWorkbook(sheets);
        QVERIFY(!path.isEmpty());

        ModalAnswerer answerer;
        // No text is given, so whichever message box comes is answered; its title, text and
        // buttons are compared afterwards from what the answerer saw.
        answerer.expectMessageBox(QMessageBox::Ok);
        const auto result
            = SpreadsheetRuns::runImportFile(nullptr, path, [this] { ++m_refreshed; });
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        const ModalAnswerer::Seen box = answerer.lastSeen();
        QCOMPARE(box.title, QStringLiteral("Импорт."));
        QCOMPARE(
            box.text, QStringLiteral("В листе «%1» нет записей. Записи не добавлены.").arg(sheet));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // A sheet without records is not a read error: the file counts as readable, with 0 rows
        // read. The refresh callback is not called, because the register has not changed.
        QVERIFY(result.readable);
        QCOMPARE(result.rowsRead, 0);
        QCOMPARE(count(QStringLiteral("ZelDocuments")), 0);
        QCOMPARE(m_refreshed, 0);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QFile::exists(SpreadsheetImport::logPath()));
    }

    // A clerk's list saved by a spreadsheet program holds numbers where the
    // register keeps texts: each is read as the cell shows it, and only the
    // blank, order and registration numbers without a format of zeros get
    // a line (their zeros in front may be gone).
    void numberCellsReadAsShown()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2,
            { "", "Иван", "", "01.01.2005", "", "2021", "01.07.2021", "", "А", "25.06.2021", "", "",
                "", "", "" });
        s.number(2, 1, 42); // a surname as a number
        // Ten digits under a format of eleven zeros: the cell shows 05224000101, and this text is
        // stored. Since the format supplies the leading zero, no warning line is expected, in
        // contrast to the plain 7 in the row below.
        s.number(2, 5, 5224000101, QStringLiteral("00000000000"));
        s.number(2, 8, 11); // the class
        s.number(2, 11, 1, QStringLiteral("0000"));
        s.number(2, 12, 19, QStringLiteral("\"№ \"0000")); // literal text in front
        s.number(2, 13, 12.5);
        s.number(2, 14, 123); // a subject's name
        s.number(2, 15, 5); // its mark
        s.row(3, { "Петров", "", "", "01.01.2005", "", "", "01.07.2021", "9" });
        s.number(3, 5, 7);
        s.number(3, 11, 2000000000000.0); // no exponent
        s.number(3, 12, 17, QStringLiteral("@")); // a number formatted as text
        s.number(3, 14, 4.0);
        s.text(3, 15, QStringLiteral("4"));
        s.row(4, { "Сидоров", "", "", "01.01.2005", "", "", "01.07.2021", "9", "", "25.06.2021" });
        s.number(4, 5, 7, QStringLiteral("00-00-00"));
        // Rounded to 13 first and then filled up to three places, which gives "013".
        s.number(4, 12, 12.6, QStringLiteral("000")); // rounded as shown
        const QString path = makeWorkbook({ s });
        QVERIFY(!path.isEmpty());

        const auto result = SpreadsheetImport::importFile(path);
        QCOMPARE(result.recordsStored, 3);
        QCOMPARE(rows(QStringLiteral("SELECT fio1, zelNumber, classNumber, protocolNumber, "
                                     "regNumber, addInfo FROM ZelDocuments ORDER BY zelId")),
            QList<QStringList>({ { "42", "05224000101", "11", "0001", "№ 0019", "12.5" },
                { "Петров", "7", "9", "2000000000000", "17", "<NULL>" },
                { "Сидоров", "00-00-07", "9", "<NULL>", "013", "<NULL>" } }));
        QCOMPARE(rows(QStringLiteral("SELECT name, rate FROM ZelDetails ORDER BY detId")),
            QList<QStringList>({ { "123", "5" }, { "4", "4" } }));
        // Row 2 gives no line, because its blank, order and registration numbers have formats of
        // zeros, and neither does row 4. In row 3 the three numbers lack such a format; the text
        // format "@" does not count as one. The line on the order date belongs there too, since
        // that row has no date in column 10, and the lines follow the order of the columns.
        QCOMPARE(result.errorLines,
            QStringList({ "В строке 3 столбец 'Номер бланка' записан числом (7): проверьте "
                          "ведущие нули\n",
                "В строке 3 не удалось распознать столбец 'Дата приказа' []\n",
                "В строке 3 столбец 'Номер приказа' записан числом "
                "(2000000000000): проверьте ведущие нули\n",
                "В строке 3 столбец 'Рег. номер' записан числом (17): проверьте "
                "ведущие нули\n" }));
    }

    // The older layout has the order and registration numbers one column
    // to the left.
    void numberCellsInTheOlderLayout()
    {
        SheetSpec s;
        s.row(1, olderHeader());
        s.row(2, { "Сидоров", "", "", "01.02.2004", "", "2020", "30.06.2020", "11", "25.06.2020" });
        // Columns 10 and 11 hold the order and registration numbers here. Read by the current
        // layout, 10 would be the order date and 11 the order number, so the names in the error
        // lines show that the columns were chosen by the layout.
        s.number(2, 10, 3);
        s.number(2, 11, 12);
        s.text(2, 12, QStringLiteral("Алгебра"));
        s.number(2, 13, 5);
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        QCOMPARE(rows(QStringLiteral("SELECT protocolNumber, regNumber FROM ZelDocuments")),
            QList<QStringList>({ { "3", "12" } }));
        QCOMPARE(result.errorLines,
            QStringList({ "В строке 2 столбец 'Номер приказа' записан числом (3): проверьте "
                          "ведущие нули\n",
                "В строке 2 столбец 'Рег. номер' записан числом (12): проверьте "
                "ведущие нули\n" }));
    }

    void shownNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("general whole") << 5224000101.0 << ""
                                       << "5224000101";
        QTest::newRow("general fraction") << 12.5 << ""
                                          << "12.5";
        // The sum of the two doubles is 0.30000000000000004. Fifteen significant digits drop the
        // tail and leave 0.3.
        QTest::newRow("general 15 digits") << 0.1 + 0.2 << ""
                                           << "0.3";
        QTest::newRow("general large") << 1e20 << ""
                                       << "100000000000000000000";
        QTest::newRow("general small") << 1e-7 << ""
                                       << "0.0000001";
        QTest::newRow("general negative") << -17.0 << ""
                                          << "-17";
        QTest::newRow("zeros") << 5224000101.0 << "00000000000"
                               << "05224000101";
        QTest::newRow("more digits than zeros") << 123456.0 << "0000"
                                                << "123456";
        // A half is rounded up, so 12.5 becomes 13; rounding to the nearest even number would give
        // "012".
        QTest::newRow("zeros round") << 12.5 << "000"
                                     << "013";
        QTest::newRow("negative zeros") << -5.0 << "000"
                                        << "-005";
        QTest::newRow("quoted text around") << 19.0 << "\"АБ-\"0000\" г.\""
                                            << "АБ-0019 г.";
        // The seven zeros are filled from the right across the literals between them: 1234567
        // becomes 123, an escaped dash, 45, a blank and 67 in brackets.
        QTest::newRow("escaped and plain literals") << 1234567.0 << "000\\-00 (00)"
                                                    << "123-45 (67)";
        QTest::newRow("two sections") << 7.0 << "000;-000"
                                      << "007";
        // Here the format is not followed: the number appears as it would without one, so "7" and
        // not "007.00". The rows for thousands, the text format and the unclosed quote expect the
        // same fallback.
        QTest::newRow("decimals") << 7.0 << "000.00"
                                  << "7";
        QTest::newRow("thousands") << 1234.0 << "#,##0"
                                   << "1234";
        QTest::newRow("text format") << 17.0 << "@"
                                     << "17";
        QTest::newRow("unclosed quote") << 7.0 << "\"№000"
                                        << "7";
    }

    void shownNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(NumberText::shown(value, code), shown);
    }

    // Number cells read through the import as the spreadsheet shows them:
    // the section of the format the value falls in, 15 significant digits.
    void numberCellsBySection_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        // Up to three sections, separated by semicolons: for positive numbers, for negative ones
        // and for zero. The negative section is applied to the number without its sign, so -123
        // becomes 00123 with the dash that the section itself contains, and not two dashes.
        const QString sections = QStringLiteral("00000;-00000;\"ноль\"");
        QTest::newRow("positive section") << sections << 123.0 << "00123";
        QTest::newRow("negative section, its own sign") << sections << -123.0 << "-00123";
        QTest::newRow("zero section") << sections << 0.0 << "ноль";
        // The section has brackets and no dash, so the result is "(007)"; no sign is added when a
        // section of its own covers the negative numbers.
        QTest::newRow("negative section without a sign")
            << QStringLiteral("000;(000)") << -7.0 << "(007)";
        QTest::newRow("two sections, zero in the first")
            << QStringLiteral("000;-0") << 0.0 << "000";
        // A condition replaces the choice by sign. 12 is at most 999 and takes the first section,
        // giving "012"; 1234 in the next row falls through to the second and gives "01234".
        QTest::newRow("condition holds") << QStringLiteral("[<=999]000;00000") << 12.0 << "012";
        QTest::newRow("condition fails") << QStringLiteral("[<=999]000;00000") << 1234.0 << "01234";
        // 5000 is neither below 100 nor below 1000, so the third section applies and no letter
        // appears in front. The next row, 500, meets the second condition.
        QTest::newRow("two conditions, the rest")
            << QStringLiteral("[<100]\"A\"00;[<1000]\"B\"000;0000") << 5000.0 << "5000";
        QTest::newRow("two conditions, the second")
            << QStringLiteral("[<100]\"A\"00;[<1000]\"B\"000;0000") << 500.0 << "B500";
        QTest::newRow("colour and locale")
            << QStringLiteral("[Red][$-419]000000;[Blue]-000000") << 42.0 << "000042";
        // The first fifteen digits are 123456789012345 and the next one is 6, so the fifteenth is
        // rounded up to 6 and zeros take the remaining three places.
        QTest::newRow("18 digits, general")
            << QString() << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("18 digits, zeros")
            << QStringLiteral("0") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("18 digits as typed, cut to 15")
            << QStringLiteral("000000000000000000") << 123456789012345000.0 << "123456789012345000";
        QTest::newRow("16 digits under zeros")
            << QStringLiteral("0000") << 1234567890123456.0 << "1234567890123460";
        // With a single section there is none for negative numbers, so the sign is put in front of
        // the filled digits.
        QTest::newRow("one section of zeros, negative") << QStringLiteral("000") << -5.0 << "-005";
    }

    void numberCellsBySection()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, stored);
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, { "Иванов", "", "", "01.01.2005", "", "", "01.07.2021", "9", "", "25.06.2021" });
        // Column 12 is the registration number, which is stored as text, so that leading zeros and
        // literals survive and can be compared exactly.
        s.number(2, 12, value, code);
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        QCOMPARE(result.recordsStored, 1);
        QCOMPARE(rows(QStringLiteral("SELECT regNumber FROM ZelDocuments")),
            QList<QStringList>({ { stored } }));
    }

    // A cell holding no finite number (NaN, an infinity, a value past the
    // largest double) gives no value, with a line naming the cell; the rest
    // of the row is stored.
    void nonFiniteNumbersAreRefused()
    {
        // The sheet is written as raw XML so that value texts such as NaN and INF stand in the
        // cells exactly as given. The letter of each column is 'A' plus its index, which works for
        // the 15 columns here because they end at O.
        QString header;
        const QStringList names = currentHeader();
        for (int c = 0; c < names.size(); ++c)
            header += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                          .arg(QChar('A' + c) + QStringLiteral("1"), names.at(c));
        const QString sheet = QStringLiteral(
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row r=\"1\">%1</row><row r=\"2\">"
            "<c r=\"A2\" t=\"inlineStr\"><is><t>Иванов</t></is></c>"
            "<c r=\"E2\"><v>NaN</v></c><c r=\"F2\"><v>1.7976931348623157E+308</v></c>"
            "<c r=\"H2\"><v>-1.7976931348623157E+308</v></c>"
            "<c r=\"K2\"><v>INF</v></c><c r=\"L2\"><v>1.8E+308</v></c>"
            "<c r=\"M2\"><v>12</v></c>"
            "<c r=\"N2\" t=\"inlineStr\"><is><t>Алгебра</t></is></c><c r=\"O2\"><v>-INF</v></c>"
            "</row></sheetData></worksheet>")
                                  .arg(header);
        // Columns E, F, H, K and L are the blank number, the year, the class, the order number and
        // the registration number, and O is the mark. M2 holds an ordinary 12 in the same row and
        // has to arrive, which shows that a refused cell does not take its neighbours with it.
        const QString path = makeHostile({ QStringLiteral("rawsheet"), sheet });
        QVERIFY(!path.isEmpty());
        const auto result = SpreadsheetImport::importFile(path);
        QCOMPARE(result.recordsStored, 1);
        QCOMPARE(rows(QStringLiteral("SELECT fio1, zelNumber, protocolNumber, regNumber, addInfo "
                                     "FROM ZelDocuments")),
            QList<QStringList>({ { "Иванов", "<NULL>", "<NULL>", "<NULL>", "12" } }));
        // The largest doubles are finite, yet rounded to the 15 digits a
        // spreadsheet shows they are past the largest one.
        QCOMPARE(rows(QStringLiteral("SELECT finishYear, classNumber FROM ZelDocuments")),
            QList<QStringList>({ { "<NULL>", "0" } }));
        QCOMPARE(rows(QStringLiteral("SELECT name, rate FROM ZelDetails")),
            QList<QStringList>({ { "Алгебра", "<NULL>" } }));
        // The lines are searched and not compared as a list, because the missing dates of this row
        // add lines of their own. In F2 and H2 the number could be parsed, so the line quotes it
        // with a small e; L2 is beyond the largest double and is quoted as the cell has it.
        // Fifteen digits turn F2 into 1.79769313486232E+308, which is past the largest double as
        // well.
        const QString lines = result.errorLines.join(QString());
        for (const QString &cell :
            { QStringLiteral("E2 не конечное число: значение не добавлено [NaN]"),
                QStringLiteral("F2 не конечное число: значение не добавлено "
                               "[1.7976931348623157e+308]"),
                QStringLiteral("H2 не конечное число: значение не добавлено "
                               "[-1.7976931348623157e+308]"),
                QStringLiteral("K2 не конечное число: значение не добавлено [INF]"),
                QStringLiteral("L2 не конечное число: значение не добавлено [1.8E+308]"),
                QStringLiteral("O2 не конечное число: значение не добавлено [-INF]") })
            QVERIFY2(
                lines.contains(QStringLiteral("В строке 2 в ячейке ") + cell), qPrintable(lines));
        // The search is case-sensitive: the quoted cell texts NaN and INF do not match, while an
        // infinity or NaN converted from a double to text would show up in small letters.
        QVERIFY2(!lines.contains(QLatin1String("inf")) && !lines.contains(QLatin1String("nan")),
            qPrintable(lines));
    }

    // Workbooks that cost far more to read than their files weigh, made by
    // the fixture script: a row of 3,000 longest texts (about 200 MB in
    // memory), five million shared strings, a sheet that unpacks to 270 MB
    // at 101 times its packed size, the other parts padded or stuffed with
    // number formats. Each is refused before it takes memory,
    // and nothing of it is stored (the fat row's neighbour is); a sheet at
    // 99 times is stored whole.
    void workbookBounds_data()
    {
        QTest::addColumn<QStringList>("kind");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("stored"); // the surnames stored
        // Holds the read error if the file is refused as a whole, or the joined error lines if it
        // is read. An empty text with readable set means an import without a single error line.
        QTest::addColumn<QString>("reason"); // the read error, or the error lines
        // The surnames expected from the sheet at 99 times: rows 2 to 101, so a hundred records
        // below the heading.
        QStringList hundred;
        for (int r = 2; r <= 101; ++r)
            hundred << QStringLiteral("Фамилия%1").arg(r);
        QTest::newRow("fat row") << QStringList { "fatrow" } << true << QStringList { "Обычный" }
                                 << "В строке 2 больше данных, чем вмещает запись (более 1013 "
                                    "ячеек или 1048576 символов): строка не добавлена\n";
        QTest::newRow("many shared strings")
            << QStringList { "manystrings" } << false << QStringList()
            << "общие строки книги занимают больше 64 МБ";
        // The message joins two conditions, the size and the ratio. This row and the next lie
        // close to the ratio of 100 on either side, so a change of that bound by more than a step
        // shows in one of them.
        QTest::newRow("sheet packed 101 times")
            << QStringList { "ratiosheet", "101" } << false << QStringList()
            << "лист xl/worksheets/sheet1.xml слишком велик: распакованный, он больше 256 МБ и "
               "более чем в 100 раз больше сжатого";
        QTest::newRow("sheet packed 99 times")
            << QStringList { "ratiosheet", "99" } << true << hundred << QString();
        // The parts read whole are kilobytes in any workbook: 250 MiB of
        // blanks in one of them (a thousand times packed), or more number
        // formats than a spreadsheet program keeps, refuse the file.
        const QString tooLarge
            = QStringLiteral("часть книги %1 слишком велика: распакованная, она больше 8 МБ");
        // Shorthand for the rows in which the file is refused: not readable, no surname stored,
        // and the reason as read error.
        auto refused = [](const char *tag, const QStringList &kind, const QString &reason) {
            QTest::newRow(tag) << kind << false << QStringList() << reason;
        };
        refused("styles of blanks", { "blankpart", "styles" }, tooLarge.arg("xl/styles.xml"));
        refused("workbook part of blanks", { "blankpart", "workbook" },
            tooLarge.arg("xl/workbook.xml"));
        refused("package relationships of blanks", { "blankpart", "rels" },
            tooLarge.arg("_rels/.rels"));
        // Two bounds guard the styles. With 1.5 million formats the part is over 8 MB unpacked and
        // is refused for its size; with 100,000 in the next row it stays below that and is refused
        // for the number of formats.
        refused(
            "1.5 million number formats", { "numfmts", "1500000" }, tooLarge.arg("xl/styles.xml"));
        refused("100,000 number formats", { "numfmts", "100000" },
            QStringLiteral("стили книги задают больше 10000 числовых форматов"));
    }

    void workbookBounds()
    {
        QFETCH(QStringList, kind);
        QFETCH(bool, readable);
        QFETCH(QStringList, stored);
        QFETCH(QString, reason);
        QByteArray out;
        const QString path = makeHostile(kind, &out);
        QVERIFY(!path.isEmpty());
        if (kind.at(0) == QLatin1String("ratiosheet")) {
            // The ratio the fixture reached lies on the side of the bound asked for.
            const double reached = out.split(' ').value(0).toDouble();
            QVERIFY2(kind.at(1).toDouble() > 100 ? reached > 100 : reached < 100, out.constData());
        }

        // The peak is a high-water mark of the process and would still contain earlier tests, so
        // it is reset just before the import. What remains after subtracting the value read right
        // after the reset is the growth during the import. Python ran in a process of its own and
        // does not count.
        QVERIFY2(lvtest::resetPeakRss(), "the peak memory cannot be reset (/proc/self/clear_refs)");
        const double before = lvtest::peakRssSinceResetMiB();
        const auto result = SpreadsheetImport::importFile(path);
        // Taken before the queries below, so that their memory does not enter the figure.
        const double peak = lvtest::peakRssSinceResetMiB() - before;
        qInfo("%s: peak +%.1f MiB", QTest::currentDataTag(), peak);

        QCOMPARE(result.readable, readable);
        // The error lines are joined into one text, so the row with an empty reason also proves
        // that there were none.
        QCOMPARE(readable ? result.errorLines.join(QString()) : result.readError, reason);
        QStringList names;
        for (const QStringList &r :
            rows(QStringLiteral("SELECT fio1 FROM ZelDocuments ORDER BY zelId")))
            names << r.value(0);
        QCOMPARE(names, stored);
        QVERIFY2(peak < 100, qPrintable(QStringLiteral("peak +%1 MiB").arg(peak)));
    }

    // A record without the template flag (NULL) is no template: its blank
    // number is taken. A number is taken once its row is stored: a row that
    // is refused leaves its number to the rows after it.
    void blankNumbersTakenByStoredRecords()
    {
        // The empty QVariant is stored as NULL. In SQL a comparison of NULL with 0 or 1 is never
        // true, so a plain test of the flag would pass over this record; its number is expected to
        // count as taken all the same.
        lvtest::insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "Без признака" }, { "zelNumber", "Н-1" }, { "isTemplate", QVariant() } });
        QSqlQuery q(QSqlDatabase::database());
        // A temporary trigger belongs to this connection and is not part of the register file.
        // RAISE(ABORT) makes the insert fail with an error, as a refusing database would.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TEMP TRIGGER refuseRecord BEFORE INSERT ON ZelDocuments WHEN NEW.fio1 = 'Сбой' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        SheetSpec s;
        s.row(1, currentHeader());
        auto row = [&](int r, const QString &name, const QString &number) {
            s.row(
                r, { name, "", "", "01.01.2005", number, "", "01.07.2021", "9", "", "25.06.2021" });
        };
        row(2, "Первый", "Н-1"); // the register's record without the flag holds it
        row(3, "Сбой", "Н-2"); // refused by the database
        row(4, "Второй", "Н-2"); // free: row 3 was not stored
        row(5, "Третий", "Н-3");
        row(6, "Четвёртый", "Н-3"); // taken by row 5
        // Rows 4 and 5 are stored; rows 2, 3 and 6 are not. Row 4 gets through only if Н-2 was not
        // marked as taken when row 3 was tried, and row 6 is refused only if Н-3 was marked once
        // row 5 was in.
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        QCOMPARE(result.recordsStored, 2);
        QCOMPARE(result.recordsFailed, 3);
        QCOMPARE(result.errorLines,
            QStringList({ "В строке 2 номер бланка Н-1 уже есть в реестре: строка не добавлена\n",
                "В строке 3 не удалось сохранить запись в базе данных\n",
                "В строке 6 номер бланка Н-3 уже есть в реестре: строка не добавлена\n" }));
        QCOMPARE(rows(QStringLiteral("SELECT fio1, zelNumber FROM ZelDocuments ORDER BY zelId")),
            QList<QStringList>(
                { { "Без признака", "Н-1" }, { "Второй", "Н-2" }, { "Третий", "Н-3" } }));
    }

    // A blank is issued once: a number that a record of the register or an
    // earlier row of the file holds leaves the row out, with a line.
    void takenBlankNumbersAreNotAdded()
    {
        lvtest::insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "В реестре" }, { "zelNumber", "А-100" }, { "isTemplate", 0 } });
        // A template's number does not block an import, so row 3 below can take Т-1, whereas the
        // number of the duplicate added next does block row 8.
        lvtest::insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "Шаблон" }, { "zelNumber", "Т-1" }, { "isTemplate", 1 } });
        lvtest::insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "Дубликат" }, { "zelNumber", "Д-7" }, { "isTemplate", 0 },
                { "isDuplicate", 1 } });
        SheetSpec s;
        s.row(1, currentHeader());
        const QStringList tail { "01.01.2005", "", "2021", "01.07.2021", "11", "А", "25.06.2021",
            "", "", "", "Алгебра", "5" };
        auto row = [&](int r, const QString &name, const QString &number) {
            QStringList values { name, "", "" };
            values << tail;
            // Three names stand in front of the tail, so index 4 is column 5, the blank number;
            // the tail holds an empty place for it.
            values[4] = number;
            s.row(r, values);
        };
        row(2, "Первый", " А-100 "); // the register's, blanks around it
        row(3, "Второй", "Т-1"); // a template's: free
        row(4, "Третий", "Б-200");
        row(5, "Четвёртый", "Б-200"); // an earlier row's
        row(6, "Пятый", ""); // no number: never taken
        row(7, "Шестой", "");
        row(8, "Седьмой", "Д-7"); // a duplicate's: taken too
        const QString path = makeWorkbook({ s });
        QVERIFY(!path.isEmpty());

        auto result = runImport(path, QStringLiteral("Импорт завершён с ошибками."));
        QCOMPARE(result.recordsStored, 4);
        QCOMPARE(result.recordsFailed, 3);
        // The number is compared without the blanks around it but quoted as the cell has it, hence
        // the two blanks on either side of А-100 in the first line.
        QCOMPARE(result.errorLines,
            QStringList({ "В строке 2 номер бланка  А-100  уже есть в реестре: строка не "
                          "добавлена\n",
                "В строке 5 номер бланка Б-200 уже есть в реестре: строка не "
                "добавлена\n",
                "В строке 8 номер бланка Д-7 уже есть в реестре: строка не "
                "добавлена\n" }));
        QCOMPARE(
            rows(QStringLiteral("SELECT fio1, zelNumber FROM ZelDocuments WHERE isTemplate = 0 "
                                "ORDER BY zelId")),
            QList<QStringList>(
                { { "В реестре", "А-100" }, { "Дубликат", "Д-7" }, { "Второй", "Т-1" },
                    { "Третий", "Б-200" }, { "Пятый", "<NULL>" }, { "Шестой", "<NULL>" } }));
        // Rows left out have no subjects either.
        QCOMPARE(count(QStringLiteral("ZelDetails")), 4);
        QCOMPARE(m_opened.size(), 1);

        // The same file again: every numbered row is taken now.
        m_opened.clear();
        // The database is not renewed within a test, so the second run meets the records of the
        // first. Row 3 is refused this time: Т-1 now belongs to an ordinary record and no longer
        // to the template alone.
        result = runImport(path, QStringLiteral("Импорт завершён с ошибками."));
        QCOMPARE(result.recordsStored, 2); // the two rows without a number
        QCOMPARE(result.recordsFailed, 5);
        QCOMPARE(result.errorLines.size(), 5);
        for (int r : { 2, 3, 4, 5, 8 })
            QVERIFY2(result.errorLines.join(QString()).contains(
                         QStringLiteral("В строке %1 номер бланка").arg(r)),
                qPrintable(result.errorLines.join(QString())));
        QCOMPARE(
            rows(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments WHERE zelNumber = 'Б-200'")),
            QList<QStringList>({ { "1" } }));
    }

    // A number that differs from a taken one only by characters nobody sees
    // or by full-width digits is the same blank, on either side: in the
    // register or in the file. A row whose number is free is stored as it
    // was written, and its number is taken by its key for the rows after it.
    void invisibleCharactersMakeNoNewNumber_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("imported");
        QTest::addColumn<bool>("refused");
        const QString plain = QStringLiteral("05224000301");
        QTest::newRow("zero-width space in the file")
            << plain << QStringLiteral("05224\u200B000301") << true;
        QTest::newRow("zero-width space in the register")
            << QStringLiteral("\u200B05224000301") << plain << true;
        QTest::newRow("no-break spaces grouping digits")
            << plain << QStringLiteral("05\u00A0224\u00A0000\u00A0301") << true;
        QTest::newRow("soft hyphen") << plain << QStringLiteral("0522400\u00AD0301") << true;
        QTest::newRow("word joiner and byte-order mark")
            << plain << QStringLiteral("\uFEFF05224\u2060000301") << true;
        QTest::newRow("full-width digits")
            << plain
            << QStringLiteral("\uFF10\uFF15\uFF12\uFF12\uFF14\uFF10\uFF10\uFF10\uFF13\uFF10\uFF11")
            << true;
        // The zero-width space is ignored here too, but the last digit is 2 and not 1, so the
        // number is free. The row guards against a key that drops too much.
        QTest::newRow("another digit stays another number")
            << plain << QStringLiteral("05224\u200B000302") << false;
        // An ordinary blank inside the number counts as a difference, although blanks around a
        // number are trimmed and no-break spaces are ignored.
        QTest::newRow("a plain blank stays a character")
            << plain << QStringLiteral("05224 000301") << false;
    }

    void invisibleCharactersMakeNoNewNumber()
    {
        QFETCH(QString, registered);
        QFETCH(QString, imported);
        QFETCH(bool, refused);
        lvtest::insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "В реестре" }, { "zelNumber", registered }, { "isTemplate", 0 } });
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2,
            { "Первый", "", "", "01.01.2005", imported, "", "01.07.2021", "9", "", "25.06.2021" });
        // Row 2's number once more, behind a zero-width space: taken by
        // row 2 when that one is stored.
        const QString again = QChar(0x200B) + imported;
        s.row(
            3, { "Второй", "", "", "01.01.2005", again, "", "01.07.2021", "9", "", "25.06.2021" });
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        // If the registered number matches, rows 2 and 3 are both refused. If not, row 2 is stored
        // and takes the number, and row 3, which differs from it by the zero-width space alone, is
        // refused: one stored, one failed.
        QCOMPARE(result.recordsStored, refused ? 0 : 1);
        QCOMPARE(result.recordsFailed, refused ? 2 : 1);
        QVERIFY2(result.errorLines.join(QString()).contains(
                     QStringLiteral("В строке 3 номер бланка %1 уже есть в реестре").arg(again)),
            qPrintable(result.errorLines.join(QString())));
        // The key serves the comparison and is not what gets stored: the column has to hold the
        // text of the cell, invisible characters included.
        if (!refused)
            QCOMPARE(
                rows(QStringLiteral("SELECT zelNumber FROM ZelDocuments WHERE fio1 = 'Первый'")),
                QList<QStringList>({ { imported } }));
    }

    // Another program's trigger that ignores inserts into the records makes
    // an insert succeed without a row, and the connection's last insert id
    // names an older record. The trigger is planted in the register file
    // with the sqlite3 tool, as another program would: the rows it swallows
    // are reported as not stored, and no subject lands under another record.
    void insertIgnoredByATriggerStoresNothing()
    {
        const QString file = Database::databaseFilePath();
        lvtest::DatabaseFixture::reset(); // the register is held exclusively while open
        QProcess sqlite;
        // The statement is passed as one argument of a list and no shell is involved, so its
        // quotes and the percent sign reach sqlite3 unchanged.
        sqlite.start(QStringLiteral("sqlite3"),
            { file,
                QStringLiteral("CREATE TRIGGER otherProgram BEFORE INSERT ON ZelDocuments "
                               "WHEN NEW.fio1 LIKE 'Пропуск%' BEGIN SELECT RAISE(IGNORE); END;") });
        QVERIFY2(sqlite.waitForFinished(60000) && sqlite.exitCode() == 0,
            sqlite.readAllStandardError().constData());
        // Opens the same file again. A fresh database in its place would not have the trigger
        // planted above.
        QVERIFY(Database::createInstance());

        SheetSpec s;
        s.row(1, currentHeader());
        auto row = [&](int r, const QString &name, const QString &subject) {
            s.row(r,
                { name, "", "", "01.01.2005", QStringLiteral("Н-%1").arg(r), "2021", "01.07.2021",
                    "9", "А", "25.06.2021", "", "", "", subject, "5" });
        };
        row(2, "Первый", "Алгебра");
        row(3, "Пропуск", "Физика");
        // RAISE(IGNORE) drops the row without an error, so the insert of "Пропуск" looks
        // successful and the last insert id is still that of "Первый". Trusting it would put the
        // physics of this row under that record. The same holds for row 5 and "Третий".
        row(4, "Третий", "Химия");
        row(5, "Пропуск2", "Биология");
        const auto result
            = runImport(makeWorkbook({ s }), QStringLiteral("Импорт завершён с ошибками."));
        QCOMPARE(result.recordsStored, 2);
        QCOMPARE(result.recordsFailed, 2);
        QCOMPARE(result.subjectsStored, 2);
        QCOMPARE(result.errorLines,
            QStringList({ "В строке 3 не удалось сохранить запись в базе данных\n",
                "В строке 5 не удалось сохранить запись в базе данных\n" }));
        QCOMPARE(rows(QStringLiteral("SELECT z.fio1, d.name FROM ZelDetails d LEFT JOIN "
                                     "ZelDocuments z ON z.zelId = d.zelId ORDER BY d.detId")),
            QList<QStringList>({ { "Первый", "Алгебра" }, { "Третий", "Химия" } }));
    }

    void subjectCellAloneMakesARecord()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        // Columns 1 to 13 are all empty, and still this is not an empty row that would end the
        // records: the subject alone is enough. The three error lines come from the three missing
        // dates.
        s.text(2, 14, QStringLiteral("Алгебра"));
        const auto result = SpreadsheetImport::importFile(makeWorkbook({s}));
        QCOMPARE(result.recordsStored, 1);
        QCOMPARE(result.errorLines.size(), 3);
        QCOMPARE(rows(QStringLiteral("SELECT fio1, birthDate, issueDate, protocolDate, classNumber FROM ZelDocuments")),
                 QList<QStringList>({{"<NULL>", "<NULL>", "<NULL>", "<NULL>", "0"}}));
        QCOMPARE(count(QStringLiteral("ZelDetails")), 1);
    }

    // Spreadsheet programs store a carriage return in a text as "_x000D_";
    // the record gets the character, not the escape.
    void escapedCharactersAreDecoded()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, {"Иванов"});
        s.text(2, 13, QStringLiteral("Похвальный лист_x000D_\nза успехи"));
        // "_x005F_" stands for an underscore, which leaves "_x0041_" as plain text. The text must
        // be decoded once; decoding the result again would turn it into the letter A.
        s.text(2, 14, QStringLiteral("Право_x005F_x0041_"));
        s.text(2, 15, QStringLiteral("5"));
        SpreadsheetImport::importFile(makeWorkbook({s}));
        QCOMPARE(rows(QStringLiteral("SELECT addInfo FROM ZelDocuments")),
                 QList<QStringList>({{"Похвальный лист\r\nза успехи"}}));
        QCOMPARE(rows(QStringLiteral("SELECT name FROM ZelDetails")),
                 QList<QStringList>({{"Право_x0041_"}}));
    }

    // "_xD800_" decodes to a lone surrogate, which SQLite would merge with
    // the next character: stored with U+FFFD, an error line names the cell.
    void loneSurrogatesAreReplaced_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("errors");
        const QString r = QString(QChar(QChar::ReplacementCharacter));
        QTest::newRow("high before a letter")
            << "_xD800_Ivanov" << r + "Ivanov"
            << QStringList { "В строке 2 в ячейке C2 недопустимый символ заменён на '" + r + "' ["
                   + r + "Ivanov]\n" };
        QTest::newRow("low at the end")
            << "Ivan_xDC00_"
            << "Ivan" + r
            << QStringList { "В строке 2 в ячейке C2 недопустимый символ заменён на '" + r
                   + "' [Ivan" + r + "]\n" };
        // A low surrogate followed by a high one forms no character, so each is replaced by
        // itself. There is still one error line, since the line is given per cell and not per
        // character.
        QTest::newRow("pair in the wrong order")
            << "_xDE00__xD83D_" << r + r
            << QStringList { "В строке 2 в ячейке C2 недопустимый символ заменён на '" + r + "' ["
                   + r + r + "]\n" };
        // The two halves are decoded from separate escapes and must be joined before the check:
        // D83D and DE00 together are U+1F600, four bytes in UTF-8, and nothing is replaced.
        QTest::newRow("a pair in two escapes is one character")
            << "_xD83D__xDE00_" << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringList();
    }

    void loneSurrogatesAreReplaced()
    {
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QStringList, errors);
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, { "Иванов", "Иван" });
        // Row 2, column 3 is the cell C2 that the error lines name, and it is stored in fio3, the
        // third column of the query below.
        s.text(2, 3, cell);
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        QCOMPARE(result.recordsStored, 1);
        // The empty date cells have their own lines.
        QCOMPARE(result.errorLines.filter(QStringLiteral("недопустимый символ")), errors);
        // The bytes in the file: UTF-8 as a decoder reads them back, the
        // names around untouched.
        QSqlQuery q(QSqlDatabase::database());
        // The cast hands over the stored bytes instead of a text that has already been decoded.
        // Damaged UTF-8 would come back from decoding and encoding with other bytes, which is what
        // the round trip below checks.
        QVERIFY(q.exec(QStringLiteral("SELECT CAST(fio1 AS BLOB), CAST(fio2 AS BLOB), CAST(fio3 AS "
                                      "BLOB) FROM ZelDocuments")));
        QVERIFY(q.next());
        const QByteArray bytes = q.value(2).toByteArray();
        QCOMPARE(bytes, stored.toUtf8());
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
        QCOMPARE(QString::fromUtf8(q.value(0).toByteArray()), QStringLiteral("Иванов"));
        QCOMPARE(QString::fromUtf8(q.value(1).toByteArray()), QStringLiteral("Иван"));
    }

    void activeSheetIsRead()
    {
        SheetSpec first;
        first.name = QStringLiteral("Справка");
        first.row(1, currentHeader()).row(2, {"Не", "Этот"});
        SheetSpec second;
        second.name = QStringLiteral("Выпуск");
        second.row(1, currentHeader()).row(2, {"Этот", "Лист"});
        // The index counts from 0, so 1 makes the second sheet active. The two sheets hold
        // different surnames, and the single row in the result shows that the first one was not
        // read.
        SpreadsheetImport::importFile(makeWorkbook({first, second}, 1));
        QCOMPARE(rows(QStringLiteral("SELECT fio1 FROM ZelDocuments")), QList<QStringList>({{"Этот"}}));
    }

    void dateCellsOfThe1904System()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, {"Иванов"});
        // The 1904 system counts its days from a start 1,462 days later than the 1900 system, so
        // reading these cells with the wrong start would move each date by about four years. The
        // three cells also differ in format, and each has to be recognised as a date.
        s.date(2, 4, QStringLiteral("2005-11-30"));
        s.date(2, 7, QStringLiteral("2021-06-30"), QStringLiteral("yyyy-mm-dd"));
        s.date(2, 10, QStringLiteral("2021-06-25"), QStringLiteral("d mmmm yyyy"));
        const auto result = SpreadsheetImport::importFile(makeWorkbook({s}, 0, true));
        QVERIFY(!result.hasErrors());
        QCOMPARE(rows(QStringLiteral("SELECT birthDate, issueDate, protocolDate FROM ZelDocuments")),
                 QList<QStringList>({{"2005-11-30", "2021-06-30", "2021-06-25"}}));
    }

    void manyRowsAcrossCommits()
    {
        // Written with our own writer: more rows than one commit holds.
        const int records = SpreadsheetImport::RowsPerCommit * 2 + 17;
        // Two full commits and 17 rows more, so the last and incomplete batch has to be committed
        // too.
        Workbook wb;
        const QStringList header = currentHeader();
        for (int c = 0; c < header.size(); ++c)
            wb.write(1, c + 1, header.at(c));
        for (int r = 2; r <= records + 1; ++r) {
            wb.write(r, 1, QStringLiteral("Ученик %1").arg(r));
            wb.write(r, 4, QStringLiteral("01.01.2005"));
            wb.write(r, 7, QStringLiteral("30.06.2021"));
            wb.write(r, 8, QStringLiteral("11"));
            wb.write(r, 10, QStringLiteral("25.06.2021"));
            wb.write(r, 14, QStringLiteral("Алгебра"));
            // The remainder runs from 0 to 3, so the marks run from 2 to 5 and are all valid; row
            // 2 gets a 4. An invalid one would add an error line and fail the check for an import
            // without errors.
            wb.write(r, 15, QString::number(2 + r % 4));
        }
        const QString path = m_dir.filePath(QStringLiteral("many.xlsx"));
        QVERIFY(wb.saveAs(path));
        const auto result = SpreadsheetImport::importFile(path);
        QVERIFY(!result.hasErrors());
        QCOMPARE(result.recordsStored, records);
        QCOMPARE(count(QStringLiteral("ZelDocuments")), records);
        QCOMPARE(count(QStringLiteral("ZelDetails")), records);
        // No transaction is left open: a new one can begin.
        QVERIFY(QSqlDatabase::database().transaction());
        // SQLite does not nest transactions, so the one begun above could not have started with
        // another still open. It is rolled back so that the test leaves none behind itself.
        QVERIFY(QSqlDatabase::database().rollback());
    }

    void damageLateInTheSheetKeepsTheRowsBefore()
    {
        // The sheet is read row by row as the rows are stored: damage found
        // late leaves the rows before it stored (commits every 1,000 rows, as
        // ever) and the import says it did not get through the file.
        Workbook wb;
        const QStringList header = currentHeader();
        for (int c = 0; c < header.size(); ++c)
            wb.write(1, c + 1, header.at(c));
        for (int r = 2; r <= 1500; ++r) {
            wb.write(r, 1, QStringLiteral("Ученик %1").arg(r));
            wb.write(r, 4, QStringLiteral("01.01.2005"));
            wb.write(r, 7, QStringLiteral("30.06.2021"));
            wb.write(r, 10, QStringLiteral("25.06.2021"));
        }
        const QString sound = m_dir.filePath(QStringLiteral("sound.xlsx"));
        QVERIFY(wb.saveAs(sound));
        const QString broken = m_dir.filePath(QStringLiteral("broken-late.xlsx"));
        QByteArray out, err;
        // The script copies the workbook and cuts the sheet off right after the start of row 1202.
        // The archive itself is written anew and stays valid, so the damage is met while the XML
        // is being read and not when the file is opened.
        QCOMPARE(lvtest::runPython(QStringLiteral(R"PY(
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == 'xl/worksheets/sheet1.xml':
            marker = b'<row r="1202"'
            data = data[:data.index(marker) + len(marker)]
        zout.writestr(item, data)
)PY"),
                     { sound, broken }, &out, &err),
            0);

        const auto result = SpreadsheetImport::importFile(broken);
        QVERIFY(result.readable);
        // Rows 2 to 1201 are whole, which makes 1,200 records. The first 1,000 fill a commit, and
        // the other 200 are committed as well although the reading failed behind them.
        QCOMPARE(result.recordsStored, 1200);
        QCOMPARE(count(QStringLiteral("ZelDocuments")), 1200);
        QVERIFY(result.hasErrors());
        QVERIFY2(result.errorLines.last().contains(QStringLiteral("не до конца")),
            qPrintable(result.errorLines.last()));
        // The line on the broken file comes last and names the last row that was read.
        QVERIFY(result.errorLines.last().contains(QStringLiteral("1201")));
        QCOMPARE(
            SpreadsheetImport::resultText(result), QStringLiteral("Импорт завершён с ошибками."));
        QVERIFY(QSqlDatabase::database().transaction());
        QVERIFY(QSqlDatabase::database().rollback());
    }

    void unreadableFileAddsNothing_data()
    {
        QTest::addColumn<QString>("content"); // empty: the file does not exist
        QTest::newRow("missing") << QString();
        QTest::newRow("text file") << QStringLiteral("Фамилия;Имя\nИванов;Иван\n");
        // The first four bytes are the signature of a zip archive's file header, so the file
        // passes for a zip at first sight and fails further on.
        QTest::newRow("damaged zip") << QStringLiteral("PK\x03\x04 broken");
    }

    void unreadableFileAddsNothing()
    {
        QFETCH(QString, content);
        const QString path = m_dir.filePath(QStringLiteral("unreadable.xlsx"));
        // The data rows share this path, so the file of an earlier row has to go, or the row for a
        // missing file would find one.
        QFile::remove(path);
        // A null string means that no file is made. An empty but non-null string would make an
        // empty file, so the row "missing" needs QString() and not "".
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось прочитать файл"));
        const auto result
            = SpreadsheetRuns::runImportFile(nullptr, path, [this] { ++m_refreshed; });
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        // Guards against a second message: no box shown during this import may speak of success.
        QVERIFY(!answerer.seenTexts().join(' ').contains(QStringLiteral("успешно")));
        QVERIFY(!result.readable);
        QCOMPARE(count(QStringLiteral("ZelDocuments")), 0);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QFile::exists(SpreadsheetImport::logPath()));
    }

    void failedInsertIsAnError()
    {
        // A trigger refuses one record and one subject of another record.
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TEMP TRIGGER refuseRecord BEFORE INSERT ON ZelDocuments WHEN NEW.fio1 = 'Сбой' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The second trigger works on the subjects, so that a failing subject can be told from a
        // failing record within one import.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TEMP TRIGGER refuseSubject BEFORE INSERT ON ZelDetails WHEN NEW.name = 'Сбой' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, {"Первый", "", "", "01.01.2005", "1", "", "01.07.2021", "9", "", "01.07.2021",
                  "", "", "", "Алгебра", "5"});
        // This record is refused, so its two subjects must not be stored either, and they get no
        // lines of their own: the line on the record covers them.
        s.row(3,
            { "Сбой", "", "", "01.01.2005", "2", "", "01.07.2021", "9", "", "01.07.2021", "", "",
                "", "Алгебра", "5", "Физика", "4" });
        // The record is stored and its first subject refused. The second subject still has to be
        // stored, and the record counts as stored, not as failed.
        s.row(4,
            { "Третий", "", "", "01.01.2005", "3", "", "01.07.2021", "9", "", "01.07.2021", "", "",
                "", "Сбой", "5", "Химия", "3" });
        const auto result = runImport(makeWorkbook({s}), QStringLiteral("Импорт завершён с ошибками."));
        QCOMPARE(result.recordsStored, 2);
        QCOMPARE(result.recordsFailed, 1);
        QCOMPARE(result.errorLines,
                 QStringList({"В строке 3 не удалось сохранить запись в базе данных\n",
                              "В строке 4 не удалось сохранить предмет 'Сбой' в базе данных\n"}));
        QCOMPARE(rows(QStringLiteral("SELECT z.fio1, d.name FROM ZelDetails d LEFT JOIN ZelDocuments z "
                                     "ON z.zelId = d.zelId ORDER BY d.detId")),
                 QList<QStringList>({{"Первый", "Алгебра"}, {"Третий", "Химия"}}));
        QCOMPARE(m_opened.size(), 1);
    }

    void logBytes()
    {
        // The documents folder does not exist yet: it is created for the log.
        const QString documents = QFileInfo(SpreadsheetImport::logPath()).absolutePath();
        // Removing the folder and not just the log makes the import create the path by itself.
        QDir(documents).removeRecursively();
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, {"Иванов", "", "", "31.02.2007", "1", "", "01.07.2021", "11А", "", "01.07.2021",
                  "", "", "", "Алгебра", "отл"});
        const QString path = makeWorkbook({s});
        runImport(path, QStringLiteral("Импорт завершён с ошибками."));

        QFile log(SpreadsheetImport::logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log consists of a heading with the path of the file, an empty line and then the
        // error lines, which bring their own line feeds.
        const QString expected = QStringLiteral("Ошибки, возникшие при импорте файла ") + path
            + QStringLiteral("\n\n"
                             "В строке 2 не удалось распознать столбец 'Дата рождения' [31.02.2007]\n"
                             "В строке 2 не удалось распознать столбец 'Класс' [11А]\n"
                             "В строке 2 не удалось распознать оценку для предмета 'Алгебра'\n");
        // UTF-8 with a byte-order mark: Linux editors and Notepad both read it.
        QCOMPARE(log.readAll(), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        // The file object is used again below, and open() fails on one that is still open.
        log.close();

        // A later import without errors leaves the log as it was.
        const QByteArray before = [&] { log.open(QIODevice::ReadOnly); return log.readAll(); }();
        log.close();
        SheetSpec clean;
        clean.row(1, currentHeader());
        clean.row(
            2, { "Петров", "", "", "01.01.2005", "2", "", "01.07.2021", "9", "", "01.07.2021" });
        runImport(makeWorkbook({clean}), QStringLiteral("Импорт завершён успешно."));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), before);
    }

    // A log that cannot be written whole leaves the last one as it was, and
    // nothing is opened as the import's log.
    void logOntoAFullDiskKeepsTheOldLog_data()
    {
        QTest::addColumn<int>("badRows");
        QTest::addColumn<int>("room");
        // Smaller than a file's write buffer: all of it reaches the disk
        // only at the end.
        QTest::newRow("short log") << 1 << 64;
        // A hundred rows with two bad dates each give 200 lines, more than 16 KiB, as a check
        // below confirms. With room for 8,192 bytes the writing breaks off in the middle, whereas
        // the short log fails only when its buffer is written out.
        QTest::newRow("long log") << 100 << 8192;
    }

    void logOntoAFullDiskKeepsTheOldLog()
    {
        QFETCH(int, badRows);
        QFETCH(int, room);
        const QString log = SpreadsheetImport::logPath();
        const QByteArray old = "\xEF\xBB\xBFthe log of the last import\n";
        {
            // The block ends the life of the file object, which closes the file, so the old log is
            // on the disk in full before the import begins.
            QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), qint64(old.size()));
        }
        SheetSpec s;
        s.row(1, currentHeader());
        // Each row has two dates that don't exist, 31.02 and 32.07, and a valid order date: two
        // error lines a row. The blank number stays empty so that no row is refused as taken.
        for (int r = 2; r < 2 + badRows; ++r)
            s.row(r,
                { QStringLiteral("Ученик %1").arg(r), "", "", "31.02.2007", "", "", "32.07.2021",
                    "9", "", "01.07.2021" });
        const QString path = makeWorkbook({ s });

        // The disk fills once the records are stored (the register is
        // refreshed just before the box and the log).
        std::optional<lvtest::FileSizeLimit> full;
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Импорт завершён с ошибками."));
        // The limit is set inside the refresh callback. Set earlier, it would hit the database
        // file as well, and the records would fail instead of the log.
        const SpreadsheetImport::Result result
            = SpreadsheetRuns::runImportFile(nullptr, path, [&] { full.emplace(rlim_t(room)); });
        QVERIFY(full && full->isSet());
        // The limit is lifted before the checks, so that it can't affect anything the test itself
        // writes or reads from here on.
        full.reset();
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(result.recordsStored, badRows);
        QCOMPARE(result.errorLines.size(), 2 * badRows);
        QCOMPARE(result.errorLines.join(QString()).toUtf8().size() > 16 * 1024, badRows > 1);

        QVERIFY(m_opened.isEmpty());
        QCOMPARE(lvtest::fileBytes(log), old);
        // Hidden and system files are listed too, so a temporary file left next to the log would
        // be seen.
        QCOMPARE(QDir(QFileInfo(log).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QFileInfo(log).fileName() });
    }

    void dialogCancelDoesNothing()
    {
        const QString start = m_dir.filePath(QStringLiteral("Документы"));
        QVERIFY(QDir().mkpath(start));
        QString caption, directory;
        QStringList nameFilters;
        ModalAnswerer answerer;
        answerer.expectDialog(
            [&](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                // If the dialog is of another type, the three variables stay empty and the
                // comparisons below fail. The reject() outside this block runs in either case, so
                // the dialog does not stay open and block the test.
                if (dialog) {
                    caption = dialog->windowTitle();
                    directory = dialog->directory().absolutePath();
                    nameFilters = dialog->nameFilters();
                }
                static_cast<QDialog *>(w)->reject();
            },
            "QFileDialog");
        // The entry point that asks for the file, in contrast to runImportFile(), which is handed
        // a path. After the cancel no message box is expected and the callback must not run.
        SpreadsheetRuns::runImport(nullptr, start, [this] { ++m_refreshed; });
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(caption, QStringLiteral("Импорт из Excel"));
        QCOMPARE(directory, start);
        QCOMPARE(nameFilters, QStringList{QStringLiteral("Excel files (*.xlsx)")});
        QCOMPARE(m_refreshed, 0);
        QCOMPARE(count(QStringLiteral("ZelDocuments")), 0);
    }

    // The outcome box: no icon, the title "Импорт.", one OK button.
    void outcomeBox()
    {
        SheetSpec s;
        s.row(1, currentHeader());
        s.row(2, {"Иванов", "", "", "01.01.2005", "1", "", "01.07.2021", "9", "", "01.07.2021"});
        const QString path = makeWorkbook({ s });
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok);
        SpreadsheetRuns::runImportFile(nullptr, path, [this] { ++m_refreshed; });
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        const ModalAnswerer::Seen box = answerer.lastSeen();
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.title, QStringLiteral("Импорт."));
        QCOMPARE(box.text, QStringLiteral("Импорт завершён успешно."));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(m_refreshed, 1);
    }

    // The wait cursor covers the work and the register refresh, boxes show
    // the normal pointer, and nothing is left set afterwards, readable or not.
    void busyPointerDuringImport_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("imported") << true;
        QTest::newRow("unreadable") << false;
    }

    void busyPointerDuringImport()
    {
        QFETCH(bool, readable);
        QString path = m_dir.filePath(QStringLiteral("not-a-workbook.xlsx"));
        if (readable) {
            SheetSpec s;
            s.row(1, currentHeader());
            s.row(2, {"Курсоров", "", "", "01.02.2007", "1", "", "01.07.2021", "11", "",
                      "01.07.2021", "", "", "", "Алгебра", "5"});
            path = makeWorkbook({s});
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just text");
        }
        // Gives -1 if no override cursor is set, which is no valid shape and so can't be confused
        // with one.
        auto shape = [] {
            return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
        };
        // -2 marks a callback that was not called, apart from -1 for one that found no override
        // cursor. For the unreadable file the value has to stay -2, since the register is not
        // refreshed then.
        int inRefresh = -2;
        int inBox = -2;
        ModalAnswerer answerer;
        answerer.expectDialog(
            [&](QWidget *box) {
                // Read while the box is open; afterwards the shape would be that of the finished
                // import. Then the OK button is pressed by hand, as expectDialog() leaves the
                // closing to the handler.
                inBox = shape();
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            },
            "QMessageBox");
        SpreadsheetRuns::runImportFile(nullptr, path, [&] { inRefresh = shape(); });
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(inRefresh, readable ? int(Qt::WaitCursor) : -2);
        // Both ways to show the normal pointer are accepted: the override removed for the time of
        // the box, or an arrow set on top of it.
        QVERIFY(inBox == -1 || inBox == int(Qt::ArrowCursor));
        // An override cursor that was set and not restored would still be found here, since Qt
        // keeps them on a stack.
        QCOMPARE(shape(), -1);
    }

private:
    // A workbook of `records` records with one subject each, written by our
    // own writer; the record of row failRow (if any) is named "Сбой".
    QString recordsWorkbook(int records, int failRow = 0)
    {
        Workbook wb;
        const QStringList header = currentHeader();
        for (int c = 0; c < header.size(); ++c)
            wb.write(1, c + 1, header.at(c));
        // The heading takes row 1, so the records take rows 2 to records + 1. The default failRow
        // of 0 therefore matches none of them. Blank numbers are left out, as rows without one
        // can't be refused for a taken number.
        for (int r = 2; r <= records + 1; ++r) {
            wb.write(
                r, 1, r == failRow ? QStringLiteral("Сбой") : QStringLiteral("Ученик %1").arg(r));
            wb.write(r, 4, QStringLiteral("01.01.2005"));
            wb.write(r, 7, QStringLiteral("30.06.2021"));
            wb.write(r, 8, QStringLiteral("11"));
            wb.write(r, 10, QStringLiteral("25.06.2021"));
            wb.write(r, 14, QStringLiteral("Алгебра"));
            wb.write(r, 15, QStringLiteral("5"));
        }
        const QString path = m_dir.filePath(QStringLiteral("records-%1.xlsx").arg(++m_fileCounter));
        return wb.saveAs(path) ? path : QString();
    }

    // Makes every commit of a transaction that stored a record named
    // `name` fail (a deferred foreign key that only the commit checks), or
    // of every transaction when name is empty.
    static bool failCommits(const QString &name)
    {
        QSqlQuery q(QSqlDatabase::database());
        return q.exec(QStringLiteral("PRAGMA foreign_keys = ON"))
            && q.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS commitGuard (ref INTEGER REFERENCES "
                               "ZelDocuments(zelId) DEFERRABLE INITIALLY DEFERRED)"))
            && q.exec(QStringLiteral("CREATE TEMP TRIGGER breakCommit AFTER INSERT ON ZelDocuments "
                                     "WHEN %1 BEGIN INSERT INTO commitGuard VALUES (-1); END")
                          .arg(name.isEmpty() ? QStringLiteral("1")
                                              : QStringLiteral("NEW.fio1 = '%1'").arg(name)));
    }

private slots:
    void failedBatchCommitIsNamedAndNotCounted()
    {
        const int perCommit = SpreadsheetImport::RowsPerCommit;
        const int records = 2 * perCommit + 5;
        // Rows 2 .. perCommit + 1 make the first commit; the second one,
        // which holds the failing record, is lost whole.
        const QString path = recordsWorkbook(records, perCommit + 500);
        QVERIFY(!path.isEmpty());
        QVERIFY(failCommits(QStringLiteral("Сбой")));
        const auto result = runImport(path, QStringLiteral("Импорт завершён с ошибками."));
        // With 1,000 rows to a commit there are 2,005 records in rows 2 to 2006, and the failing
        // one is in row 1500. The second batch, rows 1002 to 2001, is lost with its subjects. The
        // first batch and the last five rows remain, which makes 1,005.
        QCOMPARE(result.recordsStored, records - perCommit);
        QCOMPARE(result.subjectsStored, records - perCommit);
        QCOMPARE(result.recordsFailed, perCommit);
        // One line for the whole batch with its first and last row, and not one per record: 1002
        // and 2001 in the example above.
        QCOMPARE(result.errorLines,
            QStringList(
                QStringLiteral("Не удалось сохранить в базе данных записи строк с %1 по %2\n")
                    .arg(perCommit + 2)
                    .arg(2 * perCommit + 1)));
        QCOMPARE(count(QStringLiteral("ZelDocuments")), records - perCommit);
        QCOMPARE(count(QStringLiteral("ZelDetails")), records - perCommit);
    }

    void nothingStoredCountsNothing_data()
    {
        QTest::addColumn<bool>("queryOnly"); // else every commit fails
        QTest::newRow("register refusing writes") << true;
        QTest::newRow("every commit failing") << false;
    }

    void nothingStoredCountsNothing()
    {
        QFETCH(bool, queryOnly);
        // Ten rows more than one commit holds, so that both a full batch and an incomplete one
        // fail.
        const int records = SpreadsheetImport::RowsPerCommit + 10;
        const QString path = recordsWorkbook(records);
        QVERIFY(!path.isEmpty());
        QSqlQuery q(QSqlDatabase::database());
        // In the first case SQLite refuses each write at once, so the inserts fail. In the second
        // the inserts succeed and the loss shows at the commit, so the counts have to be taken
        // back.
        if (queryOnly)
            QVERIFY(q.exec(QStringLiteral("PRAGMA query_only = 1")));
        else
            QVERIFY(failCommits(QString()));
        const auto result = runImport(path, QStringLiteral("Импорт завершён с ошибками."));
        QVERIFY(q.exec(QStringLiteral("PRAGMA query_only = 0")));
        QCOMPARE(result.recordsStored, 0);
        QCOMPARE(result.subjectsStored, 0);
        QCOMPARE(result.recordsFailed, records);
        QVERIFY(result.hasErrors());
        QCOMPARE(count(QStringLiteral("ZelDocuments")), 0);
        QCOMPARE(count(QStringLiteral("ZelDetails")), 0);
    }

    void errorLinesQuoteAShortPrefix()
    {
        // A wrong value as long as a cell may hold is quoted by its start.
        const QString longText = QStringLiteral("не дата ") + QString(32000, QLatin1Char('x'));
        SheetSpec s;
        s.row(1, currentHeader());
        // The text is 32,008 characters long, below the 32,767 a spreadsheet cell may hold. It
        // begins with words that are no date, so the value is refused for its content, and the
        // record is stored without the date.
        s.row(2, { "Длинный", "", "", longText, "1", "", "01.07.2021", "9", "", "01.07.2021" });
        const auto result = SpreadsheetImport::importFile(makeWorkbook({ s }));
        QCOMPARE(result.recordsStored, 1);
        QCOMPARE(result.errorLines.size(), 1);
        const QString line = result.errorLines.first();
        // The line may hold the message and a short start of the value. The two checks below pin
        // both ends: the quote begins with the start of the cell's text, and an ellipsis before
        // the closing bracket shows that it was cut.
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
        QVERIFY(line.startsWith(QStringLiteral(
            "В строке 2 не удалось распознать столбец 'Дата рождения' [не дата xxx")));
        QVERIFY(line.endsWith(QStringLiteral("…]\n")));
    }
};

LV_TEST_MAIN(TestImport)
#include "tst_import.moc"
