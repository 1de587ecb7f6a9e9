// The full export, the certificate book and the register blocks, each read
// back by openpyxl; the full export imported again.

#include "controldraftexport.h"
#include "databasefixture.h"
#include "dialogsupport.h"
#include "diskfile.h"
#include "exportrecordset.h"
#include "exportsheets.h"
#include "filechooser.h"
#include "filesizelimit.h"
#include "frdoexport.h"
#include "modalanswerer.h"
#include "numericlocale.h"
#include "openpyxldump.h"
#include "producttypeinfo.h"
#include "samplerecords.h"
#include "spreadsheetexport.h"
#include "spreadsheetimport.h"
#include "spreadsheetruns.h"
#include "subjecttable.h"
#include "testenvironment.h"
#include "workbook.h"
#include "zippart.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

using FilterList = SpreadsheetExport::FilterList;

// Inserts a record; fields not given stay NULL. Returns its id.
int insertRecord(const QVariantMap &fields)
{
    return lvtest::insertRow(QStringLiteral("ZelDocuments"), fields);
}

// Builds the record from the extra fields first and then puts the three names over them, so a name
// given inside more is replaced by the arguments. The template mark is filled in as 0 when the
// caller leaves it out; a caller that wants a template passes 1, and such a record must then stay
// out of the exports.
int person(const QString &fio1, const QString &fio2, const QString &fio3,
           const QVariantMap &more = QVariantMap())
{
    QVariantMap fields = more;
    fields.insert(QStringLiteral("fio1"), fio1);
    fields.insert(QStringLiteral("fio2"), fio2);
    fields.insert(QStringLiteral("fio3"), fio3);
    if (!fields.contains(QStringLiteral("isTemplate")))
        fields.insert(QStringLiteral("isTemplate"), 0);
    return insertRecord(fields);
}

// Stores the name and mark pairs in the order given, one row each. That order matters: the
// register numbers the rows as they come in, and the tests read the subjects back in the same
// order. An empty list stores nothing.
void addSubjects(int zelId, const QList<QPair<QString, QString>> &subjects)
{
    QSqlQuery q(QSqlDatabase::database());
    // The statement is prepared once and run for each pair. Running it starts the positional
    // binding again from the first placeholder, so the three values must be added in the order
    // zelId, name, rate every time round.
    q.prepare(QStringLiteral("INSERT INTO ZelDetails (zelId, name, rate) VALUES (?, ?, ?)"));
    for (const auto &s : subjects) {
        q.addBindValue(zelId);
        q.addBindValue(s.first);
        q.addBindValue(s.second);
        q.exec();
    }
}

// Gives a record count certificate rows numbered from 1, all with the same three marks: 4 for the
// year, 5 as the final one and a mark in words for the last column. The differing marks show in
// the exported block whether the three mark columns were swapped.
void addCertificateRows(int zelId, int count)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral(
        "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= count; ++i) {
        q.addBindValue(zelId);
        q.addBindValue(QStringLiteral("Предмет %1").arg(i));
        q.addBindValue(QStringLiteral("4"));
        q.addBindValue(QStringLiteral("5"));
        q.addBindValue(QStringLiteral("зачёт"));
        q.exec();
    }
}

// Makes count subjects numbered from 1 whose marks run in a cycle of four: 2 + i % 4 gives 3, 4,
// 5, 2 for the first four and 3 again for the fifth. The tests rely on this, so the 7th subject
// has mark 5 and the 25th has mark 3.
QList<QPair<QString, QString>> numberedSubjects(int count)
{
    QList<QPair<QString, QString>> list;
    for (int i = 1; i <= count; ++i)
        list << qMakePair(QStringLiteral("Предмет %1").arg(i), QString::number(2 + i % 4));
    return list;
}

// Gives the number of rows, or -1 when the query fails, so a failure differs from an empty table.
// The table name is joined into the SQL text as it is, so it must be a literal table name from a
// test.
int rowCount(const QString &table)
{
    QSqlQuery q(QSqlDatabase::database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next() ? q.value(0).toInt()
                                                                               : -1;
}

// Lets a data row write its filters as pairs in braces; the list keeps their order.
FilterList filters(std::initializer_list<QPair<QString, QVariant>> entries)
{
    return FilterList(entries);
}

} // namespace

// Each test fills a fresh register, runs an export and checks the file through openpyxl, the raw
// zip parts or the bytes on disk. The database and the list of opened files start anew for each
// test and data row, while the temporary folder and the file counter live as long as the object,
// so files of different tests must not share names.
class TestExport : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, removed with its contents when the test object goes. Tests
    // that check the list of files in a folder make a subfolder of their own in it.
    QTemporaryDir m_dir;
    // The files the program asked the desktop to open, in order. A finished export must add its
    // file here; a cancelled or failed one must add nothing.
    QList<QUrl> m_opened;
    // Raised before each use, so the first file is export-1.xlsx. It is not set back between
    // tests, because the folder is shared and an old file of the same name would otherwise be met
    // again.
    int m_counter = 0;

    // Runs an export into a new file and reads it back with openpyxl.
    QJsonObject exportAndRead(int mode, const FilterList &filterList, QString *path = nullptr)
    {
        // The name is handed to the caller before the export runs, so it is known even when the
        // export fails and an empty object comes back.
        const QString file = m_dir.filePath(QStringLiteral("export-%1.xlsx").arg(++m_counter));
        if (path)
            *path = file;
        ModalAnswerer answerer; // no box may appear
        if (!SpreadsheetRuns::exportToFile(nullptr, mode, file, filterList))
            return QJsonObject();
        // A helper that returns a value cannot use the QVERIFY macros, which leave a void
        // function. Trouble with a box or with reading the file is therefore printed as a warning,
        // and the caller's own checks on the sheet must fail the test.
        if (!answerer.allAnswered())
            qWarning("%s", qPrintable(answerer.report()));
        QString error;
        const QJsonObject dump = xlsxdump::read(file, &error);
        if (dump.isEmpty())
            qWarning("%s", qPrintable(error));
        return xlsxdump::sheet(dump, QStringLiteral("Sheet1"));
    }

    // Runs the export of kind ("full", "book", "blocks", "frdo", "draft")
    // as its menu command does once the notice is past: the save dialog
    // starting in folder, then the file.
    static bool exportThroughDialog(const QString &kind, const QString &folder)
    {
        // The FRDO export and the control draft have entry points of their own; the other kinds
        // differ in the mode passed to the common one.
        if (kind == QLatin1String("frdo"))
            return SpreadsheetRuns::exportFrdo(nullptr, {}, folder);
        if (kind == QLatin1String("draft"))
            return SpreadsheetRuns::exportControlDraft(nullptr, {}, folder);
        // A kind that is neither "book" nor "blocks" ends up as the full export. "full" gets there
        // that way, and so would a misspelt kind in a data row.
        const int mode = kind == QLatin1String("book") ? SpreadsheetExport::CertificateBook
            : kind == QLatin1String("blocks")          ? SpreadsheetExport::RegisterDetails
                                                       : SpreadsheetExport::Full;
        return SpreadsheetRuns::exportTo(nullptr, mode, folder, {});
    }

    // The texts of column `column` from row `first` on, until an empty cell.
    static QStringList columnTexts(const QJsonObject &sheet, int column, int first = 2)
    {
        // The loop has no last row of its own and ends at the first empty cell, so a gap in the
        // column hides what lies below it. Use it on columns that every record fills, such as the
        // surname. By default it starts at row 2, below the header.
        QStringList texts;
        for (int r = first;; ++r) {
            const QString t = xlsxdump::text(sheet, xlsxdump::ref(r, column));
            if (t.isEmpty())
                break;
            texts << t;
        }
        return texts;
    }

    // Gives exactly lastColumn texts, with an empty one for each empty cell. Asking for one column
    // more than is expected and comparing it with "" therefore also proves that the row ends
    // there.
    static QStringList rowTexts(const QJsonObject &sheet, int row, int lastColumn)
    {
        QStringList texts;
        for (int c = 1; c <= lastColumn; ++c)
            texts << xlsxdump::text(sheet, xlsxdump::ref(row, c));
        return texts;
    }

    // The stored width of a column from the file's column runs; -1 when none.
    static double width(const QJsonObject &sheet, int column)
    {
        // A run is a triple of first column, last column and width, both ends included, so a run
        // of 2, 5, 12 answers 12 for columns 2 to 5. The first run that holds the column wins.
        for (const QJsonValue run : sheet.value("cols").toArray()) {
            const QJsonArray r = run.toArray();
            if (r.at(0).toInt() <= column && column <= r.at(1).toInt())
                return r.at(2).toDouble();
        }
        return -1;
    }

public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it must stay a
    // slot named openUrl taking a QUrl. It notes the address and opens no program.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    // Runs once before all tests. The product type is set here and not changed again in this
    // class, so every export below works on the same kind of register.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
        // From here on a request to open a file: address reaches openUrl in this object. Without
        // it a successful export would start the desktop's spreadsheet program, and the tests
        // could not tell which file was meant.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    // Qt Test runs this before each test function and, in a function with data, before each of its
    // rows. Record numbers and counts in the tests count on starting from an empty register.
    void init()
    {
        QVERIFY(lvtest::DatabaseFixture::freshDatabase());
        m_opened.clear();
    }

    // The subject rows of every export come from SubjectTable: each value
    // must be the text the SQL module gives for it, whatever SQLite stored
    // (a column without affinity keeps numbers, blobs and bad bytes as they
    // are), also where values repeat across records that are not adjacent.
    void subjectValuesAsTheQueryGivesThem_data()
    {
        // Each entry is an SQL expression, not a value: it is pasted into the INSERT, so the
        // quotes around a text belong to it. That is how blobs, reals and malformed texts get into
        // the table, which bound strings could not achieve.
        QTest::addColumn<QString>("stored");
        QTest::newRow("text") << "'Русский язык'";
        QTest::newRow("empty text") << "''";
        QTest::newRow("NULL") << "NULL";
        QTest::newRow("integer") << "5";
        // This is 2^53 + 1, the first whole number a double cannot hold. If the value went through
        // a double on its way to text, the last digit would come out as 2.
        QTest::newRow("64-bit integer") << "9007199254740993";
        // The sum is not exactly 0.3 in binary, so its text shows how many digits the conversion
        // keeps.
        QTest::newRow("real") << "0.1 + 0.2";
        QTest::newRow("small real") << "-2.5e-7";
        QTest::newRow("blob of UTF-8") << "x'd0a0d183d181'";
        QTest::newRow("text outside the BMP") << "char(128512) || ' музыка'";
        // CAST labels the bytes as text without checking them, which puts malformed UTF-8 into a
        // text value. What counts is that both readers turn it into the same string.
        QTest::newRow("text of bad UTF-8") << "CAST(x'ff41c3' AS TEXT)";
    }

    // Reads the probe table once through QSqlQuery to build the expected rows for each zelId, then
    // asks SubjectTable for the same, both loaded for all records and loaded for a single one.
    void subjectValuesAsTheQueryGivesThem()
    {
        QFETCH(QString, stored);
        QSqlQuery q(QSqlDatabase::database());
        // The temporary table belongs to the database connection and must be gone by the next data
        // row, or this CREATE would fail there; the fresh database made in init sees to that.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE probe (zelId INTEGER, a, b)")));
        // Record 1 appears in the first and third rows with record 2 between them, which checks
        // that its rows are still gathered under one id. One arg() call fills both places in the
        // third row, since it replaces every occurrence of %1.
        const QStringList rows = { QStringLiteral("1, %1, 'x'"), QStringLiteral("2, 'x', %1"),
            QStringLiteral("1, %1, %1"), QStringLiteral("3, NULL, %1") };
        for (const QString &row : rows)
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO probe VALUES (%1)").arg(row.arg(stored))),
                qPrintable(q.lastError().text()));
        const QString query = QStringLiteral("SELECT zelId, a, b FROM probe");
        // The expected rows by record, in the order the query returns them. NULL counts as an
        // empty text here, as it must in the subject table.
        QHash<int, QVector<QStringList>> expected;
        QVERIFY(q.exec(query));
        while (q.next()) {
            QStringList values;
            for (int i = 1; i <= 2; ++i)
                values << (q.isNull(i) ? QString(QLatin1String("")) : q.value(i).toString());
            expected[q.value(0).toInt()].append(values);
        }
        const SubjectTable all(query);
        for (int id : { 1, 2, 3 }) {
            QCOMPARE(all.rows(id), expected.value(id));
            QCOMPARE(all.count(id), expected.value(id).size());
            // Asks for the second row's first value. Record 1 has one, the stored value from the
            // third INSERT. Records 2 and 3 have a single row, so the expected side falls through
            // its default values to an empty string, and the table must likewise answer a missing
            // row with an empty text.
            QCOMPARE(all.value(id, 1, 0), expected.value(id).value(1).value(0));
            QCOMPARE(SubjectTable(query, id).rows(id), expected.value(id));
        }
        // No row was inserted for record 4; an unknown id must give an empty list.
        QVERIFY(all.rows(4).isEmpty());
    }

    // The export's records are read straight from SQLite: every value, its
    // text and date, must be what the SQL module's query gives, whatever
    // SQLite stored. UTF-8 bytes are handed out only where they equal that
    // text, and for the plain texts and dates of a register they are.
    void recordSetReadsAsTheQuery_data()
    {
        // The two flags say whether the shortcut through bytes must be taken for the stored value.
        // A false is no loss of the value: the test still compares it as a variant, a text and a
        // date, so false just means that the slower reading has to serve it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("plainText"); // read as UTF-8 bytes
        QTest::addColumn<bool>("plainDate"); // read as a date in bytes
        QTest::newRow("text") << "'Русский язык'" << true << false;
        QTest::newRow("empty text") << "''" << true << false;
        QTest::newRow("NULL") << "NULL" << true << false;
        QTest::newRow("integer") << "5" << false << false;
        QTest::newRow("64-bit integer") << "9007199254740993" << false << false;
        QTest::newRow("real") << "0.1 + 0.2" << false << false;
        QTest::newRow("small real") << "-2.5e-7" << false << false;
        QTest::newRow("blob of UTF-8") << "x'd0a0d183d181'" << false << false;
        // These bytes spell a date, yet a blob must not take the byte shortcut; the type of the
        // stored value decides, not its look.
        QTest::newRow("blob of a date") << "x'323032312d30332d3037'" << false << false;
        QTest::newRow("text outside the BMP") << "char(128512) || ' музыка'" << true << false;
        QTest::newRow("escape pattern") << "'a_x0041_b'" << true << false;
        QTest::newRow("U+FFFE and U+FFFF") << "char(65534) || 'x' || char(65535)" << false << false;
        QTest::newRow("byte-order mark") << "char(65279) || 'abc'" << false << false;
        QTest::newRow("bad UTF-8") << "CAST(x'ff41c3' AS TEXT)" << false << false;
        QTest::newRow("stray continuation") << "CAST(x'4180bf' AS TEXT)" << false << false;
        // Two bytes that encode a character which needs one. UTF-8 forbids this, so a check that
        // looks at the lead and continuation bits alone would wrongly let it through.
        QTest::newRow("overlong") << "CAST(x'c0af' AS TEXT)" << false << false;
        // Surrogate code points have no place in UTF-8 even when their three bytes are well
        // formed, so such a text must go the slower way.
        QTest::newRow("encoded surrogate") << "CAST(x'eda080' AS TEXT)" << false << false;
        QTest::newRow("zero inside") << "CAST(x'610062' AS TEXT)" << false << false;
        QTest::newRow("date") << "'2021-03-07'" << true << true;
        QTest::newRow("leap day") << "'2020-02-29'" << true << true;
        // The text itself is plain, so its bytes may be handed out, but 2021 is no leap year and
        // the date reading must refuse it. The form of the digits alone is not enough.
        QTest::newRow("no such day") << "'2021-02-29'" << true << false;
        QTest::newRow("date and time") << "'2021-03-07T10:00:00'" << true << false;
        QTest::newRow("date of wide digits") << "'٢٠٢١-٠٣-٠٧'" << true << false;
    }

    // Steps a QSqlQuery and the record set through the same SELECT side by side and compares every
    // column of every row. It then checks the answers for columns out of range and the state after
    // the last record.
    void recordSetReadsAsTheQuery()
    {
        QFETCH(QString, stored);
        QFETCH(bool, plainText);
        QFETCH(bool, plainDate);
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE probe (zelId INTEGER, a, b)")));
        // The stored value sits in column 1 of the first row and column 2 of the second, so the
        // row number is also the index of its column. The checks of gotBytes[row] and gotDate[row]
        // below depend on this, and on the query sorting by zelId.
        for (const QString &row : { QStringLiteral("1, %1, 'x'"), QStringLiteral("2, NULL, %1") })
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO probe VALUES (%1)").arg(row.arg(stored))),
                qPrintable(q.lastError().text()));
        const QString query = QStringLiteral("SELECT zelId, a, b FROM probe ORDER BY zelId");
        QVERIFY(q.exec(query));
        ExportRecordSet records({}, query);
        QVERIFY(records.isActive());
        // The column is named b in the query: the look-up must ignore case and count from zero,
        // with zelId at 0.
        QCOMPARE(records.columnIndex(QStringLiteral("B")), 2);
        int row = 0;
        while (q.next()) {
            ++row;
            QVERIFY(records.next());
            // Bytes first, as the exports ask for them: reading a text as a
            // string makes SQLite keep it converted.
            bool gotBytes[3];
            QByteArray utf8[3];
            bool gotDate[3];
            QByteArray dated[3];
            for (int i = 0; i < 3; ++i) {
                const char *bytes = nullptr;
                // The size starts at -1 so that an answer of true without a size set would not
                // pass for an empty text.
                int size = -1;
                // The bytes are copied into an array at once, so nothing below depends on how long
                // the pointer stays good once the same column is read as a value or a string.
                gotBytes[i] = records.utf8Text(i, &bytes, &size);
                if (gotBytes[i])
                    utf8[i] = QByteArray(bytes, size);
                // A date is ten bytes, dd.MM.yyyy, with no closing zero, which is why the copy
                // below is given its length.
                char date[10];
                gotDate[i] = records.dateUtf8(i, date);
                if (gotDate[i])
                    dated[i] = QByteArray(date, 10);
            }
            // The stored value: a in the first row, b in the second.
            QCOMPARE(gotBytes[row], plainText);
            QCOMPARE(gotDate[row], plainDate);
            const QSqlRecord expectedRecord = q.record();
            const QSqlRecord record = records.record();
            QCOMPARE(record.count(), 3);
            for (int i = 0; i < 3; ++i) {
                const QVariant expected = q.value(i);
                const QVariant value = records.value(i);
                // Type and nullness are compared on their own, because two variants of different
                // types can compare equal after a conversion, such as an integer and a real of the
                // same value.
                QCOMPARE(value.userType(), expected.userType());
                QCOMPARE(value.isNull(), expected.isNull());
                QCOMPARE(value, expected);
                QCOMPARE(record.fieldName(i), expectedRecord.fieldName(i));
                QCOMPARE(record.value(i), expected);
                const QString text
                    = expected.isNull() ? QString(QLatin1String("")) : expected.toString();
                QCOMPARE(records.text(i), text);
                const QString date = ExportRecordSet::exportDate(expected);
                QCOMPARE(records.date(i), date);
                // Whichever way a value was read, it must end in the same text: bytes handed out
                // are compared with the UTF-8 of the query's string.
                if (gotBytes[i])
                    QCOMPARE(utf8[i], text.toUtf8());
                else
                    QVERIFY(!expected.isNull()); // NULL always reads as bytes
                if (gotDate[i])
                    QCOMPARE(dated[i], date.toUtf8());
            }
            // The columns are 0 to 2. An index past either end must give an invalid variant or an
            // empty text and must not reach into the statement.
            QCOMPARE(records.value(3), QVariant());
            QCOMPARE(records.text(-1), QString(QLatin1String("")));
        }
        // Both rows must have been seen; without this count a query that returned nothing would
        // pass all the checks in the loop.
        QCOMPARE(row, 2);
        // At the end it stays there: the statement is not run again.
        QVERIFY(!records.next());
        QVERIFY(!records.next());
        // The two extra calls of next() must not be counted as records, and no value of the last
        // record may remain readable after the end.
        QCOMPARE(records.passedCount(), 2);
        QCOMPARE(records.value(1), QVariant());
    }

    // The FRDO sheet, its texts read as bytes from the register, is byte for
    // byte the sheet written from the record query's own rows, odd stored
    // values included.
    void frdoSheetAsTheQueryRows()
    {
        // Fills 13 records with one odd value each, exports them, writes the same sheet again from
        // strings, and compares the two files part by part. The reference takes its rows from the
        // plain query, so it does not go through the byte reading under test.
        const QStringList odd = { QStringLiteral("CAST(x'ff41c3' AS TEXT)"),
            QStringLiteral("'a_x0041_b'"), QStringLiteral("char(65534) || 'x' || char(65535)"),
            QStringLiteral("char(128512) || ' музыка'"), QStringLiteral("''"),
            QStringLiteral("NULL"), QStringLiteral("42"), QStringLiteral("2.5"),
            QStringLiteral("x'd0a0d183'"), QStringLiteral("'<&> \t'"),
            QStringLiteral("CAST(x'eda080' AS TEXT)"), QStringLiteral("'2021-02-29'"),
            QStringLiteral("'Иванова'") };
        const QStringList documentColumns
            = { "fio1", "fio2", "fio3", "birthDate", "finishYear", "regNumber", "issueDate" };
        const QStringList frdoColumns = { "snils", "docName", "docType", "docNumber", "fio1orig",
            "issueDateOrig", "changingNumber", "studyForm" };
        QSqlQuery q(QSqlDatabase::database());
        // The record number goes into regNumber and the duplicate mark alternates between 0 and 1,
        // so the records are told apart and both cases of that mark are written.
        for (int k = 0; k < odd.size(); ++k) {
            const int id = lvtest::insertRow(QStringLiteral("ZelDocuments"),
                { { "isTemplate", 0 }, { "fio1", "Петров" }, { "fio2", "Пётр" },
                    { "birthDate", "2004-05-06" }, { "issueDate", "2021-06-30" },
                    { "regNumber", QString::number(k) } });
            QVERIFY(id > 0);
            QVERIFY(lvtest::insertRow(QStringLiteral("ZelFrdo"),
                        { { "zelId", id }, { "StateDuplicate", k % 2 }, { "sexIsMale", 1 },
                            { "docName", "Аттестат" }, { "issueDateOrig", "2019-06-20" },
                            { "confirmation1", 1 } })
                > 0);
            // Each record stores its odd value in a few columns of each table.
            const QString value = odd.at(k);
            // The value goes into three neighbouring columns of each table, starting k places in
            // and wrapping round. Record 0 changes fio1, fio2 and fio3; record 6 changes
            // issueDate, fio1 and fio2 in the first table and changingNumber, studyForm and snils
            // in the second.
            for (int c = 0; c < 3; ++c) {
                const QString doc = documentColumns.at((k + c) % documentColumns.size());
                const QString frdo = frdoColumns.at((k + c) % frdoColumns.size());
                // The value is pasted in as an SQL expression, so SQLite itself makes the blob,
                // the NULL or the malformed text. Column and value are replaced in a single arg()
                // call, and the id afterwards.
                QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET %1 = %2 WHERE zelId = %3")
                                   .arg(doc, value)
                                   .arg(id)));
                QVERIFY(q.exec(QStringLiteral("UPDATE ZelFrdo SET %1 = %2 WHERE zelId = %3")
                                   .arg(frdo, value)
                                   .arg(id)));
            }
        }
        const QString exported = m_dir.filePath(QStringLiteral("frdo-bytes.xlsx"));
        int written = 0;
        QVERIFY(FrdoExport::writeFile(exported, {}, nullptr, &written));
        QCOMPARE(written, odd.size());

        // The reference workbook must be built exactly as the export builds its own: streaming,
        // the same header, a border on every cell and the same row height. A change to the look of
        // the exported sheet has to be repeated here, or the comparison of bytes fails.
        Workbook book(Workbook::Streaming);
        writeFrdoHeader(book);
        QVERIFY(q.exec(ExportRecordSet::frdoQuery()));
        // Row 1 is the header, so the first record is written to row 2.
        int row = 1;
        while (q.next()) {
            ++row;
            const QStringList values = FrdoExport::rowValues(q.record());
            for (int c = 0; c < values.size(); ++c)
                book.write(row, c + 1, values.at(c), CellFormat().border());
            book.setRowHeight(row, FrdoExport::DataRowHeight);
        }
        const QString fromRows = m_dir.filePath(QStringLiteral("frdo-strings.xlsx"));
        QVERIFY(book.saveAs(fromRows));
        const QByteArray sheet = lvtest::zipPart(exported, "xl/worksheets/sheet1.xml");
        // Shows that the odd values did reach the sheet. In this format _x0041_ inside a text
        // stands for the letter A, so a text that really contains those characters must have its
        // underscore written as _x005F_, or a reader would change it.
        QVERIFY(sheet.contains("_x005F_x0041_b"));
        QCOMPARE(sheet, lvtest::zipPart(fromRows, "xl/worksheets/sheet1.xml"));
        // Cells point to their formats by number, so equal sheets mean equal looks only when the
        // style tables are equal too.
        QCOMPARE(
            lvtest::zipPart(exported, "xl/styles.xml"), lvtest::zipPart(fromRows, "xl/styles.xml"));
    }

    // A stored date becomes "dd.MM.yyyy" exactly as the date type reads and
    // writes it; everything that is not a date of that form becomes "".
    void exportDateAsTheDateTypeGivesIt_data()
    {
        // The rows give just the stored values. The expected text is worked out by QDate in the
        // test, so a row can be added without deciding its answer.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("date") << QVariant(QStringLiteral("2021-03-07"));
        QTest::newRow("leap day") << QVariant(QStringLiteral("2020-02-29"));
        QTest::newRow("no leap day") << QVariant(QStringLiteral("2021-02-29"));
        QTest::newRow("month 13") << QVariant(QStringLiteral("2021-13-01"));
        QTest::newRow("day 0") << QVariant(QStringLiteral("2021-01-00"));
        // QDate has no year 0, so this well-formed text is not a date, while year 1 in the next
        // row is one.
        QTest::newRow("year 0") << QVariant(QStringLiteral("0000-01-01"));
        QTest::newRow("year 1") << QVariant(QStringLiteral("0001-01-01"));
        QTest::newRow("time after it") << QVariant(QStringLiteral("2021-03-07T10:00:00"));
        QTest::newRow("slashes") << QVariant(QStringLiteral("2021/03/07"));
        QTest::newRow("one-digit month") << QVariant(QStringLiteral("2021-3-07"));
        QTest::newRow("blank before") << QVariant(QStringLiteral(" 2021-03-07"));
        QTest::newRow("Arabic-Indic digits") << QVariant(QStringLiteral("٢٠٢١-٠٣-٠٧"));
        QTest::newRow("dotted") << QVariant(QStringLiteral("07.03.2021"));
        QTest::newRow("empty") << QVariant(QString(QLatin1String("")));
        // A null variant of string type, which is different from the empty string in the row
        // above.
        QTest::newRow("NULL") << QVariant(QVariant::String);
        QTest::newRow("integer") << QVariant(qlonglong(20210307));
        QTest::newRow("bytes") << QVariant(QByteArray("2021-03-07"));
    }

    void exportDateAsTheDateTypeGivesIt()
    {
        QFETCH(QVariant, stored);
        const QDate d = QDate::fromString(stored.toString(), Qt::ISODate);
        const QString expected
            = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(QLatin1String(""));
        const QString text = ExportRecordSet::exportDate(stored);
        QCOMPARE(text, expected);
        // Qt treats a null string and an empty one as equal, so the comparison above would accept
        // either; this line demands an empty string that is not null.
        QVERIFY(!text.isNull());
    }

    // Checks the whole sheet of the full export: header, formats, widths, order of the records and
    // their values. With the template left out, the three records land in rows 2 to 4 by surname.
    void fullExportLayout()
    {
        const QVariantMap fields{{"birthDate", "2004-02-29"}, {"zelNumber", "А-0001"},
                                 {"finishYear", "2021"}, {"issueDate", "2021-06-30"},
                                 {"classNumber", "11"}, {"classLetter", "Б"},
                                 {"protocolDate", "2021-06-25"}, {"protocolNumber", "15-у"},
                                 {"regNumber", "77"}, {"addInfo", "Похвальный лист"}};
        // The records are added in the reverse of their name order, so a sheet in order of
        // insertion would show. The subject counts differ as well: 3, 7 and none, and the largest
        // decides how many subject and mark pairs the header has.
        addSubjects(person("Яковлев", "Ян", "Ильич", fields), numberedSubjects(3));
        addSubjects(person("Борисова", "Анна", "", {{"birthDate", "не дата"}}), numberedSubjects(7));
        person("Аристов", "Олег", "Петрович");
        person("Шаблон", "", "", {{"isTemplate", 1}});

        QString path;
        const QJsonObject sheet = exportAndRead(SpreadsheetExport::Full, {}, &path);
        QVERIFY(!sheet.isEmpty());
        // Exactly one file was opened, and it is the export itself.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});

        // Header: 13 fixed columns and 7 pairs.
        QStringList header{"Фамилия", "Имя", "Отчество", "Дата рождения", "Номер бланка",
                           "Год окончания", "Дата выдачи", "Класс", "Буква класса", "Дата приказа",
                           "Номер приказа", "Рег. номер", "Доп. сведения"};
        for (int k = 0; k < 7; ++k)
            header << "Предмет" << "Оценка";
        // 13 fixed columns and 7 pairs make 27; the 28th is asked for to show that no eighth pair
        // follows.
        QCOMPARE(rowTexts(sheet, 1, 28), header + QStringList{""});
        const QJsonObject h = xlsxdump::cell(sheet, "N1");
        QCOMPARE(h.value("font").toString(), QStringLiteral("Times New Roman"));
        QCOMPARE(h.value("size").toDouble(), 9.0);
        QCOMPARE(h.value("border").toArray().toVariantList(),
                 QVariantList({"thin", "thin", "thin", "thin"}));
        QVERIFY(h.value("wrap").toBool());
        QCOMPARE(h.value("h").toString(), QStringLiteral("center"));
        QCOMPARE(h.value("v").toString(), QStringLiteral("center"));
        QCOMPARE(h.value("format").toString(), QStringLiteral("@"));
        QCOMPARE(sheet.value("heights").toObject().value("1").toDouble(), 70.0);

        // Widths, within the library's padding.
        const QMap<int, double> widths{{1, 16}, {7, 16}, {8, 8}, {9, 16}, {11, 16}, {14, 14},
                                       {15, 8}, {26, 14}, {27, 8}};
        for (auto it = widths.begin(); it != widths.end(); ++it) {
            const double w = width(sheet, it.key());
            // The file stores a little more than the width asked for, so anything from the value
            // up to, but not including, one more is accepted.
            QVERIFY2(w >= it.value() && w < it.value() + 1,
                     qPrintable(QStringLiteral("column %1: %2").arg(it.key()).arg(w)));
        }
        // Columns 12 and 13 must have no width of their own in the file, for which the helper
        // answers -1.
        QCOMPARE(width(sheet, 12), -1.0);
        QCOMPARE(width(sheet, 13), -1.0);

        // Records by name, templates left out; every value a text.
        QCOMPARE(columnTexts(sheet, 1), QStringList({"Аристов", "Борисова", "Яковлев"}));
        // 19 columns are the 13 fixed ones and three pairs. The marks 3, 4, 5 are the start of the
        // cycle in numberedSubjects, and the stored ISO dates appear as day, month and year.
        QCOMPARE(rowTexts(sheet, 4, 19),
                 QStringList({"Яковлев", "Ян", "Ильич", "29.02.2004", "А-0001", "2021",
                              "30.06.2021", "11", "Б", "25.06.2021", "15-у", "77",
                              "Похвальный лист", "Предмет 1", "3", "Предмет 2", "4", "Предмет 3",
                              "5"}));
        QCOMPARE(xlsxdump::text(sheet, "D3"), QString()); // "не дата" is no date
        // Column AA is the 27th, the mark of the seventh subject: 2 + 7 % 4 = 5.
        QCOMPARE(xlsxdump::text(sheet, "AA3"), QStringLiteral("5"));
        // H4 holds the class number 11. It must be stored as a text and left-aligned; a writer
        // that guessed types would turn it into a number.
        const QJsonObject d = xlsxdump::cell(sheet, "H4");
        QCOMPARE(d.value("type").toString(), QStringLiteral("str"));
        QCOMPARE(d.value("h").toString(), QStringLiteral("left"));
        QCOMPARE(d.value("bold").toBool(), false);
        QCOMPARE(d.value("format").toString(), QStringLiteral("@"));
        QCOMPARE(d.value("font").toString(), QStringLiteral("Times New Roman"));
        // An empty field is still a bordered cell.
        QCOMPARE(xlsxdump::cell(sheet, "C3").value("border").toArray().at(0).toString(),
                 QStringLiteral("thin"));
    }

    // The number of pairs comes from the record with the most subjects, but does not fall below
    // one: with no subjects, columns 14 and 15 still carry the two headings and column 16 is
    // empty.
    void fullExportWithoutSubjectsNamesOnePair()
    {
        person("Иванов", "Иван", "Иванович");
        const QJsonObject sheet = exportAndRead(SpreadsheetExport::Full, {});
        QCOMPARE(rowTexts(sheet, 1, 16).mid(13), QStringList({"Предмет", "Оценка", ""}));
        // And with no record at all, still the header.
        QVERIFY(lvtest::DatabaseFixture::freshDatabase());
        // An empty register still gives a sheet with its header, where the certificate book writes
        // nothing at all.
        const QJsonObject empty = exportAndRead(SpreadsheetExport::Full, {});
        QCOMPARE(xlsxdump::text(empty, "M1"), QStringLiteral("Доп. сведения"));
        QCOMPARE(xlsxdump::text(empty, "A2"), QString());
    }

    // Each row pairs a filter list with the surnames that must remain, in sheet order. The five
    // records they are tried on are set up in the test function below.
    void filtersApplied_data()
    {
        QTest::addColumn<FilterList>("filterList");
        QTest::addColumn<QStringList>("surnames");
        const QDate day(2021, 6, 30);
        QTest::newRow("none") << FilterList() << QStringList{"Б", "В", "Г", "Д", "Иванов"};
        // SQLite's own LIKE ignores case for ASCII letters alone, so a Cyrillic name in another
        // case tests the matching the export has to add.
        QTest::newRow("name in other case") << filters({{"fio", "иванов"}}) << QStringList{"Иванов"};
        QTest::newRow("name inside a word") << filters({{"fio", "ван"}}) << QStringList{"Иванов"};
        // Both ends of the range are included: from and to the same day finds the two records
        // issued on it. The record whose date is stored as 30.06.2021 is not found, since it is
        // not in the ISO form.
        QTest::newRow("one day") << filters({{"dateFrom", day}, {"dateTo", day}})
                                 << QStringList{"Б", "Иванов"};
        // A start date without an end date leaves the list as it was, even the records with no
        // issue date; the range takes effect with both ends given.
        QTest::newRow("only a start date") << filters({{"dateFrom", day}})
                                           << QStringList{"Б", "В", "Г", "Д", "Иванов"};
        // The filter is matched against number and letter joined by a hyphen, without regard to
        // case: class 11 with letter Б is found by 11-б.
        QTest::newRow("class label") << filters({{"classNumber", "11-б"}}) << QStringList{"Иванов"};
        // A part of the class is enough: 1 is found in 10, 1 and 11, but not in 9.
        QTest::newRow("class fragment") << filters({{"classNumber", "1"}})
                                        << QStringList{"Б", "В", "Иванов"};
        QTest::newRow("honours") << filters({{"isExcellent", 1}}) << QStringList{"В"};
        // Two of the records do not set the honours mark at all. They must be listed among those
        // without honours, so a NULL has to be read as 0.
        QTest::newRow("no honours, NULL counts as 0") << filters({{"isExcellent", 0}})
                                                       << QStringList{"Б", "Г", "Д", "Иванов"};
        // The filters are joined by "and". The surname Б passes all four, with its honours mark
        // NULL; the other record of that day falls out by its name and its class.
        QTest::newRow("all four") << filters({{"fio", "б"}, {"dateFrom", day}, {"dateTo", day},
                                              {"classNumber", "10"}, {"isExcellent", 0}})
                                  << QStringList{"Б"};
    }

    void filtersApplied()
    {
        QFETCH(FilterList, filterList);
        QFETCH(QStringList, surnames);
        // Each record is there to fail certain filters: different classes, a day just past the
        // range, a blank class letter, a dotted date and unset honours marks. Changing one of them
        // changes the expected lists above.
        person("Иванов", "Иван", "", {{"classNumber", "11"}, {"classLetter", "Б"},
                                      {"issueDate", "2021-06-30"}, {"isExcellent", 0}});
        person("Б", "", "", {{"classNumber", "10"}, {"issueDate", "2021-06-30"}});
        person("В", "", "", {{"classNumber", "1"}, {"issueDate", "2021-07-01"}, {"isExcellent", 1}});
        person("Г", "", "", {{"classNumber", "9"}, {"classLetter", " "}, {"isExcellent", 0}});
        person("Д", "", "", {{"classNumber", "9"}, {"issueDate", "30.06.2021"}});

        // The same filters must act alike in both exports. The full export has the surname alone
        // in column 1, while the book has the whole name in column 3, so its first word is taken.
        for (int mode : {int(SpreadsheetExport::Full), int(SpreadsheetExport::CertificateBook)}) {
            const QJsonObject sheet = exportAndRead(mode, filterList);
            const QStringList names = mode == SpreadsheetExport::Full ? columnTexts(sheet, 1)
                                                                       : columnTexts(sheet, 3);
            QStringList got;
            for (const QString &n : names)
                got << n.section(QLatin1Char(' '), 0, 0);
            QCOMPARE(got, surnames);
        }
    }

    // One record with every field the book shows and one with almost none, so that each joined
    // column is seen both filled and empty.
    void certificateBook()
    {
        const int a = person("Петров", "Пётр", "", {{"birthDate", "2003-01-02"}, {"regNumber", "12"},
                                                  {"zelNumber", "Б-7"}, {"protocolDate", "2021-06-25"},
                                                  {"protocolNumber", "15-у"}, {"issueDate", "2021-06-30"}});
        addSubjects(a, {{"Алгебра", "5"}, {"Физика", "зачтено"}});
        person("Сидоров", "Сидор", "Сидорович");

        const QJsonObject sheet = exportAndRead(SpreadsheetExport::CertificateBook, {});
        QCOMPARE(rowTexts(sheet, 1, 10),
                 QStringList({"№ п/п", "Рег. номер", "ФИО выпускника", "Дата рождения выпускника",
                              "Серия, номер бланка аттастата",
                              "Наименования учебных предметов и итоговые оценки по ним",
                              "Дата, номер приказа о выдаче аттестата", "Дата выдачи аттестата",
                              "Подпись уполномоченного лица", "Подпись получателя аттестата"}));
        // The joined texts keep their separators: an empty third name leaves a blank at the end of
        // the full name. A mark that is a number gets its word in brackets, 5 (отлично), while a
        // mark already in words stays as it is.
        QCOMPARE(rowTexts(sheet, 2, 10),
                 QStringList({"1", "12", "Петров Пётр ", "02.01.2003", "Б-7",
                              "Алгебра 5 (отлично); Физика зачтено", "25.06.2021 15-у",
                              "30.06.2021", "", ""}));
        // With neither date nor number of the order, the joining blank alone remains in column 7,
        // so that cell is not empty. The running number in column 1 goes on without a gap.
        QCOMPARE(rowTexts(sheet, 3, 8),
                 QStringList({"2", "", "Сидоров Сидор Сидорович", "", "", "", " ", ""}));
        const QMap<int, double> widths{{1, 2.4}, {2, 8}, {3, 16}, {4, 8.5}, {5, 13}, {6, 56},
                                       {7, 8.5}, {8, 8.5}, {9, 8}, {10, 8}};
        for (auto it = widths.begin(); it != widths.end(); ++it) {
            const double w = width(sheet, it.key());
            QVERIFY2(w >= it.value() && w < it.value() + 1,
                     qPrintable(QStringLiteral("column %1: %2").arg(it.key()).arg(w)));
        }
        QCOMPARE(sheet.value("heights").toObject().value("1").toDouble(), 70.0);
        const QJsonObject header = xlsxdump::cell(sheet, "F1");
        QCOMPARE(header.value("h").toString(), QStringLiteral("center"));
        QCOMPARE(header.value("font").toString(), QStringLiteral("Times New Roman"));
        QCOMPARE(header.value("size").toDouble(), 9.0);
        QCOMPARE(header.value("v").toString(), QStringLiteral("center"));
        QVERIFY(header.value("wrap").toBool());
        QCOMPARE(header.value("border").toArray().toVariantList(),
                 QVariantList({"thin", "thin", "thin", "thin"}));
        const QJsonObject cell = xlsxdump::cell(sheet, "F2");
        QCOMPARE(cell.value("h").toString(), QStringLiteral("left"));
        QCOMPARE(cell.value("format").toString(), QStringLiteral("@"));
        QVERIFY(cell.value("wrap").toBool());
        QCOMPARE(cell.value("font").toString(), QStringLiteral("Times New Roman"));
        QCOMPARE(cell.value("size").toDouble(), 9.0);
        QCOMPARE(cell.value("bold").toBool(), false);
        QCOMPARE(cell.value("border").toArray().toVariantList(),
                 QVariantList({"thin", "thin", "thin", "thin"}));

        // No record passes: no header either.
        const QJsonObject none = exportAndRead(SpreadsheetExport::CertificateBook,
                                               filters({{"fio", "нет такого"}}));
        QCOMPARE(xlsxdump::text(none, "A1"), QString());
    }

    // The blocks stand one below the other, each made of a header row, the record's line, its
    // subject rows and one empty row. A block has at least 20 subject rows, so the test takes a
    // record with 25 subjects, one with 3 and one with none.
    void registerBlocks()
    {
        const int a = person("Антонов", "Антон", "", {{"birthDate", "2003-01-02"}, {"zelNumber", "7"},
                                                    {"issueDate", "2021-06-30"}});
        addSubjects(a, numberedSubjects(25));
        const int b = person("Борисов", "Борис", "");
        addSubjects(b, {{"Алгебра", "5"}, {"Физика", "зачтено"}, {"Химия", "3"}});
        person("Васильев", "Василий", "");

        const QJsonObject sheet = exportAndRead(SpreadsheetExport::RegisterDetails, {});
        // Block 1: header row 1, line row 2, 25 subject rows 3..27; block 2
        // starts at 29 with 20 rows 31..50; block 3 at 52.
        QCOMPARE(rowTexts(sheet, 1, 7),
                 QStringList({"№ п/п", "ФИО ", "Дата рождения", "Номер бланка документа",
                              "Дата выдачи документа", "Подпись лица, выдавшего документ",
                              "Подпись лица, получившего документ"}));
        QCOMPARE(rowTexts(sheet, 2, 5),
                 QStringList({"1", "Антонов Антон ", "02.01.2003", "7", "30.06.2021"}));
        // The first column of the subject rows holds a single heading, merged down the whole
        // block. The mark 3 of the first numbered subject is written with its word.
        QCOMPARE(rowTexts(sheet, 3, 3),
                 QStringList({"Наименование учебных предметов / оценка", "Предмет 1", "3 (удовл.)"}));
        QCOMPARE(xlsxdump::text(sheet, "B27"), QStringLiteral("Предмет 25"));
        // Row 28 is the empty row between the blocks: 1 + 1 + 25 rows end at 27, and the next
        // header stands at 29.
        QCOMPARE(xlsxdump::text(sheet, "A28"), QString());
        QCOMPARE(xlsxdump::text(sheet, "B29"), QStringLiteral("ФИО "));
        QCOMPARE(rowTexts(sheet, 30, 2), QStringList({"2", "Борисов Борис "}));
        QCOMPARE(rowTexts(sheet, 31, 3).mid(1), QStringList({"Алгебра", "5 (отлично)"}));
        QCOMPARE(rowTexts(sheet, 32, 3).mid(1), QStringList({"Физика", "зачтено"}));
        QCOMPARE(xlsxdump::text(sheet, "B52"), QStringLiteral("ФИО "));
        // The third block starts at 52, because the second fills 29 to 50 and leaves 51 empty; its
        // line with running number 3 is row 53.
        QCOMPARE(xlsxdump::text(sheet, "A53"), QStringLiteral("3"));
        // One merged range for each block: 25 rows in the first and 20 in each of the others, even
        // for the record without subjects. Sorted as texts, A31 comes before A3:, since the digit
        // 1 sorts before the colon.
        QCOMPARE(sheet.value("merged").toArray().toVariantList(),
                 QVariantList({"A31:A50", "A3:A27", "A54:A73"})); // sorted as texts
        // Filling rows are empty bordered cells, bold and left.
        const QJsonObject filler = xlsxdump::cell(sheet, "C50");
        QCOMPARE(filler.value("border").toArray().at(0).toString(), QStringLiteral("thin"));
        QVERIFY(filler.value("bold").toBool());
        QCOMPARE(filler.value("h").toString(), QStringLiteral("left"));
        QCOMPARE(filler.value("v").toString(), QStringLiteral("center"));
        QVERIFY(filler.value("wrap").toBool());
        // The block header: bordered, wrapped, centred both ways.
        for (const char *ref : {"A1", "B1", "G1"}) {
            const QJsonObject c = xlsxdump::cell(sheet, QLatin1String(ref));
            QCOMPARE(c.value("border").toArray().toVariantList(),
                     QVariantList({"thin", "thin", "thin", "thin"}));
            QVERIFY(c.value("wrap").toBool());
            QCOMPARE(c.value("h").toString(), QStringLiteral("center"));
            QCOMPARE(c.value("v").toString(), QStringLiteral("center"));
        }
        QCOMPARE(xlsxdump::cell(sheet, "A2").value("format").toString(), QStringLiteral("@"));
        QVERIFY(xlsxdump::cell(sheet, "A3").value("wrap").toBool());
        // Formats of the header and the record's line.
        QCOMPARE(xlsxdump::cell(sheet, "A1").value("rotation").toInt(), 90);
        QCOMPARE(xlsxdump::cell(sheet, "B1").value("rotation").toInt(), 0);
        QCOMPARE(xlsxdump::cell(sheet, "A3").value("rotation").toInt(), 90);
        QCOMPARE(xlsxdump::cell(sheet, "A3").value("size").toDouble(), 8.0);
        QCOMPARE(xlsxdump::cell(sheet, "A3").value("bold").toBool(), false);
        QCOMPARE(xlsxdump::cell(sheet, "A2").value("h").toString(), QStringLiteral("center"));
        QCOMPARE(xlsxdump::cell(sheet, "A2").value("bold").toBool(), false);
        QCOMPARE(xlsxdump::cell(sheet, "B2").value("h").toString(), QStringLiteral("left"));
        QVERIFY(xlsxdump::cell(sheet, "B2").value("bold").toBool());
        QCOMPARE(xlsxdump::cell(sheet, "C2").value("h").toString(), QStringLiteral("right"));
        QCOMPARE(xlsxdump::cell(sheet, "D2").value("h").toString(), QStringLiteral("center"));
        QVERIFY(xlsxdump::cell(sheet, "D2").value("bold").toBool());
        QCOMPARE(xlsxdump::cell(sheet, "G2").value("format").toString(), QStringLiteral("@"));
        QCOMPARE(xlsxdump::cell(sheet, "B2").value("font").toString(), QStringLiteral("Calibri"));
        // Widths: column 1 4, column 2 20, 3 to 7 12, 8 to 10 20.
        const QMap<int, double> widths{{1, 4}, {2, 20}, {3, 12}, {7, 12}, {8, 20}, {10, 20}};
        for (auto it = widths.begin(); it != widths.end(); ++it) {
            const double w = width(sheet, it.key());
            QVERIFY2(w >= it.value() && w < it.value() + 1,
                     qPrintable(QStringLiteral("column %1: %2").arg(it.key()).arg(w)));
        }
    }

    // With certificates a subject row has three marks, in columns C to E, in place of one. Numeric
    // marks get their words, the mark in words is left alone.
    void registerBlocksWithCertificates()
    {
        const int a = person("Антонов", "Антон", "");
        addCertificateRows(a, 2);
        const QJsonObject sheet = exportAndRead(SpreadsheetExport::RegisterCertificates, {});
        QCOMPARE(rowTexts(sheet, 3, 5),
                 QStringList({"Наименование учебных предметов / оценка", "Предмет 1", "4 (хорошо)",
                              "5 (отлично)", "зачёт"}));
        // Two certificate rows are filled up to 20, so the block runs from row 3 to row 22 and the
        // border must reach its last cell.
        QCOMPARE(xlsxdump::cell(sheet, "E22").value("border").toArray().at(0).toString(),
                 QStringLiteral("thin"));
        QCOMPARE(sheet.value("merged").toArray().toVariantList(), QVariantList({"A3:A22"}));
    }

    // Calls the writers directly for one record. The row passed is the one above the block and the
    // returned number is how many rows were written, filling rows included.
    void sheetWritersForOneRecord()
    {
        const int a = person("Петров", "Пётр", "");
        addSubjects(a, {{"Алгебра", "5"}, {"Физика", "зачтено"}});
        const int b = person("Сидоров", "Сидор", "");
        addSubjects(b, numberedSubjects(22));
        addCertificateRows(b, 3);
        QCOMPARE(ExportSheets::subjectsText(a), QStringLiteral("Алгебра 5 (отлично); Физика зачтено"));
        QCOMPARE(ExportSheets::subjectsText(person("Без", "Предметов", "")), QString());

        Workbook document;
        // Two subjects are filled up to the default of 20 rows: the block after row 10 takes rows
        // 11 to 30, and row 31 must stay untouched.
        QCOMPARE(ExportSheets::writeDetailsBlock(document, 10, a), 20);
        QCOMPARE(document.cellText(11, 2), QStringLiteral("Алгебра"));
        QCOMPARE(document.cellText(12, 3), QStringLiteral("зачтено"));
        QVERIFY(document.hasCell(30, 3));
        QVERIFY(!document.hasCell(31, 2));
        // More subjects than the minimum are all written: 22 rows against a minimum of 20, from 41
        // to 62. The blocks are placed far enough apart in the shared workbook not to overlap.
        QCOMPARE(ExportSheets::writeDetailsBlock(document, 40, b, 20), 22);
        QCOMPARE(document.cellText(62, 2), QStringLiteral("Предмет 22"));
        // Here the minimum is 2 and the record has 3 certificate rows, so 3 are written, in rows
        // 71 to 73.
        QCOMPARE(ExportSheets::writeCertificatesBlock(document, 70, b, 2), 3);
        QCOMPARE(document.cellText(73, 5), QStringLiteral("зачёт"));
        QCOMPARE(document.cellText(71, 1), QStringLiteral("Наименование учебных предметов / оценка"));
    }

    // Exports three records, empties the register, imports the file and compares what the register
    // holds before and after. It covers a full record, one with 12 subjects and one with hardly
    // any fields.
    void roundTrip()
    {
        const QVariantMap fields{{"birthDate", "2004-02-29"}, {"zelNumber", "А-0001"},
                                 {"finishYear", "2021"}, {"issueDate", "2021-06-30"},
                                 {"classNumber", "11"}, {"classLetter", "Б"},
                                 {"protocolDate", "2021-06-25"}, {"protocolNumber", "15-у"},
                                 {"regNumber", "77"},
                                 // a line break from another system and a text that looks
                                 // like the file's own escape
                                 {"addInfo", "Похвальный лист;\r\nмедаль _x0041_"}};
        addSubjects(person("Яковлев", "Ян", "Ильич", fields),
                    {{"Алгебра", "5"}, {"Физика", "зачтено"}, {"Химия", "3"}});
        addSubjects(person("Орлова", "Ольга", "Олеговна",
                           {{"birthDate", "2005-01-01"}, {"issueDate", "2022-06-30"},
                            {"protocolDate", "2022-06-20"}, {"classNumber", "9"}}),
                    numberedSubjects(12));
        person("Пустов", "", "", {{"classNumber", "9"}});

        const QString columns = QStringLiteral(
            "fio1, fio2, fio3, birthDate, zelNumber, finishYear, issueDate, classNumber, "
            "classLetter, protocolDate, protocolNumber, regNumber, addInfo");
        // Turns the register into one line of text for each record: its fields, then its subjects
        // with marks. The id is read to find the subjects but left out of the line, because an
        // import may give new ids; for the same reason records are sorted by surname. NULL and an
        // empty text look alike here.
        auto snapshot = [&columns] {
            QStringList all;
            QSqlQuery q(QSqlDatabase::database());
            q.exec(QStringLiteral("SELECT zelId, %1 FROM ZelDocuments ORDER BY fio1").arg(columns));
            while (q.next()) {
                QStringList r;
                for (int i = 1; i < q.record().count(); ++i)
                    r << q.value(i).toString();
                QSqlQuery d(QSqlDatabase::database());
                // Subjects are taken in the order they were stored, so an import that mixed up
                // their order would show as a difference.
                d.exec(QStringLiteral("SELECT name, rate FROM ZelDetails WHERE zelId = %1 ORDER BY detId")
                           .arg(q.value(0).toInt()));
                while (d.next())
                    r << d.value(0).toString() << d.value(1).toString();
                all << r.join(QLatin1Char('|'));
            }
            return all;
        };
        const QStringList before = snapshot();

        QString path;
        QVERIFY(!exportAndRead(SpreadsheetExport::Full, {}, &path).isEmpty());
        // The register is emptied between export and import, so that everything in the second
        // snapshot must have come from the file.
        QVERIFY(lvtest::DatabaseFixture::freshDatabase());
        const auto result = SpreadsheetImport::importFile(path);
        QVERIFY(result.currentLayout);
        // The record without dates is stored as well: its date errors are reported, but do not
        // reject it.
        QCOMPARE(result.recordsStored, 3);
        // The record without dates gives its three date error lines.
        QCOMPARE(result.errorLines.size(), 3);
        QCOMPARE(snapshot(), before);
    }

    // A register holding an original and its duplicate (issued on a blank
    // of its own), exported and imported into the same register: both rows
    // are refused for their blanks, since an imported row is stored as an
    // original and the duplicate's blank is in use as well; each refusal is
    // in the import log.
    void ownExportIntoTheSameRegisterAddsNothing()
    {
        const QVariantMap fields { { "birthDate", "2004-02-29" }, { "zelNumber", "05224000301" },
            { "finishYear", "2021" }, { "issueDate", "2021-06-30" }, { "classNumber", "11" },
            { "protocolDate", "2021-06-25" } };
        addSubjects(person("Яковлев", "Ян", "Ильич", fields), { { "Алгебра", "5" } });
        // The duplicate is a copy of the original's fields with three changed, so the two records
        // share name and birth date but differ in blank number and issue date.
        QVariantMap duplicate = fields;
        duplicate.insert(QStringLiteral("isDuplicate"), 1);
        duplicate.insert(QStringLiteral("zelNumber"), "05224000302");
        duplicate.insert(QStringLiteral("issueDate"), "2022-01-20");
        addSubjects(person("Яковлев", "Ян", "Ильич", duplicate), { { "Алгебра", "5" } });

        QString path;
        const QJsonObject sheet = exportAndRead(SpreadsheetExport::Full, {}, &path);
        // Both records are in the export, the original in row 2 and the duplicate in row 3; the
        // log lines checked below name these rows.
        QCOMPARE(columnTexts(sheet, 5), QStringList({ "05224000301", "05224000302" }));
        // The counts are taken before the import and must be the same afterwards, for the subjects
        // too: a refused row must not leave its subjects behind.
        const int records = rowCount("ZelDocuments");
        const int subjects = rowCount("ZelDetails");

        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Импорт завершён с ошибками."));
        const auto result = SpreadsheetRuns::runImportFile(nullptr, path, [] {});
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(result.recordsStored, 0);
        QCOMPARE(result.recordsFailed, 2);
        QCOMPARE(rowCount("ZelDocuments"), records);
        QCOMPARE(rowCount("ZelDetails"), subjects);
        QFile log(SpreadsheetImport::logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // Sheet row 2 holds the blank ending in 301 and row 3 the one ending in 302, so the last
        // digit of the number is the row less one.
        for (int r : { 2, 3 })
            QVERIFY2(text.contains(QStringLiteral("В строке %1 номер бланка 0522400030%2 уже есть "
                                                  "в реестре: строка не добавлена\n")
                                       .arg(r)
                                       .arg(r - 1)),
                qPrintable(text));
        // The export was opened earlier in the same test and is still in the list, so it is the
        // last entry that must be the log.
        QVERIFY(!m_opened.isEmpty());
        QCOMPARE(m_opened.last(), QUrl::fromLocalFile(SpreadsheetImport::logPath()));
    }

    // The folder in the path does not exist, so the file cannot be created. The user must get one
    // error box that names the file, the call must return false, and nothing may be opened.
    void failedSaveIsReported()
    {
        person("Иванов", "Иван", "");
        const QString path = m_dir.filePath(QStringLiteral("no such folder/export.xlsx"));
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("export.xlsx"));
        QVERIFY(!SpreadsheetRuns::exportToFile(nullptr, SpreadsheetExport::Full, path, {}));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Ошибка"));
        QVERIFY(m_opened.isEmpty());
    }

    // The row's name also becomes the name of its folder. 300 records make a workbook that does
    // not fit the room left, while a single record needs the tighter limit chosen in the test.
    void exportOntoAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("fullTemporaryFolder");
        QTest::newRow("full export") << "full" << 300 << false;
        QTest::newRow("FRDO export") << "frdo" << 300 << false;
        QTest::newRow("control draft") << "draft" << 300 << false;
        // A workbook of a few KiB, written in one go at the end.
        QTest::newRow("FRDO export of one record") << "frdo" << 1 << false;
        // The parts of the workbook are written into temporary files first:
        // a part cut there must not reach the export.
        QTest::newRow("full export, full temporary folder") << "full" << 300 << true;
        QTest::newRow("FRDO export, full temporary folder") << "frdo" << 300 << true;
    }

    // Puts an old file in place, runs an export that must run out of room, and then checks that it
    // reported failure, left the old bytes as they were and left no other file beside them.
    void exportOntoAFullDiskKeepsTheOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, records);
        QFETCH(bool, fullTemporaryFolder);
        QVERIFY(lvtest::insertSampleRecords(0, records, [](int i) {
            lvtest::SampleRecord r;
            r.document = { { "fio1", lvtest::sampleSurnames().at(i % 15) },
                { "fio2", lvtest::sampleNames().at(i % 7) },
                { "zelNumber", QString::number(100000 + i) }, { "birthDate", "2005-03-01" },
                { "isTemplate", 0 } };
            r.subjects
                = lvtest::sampleSubjects(20, [](int k) { return QString::number(2 + k % 4); });
            r.frdo = { { "docName", QStringLiteral("Аттестат о среднем общем образовании") } };
            return r;
        }));

        // A folder with room for the old file and little more: a small
        // file system of its own when this process may mount one, else a
        // cap on the size of any file this process writes.
        const QString full = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(full));
        // Mounting needs rights an ordinary run lacks; a failure is no error here and leads to the
        // size limit further down. With 4 KiB pages the old file of 10000 bytes takes 12 of the 16
        // KiB, which leaves one page for anything new.
        const bool mounted = QProcess::execute(QStringLiteral("mount"),
                                 { "-t", "tmpfs", "-o", "size=16k", "tmpfs", full })
            == 0;
        // Guards run in the reverse of their order here, and objects declared later go first. The
        // file opened at the end of the test is thus closed and TMPDIR put back before the folder
        // is unmounted; an open file would keep it busy.
        auto unmount = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), { full });
        });
        const QByteArray savedTmpDir = qgetenv("TMPDIR");
        auto restoreTmpDir = qScopeGuard([&] { qputenv("TMPDIR", savedTmpDir); });
        QString folder = full;
        // In these rows the full folder serves for temporary files and the target lies in a folder
        // beside it. On a mounted file system the target itself then has room, so the failure has
        // to come from the temporary parts.
        if (fullTemporaryFolder) {
            qputenv("TMPDIR", QFile::encodeName(full));
            folder = full + QStringLiteral("-target");
            QVERIFY(QDir().mkpath(folder));
        }
        const QString path = folder + QStringLiteral("/export.xlsx");
        // The old file is written before any limit is set: at 10000 bytes it is larger than either
        // limit and could not be made afterwards.
        QByteArray old(10000, 'o');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), qint64(old.size()));
        }
        QString error;
        bool written = false;
        {
            // The limit holds for the whole process, so it lives in this inner block and is gone
            // before the result is read and reported. Inside the block its name hides the folder
            // path called full.
            std::optional<lvtest::FileSizeLimit> full;
            if (!mounted) {
                // The single record's workbook is only a few KiB and might fit into 8000 bytes, so
                // its limit is 2000.
                full.emplace(records > 1 ? 8000 : 2000);
                QVERIFY(full->isSet());
            }
            // The full export goes through the call that reports to the user and must show its
            // box. The other two are called at the level of the file writer, which reports through
            // the error string and the result.
            if (kind == QLatin1String("full")) {
                ModalAnswerer answerer;
                answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("export.xlsx"));
                written = SpreadsheetRuns::exportToFile(nullptr, SpreadsheetExport::Full, path, {});
                QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
            } else if (kind == QLatin1String("frdo")) {
                written = FrdoExport::writeFile(path, {}, &error);
            } else {
                written = ControlDraftExport::writeFile(path, {}, &error);
            }
        }

        QVERIFY2(!written, "the export reported success on a full disk");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        // Hidden and system files are listed as well, since a half-written temporary file may have
        // a name beginning with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList(QStringLiteral("export.xlsx")));
        QVERIFY(m_opened.isEmpty());
    }

    // The box of a save that the disk cut short says why in Russian; only
    // the names of files and of the workbook's parts stay as they are.
    void fullDiskBoxSaysWhyInRussian_data()
    {
        // The room is a limit on the size of any file in the first two rows and the size in bytes
        // of a mounted file system in the last.
        QTest::addColumn<bool>("fullTemporaryFolder");
        QTest::addColumn<int>("room");
        QTest::newRow("full target, little room") << false << 2000;
        QTest::newRow("full target, more room") << false << 8000;
        QTest::newRow("full temporary folder") << true << 16384;
    }

    void fullDiskBoxSaysWhyInRussian()
    {
        QFETCH(bool, fullTemporaryFolder);
        QFETCH(int, room);
        QVERIFY(lvtest::insertSampleRecords(0, 300, [](int i) {
            lvtest::SampleRecord r;
            r.document = { { "fio1", lvtest::sampleSurnames().at(i % 15) },
                { "fio2", lvtest::sampleNames().at(i % 7) },
                { "zelNumber", QString::number(100000 + i) }, { "isTemplate", 0 } };
            r.subjects
                = lvtest::sampleSubjects(20, [](int k) { return QString::number(2 + k % 4); });
            return r;
        }));
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/выпуск.xlsx");

        // The library's temporary parts go to a small file system of their
        // own when this process may mount one.
        const QString temporary = folder + QStringLiteral("/tmp");
        // Only the row with the full temporary folder tries to mount. It is skipped when that
        // fails, because a limit on file sizes would strike the target as well as the temporary
        // parts.
        bool mounted = false;
        if (fullTemporaryFolder) {
            QVERIFY(QDir().mkpath(temporary));
            mounted = QProcess::execute(QStringLiteral("mount"),
                          { "-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(room), "tmpfs",
                              temporary })
                == 0;
            if (!mounted)
                QSKIP("no file system of its own can be mounted here");
        }
        auto unmount = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), { temporary });
        });
        const QByteArray savedTmpDir = qgetenv("TMPDIR");
        auto restoreTmpDir = qScopeGuard([&] { qputenv("TMPDIR", savedTmpDir); });
        if (mounted)
            qputenv("TMPDIR", QFile::encodeName(temporary));

        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось сохранить файл"));
        {
            // Without a mount the limit applies from here to the end of the block, so that the
            // checks that follow run without it.
            std::optional<lvtest::FileSizeLimit> full;
            if (!mounted) {
                full.emplace(rlim_t(room));
                QVERIFY(full->isSet());
            }
            QVERIFY(!SpreadsheetRuns::exportToFile(nullptr, SpreadsheetExport::Full, path, {}));
        }
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        // The first line of the box is the general message; everything after it is the reason, and
        // there must be one.
        const QString reason = answerer.seen().value(0).text.section(QLatin1Char('\n'), 1);
        QVERIFY(!reason.trimmed().isEmpty());
        QString words = reason;
        // Takes out each word that contains a dot, a slash or an opening bracket, such as
        // export.xlsx or xl/styles.xml. No Latin letter may be left after that, so an untranslated
        // system message would be caught.
        words.remove(QRegularExpression(QStringLiteral("\\S*[./\\[]\\S*")));
        QVERIFY2(
            !words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(reason));
        QVERIFY(m_opened.isEmpty());
    }

    // A new export is created as any new file is; a replaced one keeps the
    // mode it was given.
    void exportModeFollowsTheUmask_data()
    {
        // The modes are octal. A new file gets 0666 without the bits of the umask: 022 gives 0644,
        // 077 gives 0600 and 002 gives 0664. A replaced file must keep its mode even where the
        // umask would take bits away, as with 0660 under 077.
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("oldMode"); // -1: no file there before
        QTest::addColumn<int>("mode");
        QTest::newRow("new under 022") << 022 << -1 << 0644;
        QTest::newRow("new under 077") << 077 << -1 << 0600;
        QTest::newRow("new under 002") << 002 << -1 << 0664;
        QTest::newRow("replaced, private") << 022 << 0600 << 0600;
        QTest::newRow("replaced, shared with the group") << 077 << 0660 << 0660;
    }

    void exportModeFollowsTheUmask()
    {
        // This local name hides the system call, which is why the call is written with :: below.
        QFETCH(int, umask);
        QFETCH(int, oldMode);
        QFETCH(int, mode);
        person("Иванов", "Иван", "");
        const QString path
            = m_dir.filePath(QStringLiteral("mode-%1.xlsx").arg(QTest::currentDataTag()));
        QFile::remove(path);
        if (oldMode >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // The mode is set explicitly, because the one given at creation depends on the umask
            // the test was started with.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }
        // The umask belongs to the whole process. It is put back straight after the write and
        // before any check, since a failed check leaves the function at once.
        const mode_t saved = ::umask(mode_t(umask));
        QString error;
        const bool written = FrdoExport::writeFile(path, {}, &error);
        ::umask(saved);
        QVERIFY2(written, qPrintable(error));
        // The old file was empty, so the zip signature at the start shows that a workbook really
        // took its place and the kept mode is not simply that of an untouched file.
        QVERIFY(lvtest::fileBytes(path).startsWith("PK"));
        QCOMPARE(lvtest::fileMode(path), mode);
    }

    // Goes through the export command twice: first with the notice, its box ticked and a file
    // chosen, then without the notice and with the save dialog cancelled.
    void exportActionWithNotice()
    {
        person("Иванов", "Иван", "");
        const QString target = m_dir.filePath(QStringLiteral("chosen.xlsx"));
        QString proposed;
        // Notes the name the dialog proposes before the helper replaces it with the chosen one.
        auto chooseFile = [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            proposed = dialog->selectedFiles().value(0);
            lvtest::chooseFile(QFileInfo(target).fileName())(w);
        };
        bool askBefore = true;
        {
            // The answers are expected in the order the windows appear. The block ends this
            // answerer before the second one is set up for the next export.
            ModalAnswerer answerer;
            answerer.expectMessageBox(QMessageBox::Ok,
                                      QStringLiteral("При экспорте в Excel будут применены текущие настройки фильтрации"),
                                      true);
            answerer.expectDialog(chooseFile, "QFileDialog");
            QVERIFY(SpreadsheetRuns::exportDocuments(nullptr, &askBefore, m_dir.path(), {}));
            QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        }
        // Ticking the box in the notice must clear the caller's switch, so that it can be
        // remembered.
        QVERIFY(!askBefore);
        QCOMPARE(QFileInfo(proposed).fileName(),
                 QStringLiteral("LvZel-export-%1.xlsx").arg(QDate::currentDate().toString("yyyy-MM-dd")));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(target)});
        QVERIFY(QFile::exists(target));

        // The flag cleared: the next export asks only for the file; a cancel
        // writes and opens nothing.
        m_opened.clear();
        ModalAnswerer answerer;
        answerer.expectDialog([](QWidget *w) { static_cast<QDialog *>(w)->reject(); }, "QFileDialog");
        QVERIFY(!SpreadsheetRuns::exportDocuments(nullptr, &askBefore, m_dir.path(), {}));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QVERIFY(m_opened.isEmpty());
    }

    // The notice as the user sees it, then the save dialog's caption and
    // filter; an unticked check box leaves the switch on.
    void noticeAndSaveDialog()
    {
        QString caption;
        QStringList nameFilters;
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Ok);
        answerer.expectDialog(
            [&](QWidget *w) {
                // The dialog is rejected even if it is not of the expected class: an unanswered
                // modal window would hold up the test, while an empty caption makes the comparison
                // below fail.
                auto *dialog = qobject_cast<QFileDialog *>(w);
                if (dialog) {
                    caption = dialog->windowTitle();
                    nameFilters = dialog->nameFilters();
                }
                static_cast<QDialog *>(w)->reject();
            },
            "QFileDialog");
        bool askBefore = true;
        // The result is false because the save dialog was cancelled; the notice has been confirmed
        // by then.
        QVERIFY(!SpreadsheetRuns::exportDocuments(nullptr, &askBefore, m_dir.path(), {}));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        const ModalAnswerer::Seen notice = answerer.seen().first();
        QCOMPARE(notice.icon, QMessageBox::Information);
        QCOMPARE(notice.text,
            QStringLiteral("При экспорте в Excel будут применены текущие настройки фильтрации"));
        QCOMPARE(notice.checkBoxText, QStringLiteral("Больше не предупреждать"));
        QCOMPARE(notice.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(notice.defaultButton, QMessageBox::Ok);
        QCOMPARE(caption, QStringLiteral("Экспорт в Excel"));
        QCOMPARE(nameFilters, QStringList{QStringLiteral("Excel files (*.xlsx)")});
        // The box was not ticked this time, so the switch stays on although the notice was
        // answered with OK.
        QVERIFY(askBefore);
        QVERIFY(m_opened.isEmpty());
    }

    // Neither number is an export mode. The command must return without showing a window, and
    // filling a workbook must be refused with the sheet untouched, so its last row is 0.
    void unknownModeDoesNothing()
    {
        ModalAnswerer answerer;
        QVERIFY(!SpreadsheetRuns::exportTo(nullptr, 3, m_dir.path(), {}));
        QVERIFY(answerer.allAnswered());
        Workbook document;
        QVERIFY(!SpreadsheetExport::fill(document, 11, {}));
        QCOMPARE(document.lastRow(), 0);
    }

    // Each export's save dialog adds ".xlsx" to a name typed without it.
    void typedNameGetsItsExtension_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("full export") << "full"
                                     << "Выпуск"
                                     << "Выпуск.xlsx";
        QTest::newRow("certificate book") << "book"
                                          << "Книга"
                                          << "Книга.xlsx";
        QTest::newRow("register blocks") << "blocks"
                                         << "Реестр"
                                         << "Реестр.xlsx";
        QTest::newRow("FRDO export") << "frdo"
                                     << "ФРДО"
                                     << "ФРДО.xlsx";
        QTest::newRow("control draft") << "draft"
                                       << "Черновик"
                                       << "Черновик.xlsx";
        // The dot is part of the name, not the start of a known extension; the right ending must
        // still be added.
        QTest::newRow("a dot of its own") << "full"
                                          << "Выпуск 11.А"
                                          << "Выпуск 11.А.xlsx";
        QTest::newRow("another extension") << "draft"
                                           << "Черновик.xls"
                                           << "Черновик.xls.xlsx";
        // An ending already there is recognised whatever its case and is neither doubled nor
        // rewritten.
        QTest::newRow("upper case kept") << "book"
                                         << "Книга.XLSX"
                                         << "Книга.XLSX";
    }

    void typedNameGetsItsExtension()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        person("Иванов", "Иван", "");
        // The folder belongs to this data row alone, so listing it shows exactly the one file the
        // export made and under which name.
        const QString folder = m_dir.filePath(QStringLiteral("typed-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        ModalAnswerer answerer;
        answerer.expectDialog(lvtest::chooseFile(typed), "QFileDialog");
        QVERIFY(exportThroughDialog(kind, folder));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList(saved));
        QCOMPARE(m_opened, QList<QUrl> { QUrl::fromLocalFile(folder + QLatin1Char('/') + saved) });
    }

    // The file a typed name becomes is replaced only when the user agrees:
    // the dialog asks about a name it completes itself, the export about
    // one it completes after the dialog.
    void typedNameOfAnExistingFile_data()
    {
        // One name without a dot and one with a dot of its own; the first replacement is agreed
        // to, the second refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("replace");
        QTest::newRow("replaced") << "Выпуск"
                                  << "Выпуск.xlsx" << true;
        QTest::newRow("kept") << "Выпуск 11.А"
                              << "Выпуск 11.А.xlsx" << false;
    }

    void typedNameOfAnExistingFile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        person("Иванов", "Иван", "");
        const QString folder
            = m_dir.filePath(QStringLiteral("existing-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + existing;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        ModalAnswerer answerer;
        answerer.expectDialog(lvtest::chooseFile(typed), "QFileDialog");
        // In both rows the question must name the completed file, extension included, and not the
        // name as typed.
        answerer.expectMessageBox(replace ? QMessageBox::Yes : QMessageBox::No, existing);
        // A refusal makes the export return false, keeps the old bytes and opens nothing; consent
        // must do the opposite of all three. In either case no second file may appear in the
        // folder.
        QCOMPARE(exportThroughDialog(QStringLiteral("full"), folder), replace);
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList(existing));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll() == "old", !replace);
        QCOMPARE(m_opened.size(), replace ? 1 : 0);
    }

    // On a Russian desktop the C library writes "0,75"; the program's start
    // puts numbers back to a dot, so every part of every workbook keeps the
    // format's numbers and openpyxl reads them all.
    void workbooksOnARussianDesktop()
    {
        // The Russian locale is built into a temporary folder, so the test does not need it
        // installed or any rights to install it.
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QString localePath;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
            { "-i", "ru_RU", "-f", "UTF-8", locales.filePath("ru_RU.UTF-8") });
        // localedef may warn (and exit 1) about a locale it did make.
        if (localedef.waitForFinished(60000)
            && QFile::exists(locales.filePath("ru_RU.UTF-8/LC_NUMERIC"))) {
            localePath = locales.path();
        } else {
            QProcess list;
            list.start(QStringLiteral("locale"), { "-a" });
            list.waitForFinished();
            // The system lists the locale as ru_RU.utf8, with varying case, so the list is
            // compared in lower case. If it is there, localePath stays empty and the system's own
            // search path is used.
            if (!list.readAllStandardOutput().toLower().contains("ru_ru.utf8"))
                QSKIP("no ru_RU.UTF-8 locale: localedef could not make one and the system has "
                      "none (install the locales package)");
        }

        // One record has many subjects, the other certificates and an FRDO row, so each kind of
        // workbook written below has data to show.
        addSubjects(person("Яковлев", "Ян", "Ильич",
                        { { "birthDate", "2004-02-29" }, { "zelNumber", "А-0001" },
                            { "issueDate", "2021-06-30" }, { "classNumber", "11" },
                            { "protocolDate", "2021-06-25" }, { "addInfo", "Похвальный лист" } }),
            numberedSubjects(12));
        const int second = person("Орлова", "Ольга", "Олеговна", { { "classNumber", "9" } });
        addCertificateRows(second, 5);
        lvtest::insertRow(QStringLiteral("ZelFrdo"),
            { { "zelId", second }, { "docName", "Аттестат об основном общем образовании" } });

        // The name is copied at once, because a later call of setlocale may overwrite the string
        // it returned.
        const QByteArray savedLocale = std::setlocale(LC_ALL, nullptr);
        const QByteArray savedLang = qgetenv("LANG"), savedAll = qgetenv("LC_ALL"),
                         savedPath = qgetenv("LOCPATH");
        // The locale is restored by a direct call before Python runs and again by the guard when
        // the function ends; the flag turns the second run into nothing.
        bool restored = false;
        auto restoreLocale = [&] {
            if (restored)
                return;
            restored = true;
            // A null array means that the variable was not set at the start, so it is removed
            // again. Setting it to an empty text would leave a different environment.
            auto put = [](const char *name, const QByteArray &value) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            };
            put("LANG", savedLang);
            put("LC_ALL", savedAll);
            put("LOCPATH", savedPath);
            // This comes after the variables, because the C library may need the original LOCPATH
            // to find the original locale.
            std::setlocale(LC_ALL, savedLocale.constData());
        };
        // A failed check returns from the function early; the guard then keeps the Russian locale
        // from reaching the tests that follow.
        auto restoreOnFailure = qScopeGuard(restoreLocale);
        if (!localePath.isEmpty())
            qputenv("LOCPATH", localePath.toLocal8Bit());
        qputenv("LANG", "ru_RU.UTF-8");
        // LC_ALL outweighs LANG and the single LC_ variables, so it decides whatever the machine
        // has set.
        qputenv("LC_ALL", "ru_RU.UTF-8");
        // What QApplication's constructor does with the desktop's locale.
        QVERIFY(std::setlocale(LC_ALL, ""));
        char number[16];
        // First proves that the locale is in force: if the C library still wrote a dot, the rest
        // of the test would pass without testing anything.
        std::snprintf(number, sizeof number, "%.2f", 0.75);
        QCOMPARE(QByteArray(number), QByteArray("0,75")); // the desktop the fault needs
        // Then what the program does next.
        resetNumericLocale();
        std::snprintf(number, sizeof number, "%.2f", 0.75);
        QCOMPARE(QByteArray(number), QByteArray("0.75"));
        // Texts and times stay the desktop's.
        QVERIFY(QByteArray(std::setlocale(LC_CTYPE, nullptr)).startsWith("ru_RU"));
        QVERIFY(QByteArray(std::setlocale(LC_TIME, nullptr)).startsWith("ru_RU"));

        // The folder name has Cyrillic letters and a blank, so paths are tried under this locale
        // as well.
        const QString folder = m_dir.filePath(QStringLiteral("Русский стол"));
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        ModalAnswerer answerer; // no box may appear
        // Four modes go through the common export and the two other writers follow, which makes
        // six files for the script.
        for (const auto &mode : { qMakePair(SpreadsheetExport::Full, QStringLiteral("Выгрузка")),
                 qMakePair(SpreadsheetExport::CertificateBook, QStringLiteral("Книга")),
                 qMakePair(SpreadsheetExport::RegisterDetails, QStringLiteral("Реестр")),
                 qMakePair(
                     SpreadsheetExport::RegisterCertificates, QStringLiteral("Реестр справок")) }) {
            files << folder + QLatin1Char('/') + mode.second + QStringLiteral(".xlsx");
            QVERIFY(SpreadsheetRuns::exportToFile(nullptr, mode.first, files.last(), {}));
        }
        files << folder + QStringLiteral("/ФРДО.xlsx");
        QString error;
        QVERIFY2(FrdoExport::writeFile(files.last(), {}, &error), qPrintable(error));
        files << folder + QStringLiteral("/Черновик.xlsx");
        QVERIFY2(ControlDraftExport::writeFile(files.last(), {}, &error), qPrintable(error));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        // The environment is put back before the child process starts, so that Python runs in the
        // usual locale.
        restoreLocale();

        QByteArray out, err;
        // The script gets the files as arguments. Any attribute of a sheet or the styles that
        // reads as digits, comma, digits is reported, like 0,75. Attributes known to hold numbers
        // must also parse when they look like one, which catches 1,2e-5; words, as val may hold,
        // are passed over. Last, openpyxl must load each file and read all its rows. Findings are
        // printed and make the exit code 1.
        const int rc = lvtest::runPython(QStringLiteral(R"PY(
import re, sys, zipfile
import xml.etree.ElementTree as ET
import openpyxl
# Attributes the format defines as numbers, in the parts these exports write.
numeric = {'width', 'ht', 'defaultRowHeight', 'defaultColWidth', 'left', 'right', 'top',
           'bottom', 'header', 'footer', 'sz', 'val', 'baseColWidth', 'outlineLevel'}
bad = []
for path in sys.argv[1:]:
    with zipfile.ZipFile(path) as z:
        parts = [n for n in z.namelist()
                 if n.startswith('xl/worksheets/') and n.endswith('.xml') or n == 'xl/styles.xml']
        if not any(n.startswith('xl/worksheets/') for n in parts):
            bad.append('%s: no sheet' % path)
        for part in parts:
            for el in ET.fromstring(z.read(part)).iter():
                for name, value in el.attrib.items():
                    if re.fullmatch(r'-?[0-9]+,[0-9]+', value):
                        bad.append('%s %s: %s="%s"' % (path, part, name, value))
                    elif name in numeric and re.fullmatch(r'[-+]?[0-9][-0-9.,eE+]*', value):
                        try:
                            float(value)
                        except ValueError:
                            bad.append('%s %s: %s="%s"' % (path, part, name, value))
    try:
        wb = openpyxl.load_workbook(path)
        for ws in wb.worksheets:
            for row in ws.iter_rows(values_only=True):
                pass
    except Exception as e:
        bad.append('%s: openpyxl: %s' % (path, e))
print('\n'.join(bad))
sys.exit(1 if bad else 0)
)PY"),
            files, &out, &err);
        QVERIFY2(rc == 0, (out + err).constData());
    }

    // The path is the folder, the program's prefix, the given middle part and the date in ISO
    // form. The date is an argument, so the expected name is fixed, and its month shows the
    // leading zero.
    void proposedPath()
    {
        QCOMPARE(SpreadsheetRuns::proposedPath(QStringLiteral("/home/u/Documents"),
                     QStringLiteral("-export-"), QDate(2019, 6, 25)),
            QStringLiteral("/home/u/Documents/LvZel-export-2019-06-25.xlsx"));
        QCOMPARE(SpreadsheetRuns::proposedPath(
                     QStringLiteral("/d"), QStringLiteral("-FRDO-export-"), QDate(2019, 6, 25)),
            QStringLiteral("/d/LvZel-FRDO-export-2019-06-25.xlsx"));
    }
};

// The test class is declared in this source file and not in a header, so moc's output for it has
// to be included here, after the class, for its slots to be found.
LV_TEST_MAIN(TestExport)
#include "tst_export.moc"
