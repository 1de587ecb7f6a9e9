/*
 * Checks how recordLoader(), and a RecordLoader kept over several records, fill a ReportPage with
 * text variables and with an item model per detail view. The tests insert rows by SQL, load a page
 * and compare it with literal values, with a QSqlQueryModel over the same view, or with a page
 * filled by a loader of its own. init() sets up a fresh database before each test and data row, so
 * inserted rows and dropped views do not carry over. The helpers turn models and pages into string
 * lists, so that one comparison covers values, types, headers and flags.
 */
#include "database.h"
#include "databasefixture.h"
#include "producttypeinfo.h"
#include "recordloader.h"
#include "reportinfo.h"
#include "reportpage.h"
#include "testenvironment.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

namespace {

// Inserts a row into table with the given columns; returns its key.
int insertRow(const QString &table, const QVariantMap &columns)
{
    QSqlQuery q(QSqlDatabase::database());
    // SQLite does not accept an empty column list, so a row made of defaults needs its own form of
    // the statement.
    if (columns.isEmpty()) {
        q.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // Placeholders can stand for values only, so the table and column names go into the
        // statement's text. They have to come from the tests themselves.
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.keys().join(QLatin1Char(',')),
                           marks.join(QLatin1Char(','))));
        // QVariantMap is sorted by key, and keys() and this loop walk it in the same order, so
        // each value meets the mark of its own column.
        for (const QVariant &v : columns)
            q.addBindValue(v);
    }
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        // The failure is only logged and returned. A caller that needs the row has to check for
        // -1, as recordVariables() does with id > 0.
        return -1;
    }
    return q.lastInsertId().toInt();
}

// The keys stay as the page holds them, in lower case, so a lookup has to lower the name first.
QVariantMap pageVariables(const ReportPage &page)
{
    QVariantMap out;
    for (auto it = page.variables.cbegin(); it != page.variables.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QStringList modelColumn(QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

// Everything a model answers through the item model interface about its
// cells and headers, with the types of the values.
QStringList modelAnswers(const QAbstractItemModel *model)
{
    // Type and null state are written beside the text because toString() alone hides them: a null
    // and an empty text both read as "", and the number 4 reads like the text "4".
    auto describe = [](const QVariant &v) {
        return QStringLiteral("%1:%2:%3")
            .arg(QString::fromLatin1(v.typeName()))
            .arg(v.isNull() ? QStringLiteral("null") : QStringLiteral("set"))
            .arg(v.toString());
    };
    // The query model has its values under the display and edit roles. The other two roles are
    // asked so that a model answering under more roles than it should shows up as a difference.
    const int roles[] = { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::UserRole };
    QStringList out;
    out << QStringLiteral("rows %1 columns %2").arg(model->rowCount()).arg(model->columnCount());
    // In an empty model this index is invalid, and the two counts below are then those of the
    // model itself. With rows present they tell whether a cell wrongly claims children.
    const QModelIndex first = model->index(0, 0);
    out << QStringLiteral("under a cell: rows %1 columns %2")
               .arg(model->rowCount(first))
               .arg(model->columnCount(first));
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            for (int role : roles)
                out << QStringLiteral("%1,%2 %3 %4 flags %5")
                           .arg(r)
                           .arg(c)
                           .arg(role)
                           .arg(describe(model->index(r, c).data(role)))
                           .arg(int(model->flags(model->index(r, c))));
    // Sections run from one before the first column to two past the last, so the answers outside
    // the valid range are compared too. With three columns that is -1 to 4, for both orientations.
    for (Qt::Orientation o : { Qt::Horizontal, Qt::Vertical })
        for (int section = -1; section <= model->columnCount() + 1; ++section)
            for (int role : roles)
                out << QStringLiteral("header %1 %2 %3 %4")
                           .arg(int(o))
                           .arg(section)
                           .arg(role)
                           .arg(describe(model->headerData(section, o, role)));
    return out;
}

// The rows of one record's view as a query model over a query of its own
// shows them (how the page got them before).
QStringList queryModelAnswers(const QString &view, int recordId)
{
    QSqlQueryModel model;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE zelId = ?").arg(view));
    query.addBindValue(recordId);
    // If the statement fails, for instance because the view was dropped, the model stays without a
    // query and reports no rows and no columns. That is the answer expected from the page's model
    // in the same case.
    if (query.exec()) {
        model.setQuery(query);
        // Where the driver cannot tell the size of a result, as with SQLite, QSqlQueryModel
        // fetches rows in portions. Without the loop a long result would be described only in
        // part.
        while (model.canFetchMore())
            model.fetchMore();
    }
    return modelAnswers(&model);
}

// Variables and models of a filled page, as text.
QStringList pageAnswers(const ReportPage &page)
{
    // A variable becomes a line such as "last_name=QString:Ученик1", with its type in it, so a
    // number set in place of a text is seen. A page on which nothing was set gives an empty list.
    QStringList out;
    for (auto it = page.variables.cbegin(); it != page.variables.cend(); ++it)
        out << it.key() + QLatin1Char('=') + QString::fromLatin1(it.value().typeName())
                + QLatin1Char(':') + it.value().toString();
    for (auto it = page.models.cbegin(); it != page.models.cend(); ++it) {
        out << QStringLiteral("model ") + it.key();
        // A null model leaves just its name line, which differs from the several lines even an
        // empty model gives.
        if (it.value())
            out << modelAnswers(it.value());
    }
    return out;
}

// Finds a column by its header text, in the exact letter case, so the tests do not depend on the
// order of columns in a view. Returns -1 if no header matches.
int columnOf(QAbstractItemModel *model, const QString &name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    return -1;
}

} // namespace

class TestRecordLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void textHelpers_data();
    void textHelpers();
    void recordVariables_data();
    void recordVariables();
    void everyVariableIsSetAsText();
    void missingRecordLeavesPageUntouched();
    void sampleModeOnEmptyRegister();
    void sampleModeTakesFirstRowAndEmptyModels();
    void modelsHoldTheRecordsRowsInKeyOrder();
    void failingModelQueryLeavesAnEmptyModel();
    void registryUsesTheLoader();
    void officeSettingsReadAsOneByOne_data();
    void officeSettingsReadAsOneByOne();
    void subjectRowsFoundByIndex();
    void viewRowsAnswerAsAQueryModel_data();
    void viewRowsAnswerAsAQueryModel();
    void batchLoaderFillsAsTheLoader();
};

void TestRecordLoader::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    // The registry is set up once for all tests; registryUsesTheLoader() and
    // batchLoaderFillsAsTheLoader() take their reports from it.
    ReportList::init();
}

void TestRecordLoader::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // recordVariables() stores this setting, so it is removed here to give the next test the
    // default behaviour.
    Database::dataSettings()->remove(QStringLiteral("HideZeroInDate"));
}

// The first column names the helper to call. Numbers are written as text too, so that one table
// serves all three helpers.
void TestRecordLoader::textHelpers_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three parts") << "short" << "Aaa Bbb Ccc" << "Aaa B.C.";
    QTest::newRow("two parts") << "short" << "Aaa bbb" << "Aaa B.";
    // With four words only the last two become initials, and everything before them stays written
    // out.
    QTest::newRow("four parts") << "short" << "Aaa Bbb Ccc Ddd" << "Aaa Bbb C.D.";
    QTest::newRow("one part") << "short" << "Aaa" << "Aaa";
    QTest::newRow("empty") << "short" << "" << "";
    QTest::newRow("blanks collapse") << "short" << "  Aaa   Bbb  Ccc " << "Aaa B.C.";
    QTest::newRow("cyrillic initials upper") << "short" << "Петров иван ильич" << "Петров И.И.";
    QTest::newRow("two blanks only") << "short" << "  " << "";
    // The number is the year in which the study year ends, so 2021 gives 2020/21.
    QTest::newRow("year 2021") << "years" << "2021" << "2020/21";
    QTest::newRow("year 2009") << "years" << "2009" << "2008/09";
    // The second part is the last two digits with a leading zero, so the turn of the century reads
    // 1999/00.
    QTest::newRow("year 2000") << "years" << "2000" << "1999/00";
    // Zero and negative years have no study year and give an empty text.
    QTest::newRow("year 0") << "years" << "0" << "";
    QTest::newRow("year negative") << "years" << "-3" << "";
    QTest::newRow("month 1") << "month" << "1" << "января";
    QTest::newRow("month 5") << "month" << "5" << "мая";
    QTest::newRow("month 12") << "month" << "12" << "декабря";
    // Months outside 1 to 12 give an empty text and must not reach past the list of names.
    QTest::newRow("month 0") << "month" << "0" << "";
    QTest::newRow("month 13") << "month" << "13" << "";
}

void TestRecordLoader::textHelpers()
{
    QFETCH(QString, function);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    if (function == QLatin1String("short"))
        QCOMPARE(shortFullName(input), expected);
    else if (function == QLatin1String("years"))
        QCOMPARE(studyYears(input.toInt()), expected);
    else
        QCOMPARE(monthNameGenitive(input.toInt()), expected);
}

// Each row gives the columns of one ZelDocuments record and only those variables the case is
// about; the rest of the page is not compared. Variable names may be written in any letter case
// because recordVariables() lowers them.
void TestRecordLoader::recordVariables_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("names")
        << QVariantMap{{"fio1", "Иванов"}, {"fio2", "Пётр"}, {"fio3", "Сергеевич"}} << false
        << QVariantMap{{"Last_Name", "Иванов"},
                       {"First_Name", "Пётр"},
                       {"Middle_Name", "Сергеевич"},
                       {"Full_Name", "Иванов Пётр Сергеевич"},
                       {"Full_Name_short", "Иванов П.С."},
                       {"Full_Name2", "  "},
                       {"Full_Name_short2", ""}};
    // The full name joins its three parts with blanks even when one is missing, which leaves the
    // blank at the end. With no part at all it is two blanks, as Full_Name2 shows in the row
    // above. The short form has no such leftovers.
    QTest::newRow("no patronymic")
        << QVariantMap{{"fio1", "Иванов"}, {"fio2", "Пётр"}} << false
        << QVariantMap{{"Middle_Name", ""},
                       {"Full_Name", "Иванов Пётр "},
                       {"Full_Name_short", "Иванов П."}};
    QTest::newRow("names in the other case")
        << QVariantMap{{"fio1_", "Иванову"}, {"fio2_", "Петру"}, {"fio3_", "Сергеевичу"}} << false
        << QVariantMap{{"Last_Name2", "Иванову"},
                       {"First_Name2", "Петру"},
                       {"Middle_Name2", "Сергеевичу"},
                       {"Full_Name2", "Иванову Петру Сергеевичу"},
                       {"Full_Name_short2", "Иванову П.С."},
                       {"Full_Name", "  "}};
    QTest::newRow("issue date with leading zero")
        << QVariantMap{{"issueDate", "2021-03-05"}} << false
        << QVariantMap{{"Issue_Out", "05 марта 2021"},  {"Issue_Out_digit", "05.03.2021"},
                       {"Issue_Out_day", "05"},         {"Issue_Out_month", "марта"},
                       {"Issue_Out_year", "2021"},      {"Issue_Out_year_short", "21"}};
    // The setting takes the zero from the day in the worded date and from the day on its own,
    // while the all-digit date stays 05.03.2021.
    QTest::newRow("issue date, HideZeroInDate")
        << QVariantMap{{"issueDate", "2021-03-05"}} << true
        << QVariantMap{{"Issue_Out", "5 марта 2021"},   {"Issue_Out_digit", "05.03.2021"},
                       {"Issue_Out_day", "5"},          {"Issue_Out_month", "марта"},
                       {"Issue_Out_year_short", "21"}};
    QTest::newRow("two-digit day unaffected by HideZeroInDate")
        << QVariantMap{{"birthDate", "2004-11-23"}} << true
        << QVariantMap{{"birth", "23 ноября 2004"}, {"birth_day", "23"},
                       {"birth_month", "ноября"},    {"birth_year", "2004"},
                       {"birth_year_short", "04"},   {"birth_digit", "23.11.2004"}};
    // Dates are stored as year-month-day. Another notation is not read as a date, and all six
    // variables become empty instead of showing the raw text.
    QTest::newRow("unparsable birth date")
        << QVariantMap{{"birthDate", "23.11.2004"}} << false
        << QVariantMap{{"birth", ""},       {"birth_day", ""},        {"birth_month", ""},
                       {"birth_year", ""},  {"birth_year_short", ""}, {"birth_digit", ""}};
    QTest::newRow("empty issue date")
        << QVariantMap{{"issueDate", ""}} << false
        << QVariantMap{{"Issue_Out", ""}, {"Issue_Out_day", ""}, {"Issue_Out_month", ""},
                       {"Issue_Out_year", ""}};
    QTest::newRow("order number and date (integer column holding text)")
        << QVariantMap{{"protocolNumber", "17-у"}, {"protocolDate", "2021-06-20"}} << false
        << QVariantMap{{"protocol_Number", "17-у"},
                       {"protocol_Date", "20 июня 2021"},
                       {"protocol_Date_digit", "20.06.2021"}};
    QTest::newRow("numbers and comment")
        << QVariantMap{{"regNumber", "154"}, {"zelNumber", "09618000012345"},
                       {"comment", "выдан повторно"}}
        << false
        << QVariantMap{{"reg_Number", "154"},
                       {"zel_Number", "09618000012345"},
                       {"comment", "выдан повторно"}};
    QTest::newRow("finish year 2021")
        << QVariantMap{{"finishYear", "2021"}} << false
        << QVariantMap{{"finish_Year", "2021"}, {"study_years", "2020/21"}};
    QTest::newRow("finish year 2010")
        << QVariantMap{{"finishYear", "2010"}} << false
        << QVariantMap{{"finish_Year", "2010"}, {"study_years", "2009/10"}};
    QTest::newRow("finish year 2005")
        << QVariantMap{{"finishYear", "2005"}} << false
        << QVariantMap{{"finish_Year", "2005"}, {"study_years", "2004/05"}};
    // Text that is no number ends up like the year zero in the next row: both variables are empty.
    QTest::newRow("finish year not a number")
        << QVariantMap{{"finishYear", "двадцатый"}} << false
        << QVariantMap{{"finish_Year", ""}, {"study_years", ""}};
    QTest::newRow("finish year zero")
        << QVariantMap{{"finishYear", "0"}} << false
        << QVariantMap{{"finish_Year", ""}, {"study_years", ""}};
    QTest::newRow("class")
        << QVariantMap{{"classNumber", "11"}, {"classLetter", "Б"}} << false
        << QVariantMap{{"class_Number", "11"}, {"class_letter", "Б"}};
    QTest::newRow("honours and duplicate")
        << QVariantMap{{"isExcellent", 1}, {"isDuplicate", 1}} << false
        << QVariantMap{{"is_excellent", "с отличием"}, {"is_duplicate", "ДУБЛИКАТ"}};
    // isDuplicate is not given in this record, and its variable still has to be present as an
    // empty text.
    QTest::newRow("neither honours nor duplicate")
        << QVariantMap{{"isExcellent", 0}} << false
        << QVariantMap{{"is_excellent", ""}, {"is_duplicate", ""}};
    QTest::newRow("flags: any non-zero number is set")
        << QVariantMap{{"isExcellent", 2}, {"isDuplicate", -1}} << false
        << QVariantMap{{"is_excellent", "с отличием"}, {"is_duplicate", "ДУБЛИКАТ"}};
    // Read as bools, like the blank check before printing reads them, so a
    // record that passes as honours there also prints "с отличием".
    QTest::newRow("flags stored as words")
        << QVariantMap{{"isExcellent", "true"}, {"isDuplicate", "false"}} << false
        << QVariantMap{{"is_excellent", "с отличием"}, {"is_duplicate", ""}};
    // A blank between two words stays a place to wrap; the blanks rich text
    // would merge or drop keep their width as "&nbsp;".
    QTest::newRow("additional information: single blanks stay")
        << QVariantMap { { "addInfo", "Оценка: отлично" } } << false
        << QVariantMap { { "add_info", "Оценка: отлично" } };
    // In a run each blank is replaced, so two blanks become two entities and three become three,
    // while the single blank before "d" stays as it is.
    QTest::newRow("additional information: a run of blanks")
        << QVariantMap { { "addInfo", "a  b   c d" } } << false
        << QVariantMap { { "add_info", "a&nbsp;&nbsp;b&nbsp;&nbsp;&nbsp;c d" } };
    QTest::newRow("additional information: leading blank")
        << QVariantMap { { "addInfo", " lead" } } << false
        << QVariantMap { { "add_info", "&nbsp;lead" } };
    QTest::newRow("additional information: trailing blank")
        << QVariantMap { { "addInfo", "trail " } } << false
        << QVariantMap { { "add_info", "trail&nbsp;" } };
    // A blank that touches a line break or a tab counts as one that rich text would drop. The
    // blank between "b" and "c" has a letter on both sides and stays.
    QTest::newRow("additional information: blanks beside line breaks and tabs")
        << QVariantMap { { "addInfo", "a \n b c\t d" } } << false
        << QVariantMap { { "add_info", "a&nbsp;\n&nbsp;b c\t&nbsp;d" } };
    QTest::newRow("additional information: a blank alone")
        << QVariantMap { { "addInfo", " " } } << false << QVariantMap { { "add_info", "&nbsp;" } };
    QTest::newRow("additional information without blanks")
        << QVariantMap{{"addInfo", "нет"}} << false << QVariantMap{{"add_info", "нет"}};
}

void TestRecordLoader::recordVariables()
{
    QFETCH(QVariantMap, record);
    QFETCH(bool, hideZero);
    QFETCH(QVariantMap, expected);

    // Has to be stored before the load below, which forms the dates.
    Database::dataSettings()->setValue(QStringLiteral("HideZeroInDate"), hideZero);
    const int id = insertRow(QStringLiteral("ZelDocuments"), record);
    // insertRow() returns -1 on failure. Without this check a misspelt column would only show up
    // later as missing variables.
    QVERIFY(id > 0);

    ReportPage page(nullptr);
    // With true as the last argument the record with this id is loaded; the sample mode tests pass
    // 0 and false instead.
    recordLoader(&page, id, true);
    const QVariantMap got = pageVariables(page);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString key = it.key().toLower();
        // Checked separately because value() returns an invalid variant for an unknown name. Its
        // text is empty, so an expected "" would match a variable that was never set.
        QVERIFY2(got.contains(key), qPrintable(it.key()));
        QCOMPARE(got.value(key).toString(), it.value().toString());
    }
}

// Most columns of this record are left unset. Even so, each listed variable has to exist and be a
// QString, so that a report never meets a missing name or a number.
void TestRecordLoader::everyVariableIsSetAsText()
{
    Database::setVariable(QStringLiteral("Boss"), QStringLiteral("Сидорова Анна Павловна"));
    Database::setVariable(QStringLiteral("City"), QStringLiteral("г. Энск"));
    Database::setVariable(QStringLiteral("Region"), QStringLiteral("Энская область"));
    Database::setVariable(QStringLiteral("OrgName_1"), QStringLiteral("МБОУ «Школа № 1»"));
    Database::setVariable(QStringLiteral("OrgName_2"), QStringLiteral("МБОУ «Школе № 1»"));
    const int id = insertRow(QStringLiteral("ZelDocuments"),
                             {{"fio1", "Иванов"}, {"regNumber", "7"}, {"finishYear", 2021}});

    ReportPage page(nullptr);
    recordLoader(&page, id, true);

    // 42 names, of which reg_Number and Reg_Number are one variable.
    QCOMPARE(recordLoaderVariableNames().size(), 42);
    QCOMPARE(page.variables.size(), 41);
    // Two of the names fall together once lowered, so this loop looks one variable up twice.
    for (const QString &name : recordLoaderVariableNames()) {
        const QVariant v = page.variables.value(name.toLower());
        QVERIFY2(v.isValid(), qPrintable(name));
        QCOMPARE(v.userType(), int(QMetaType::QString));
    }
    // finishYear was inserted as a number, so this shows the conversion to text.
    QCOMPARE(page.variables.value("finish_year").toString(), QStringLiteral("2021"));
    QCOMPARE(page.variables.value("boss").toString(), QStringLiteral("Сидорова Анна Павловна"));
    QCOMPARE(page.variables.value("boss_short").toString(), QStringLiteral("Сидорова А.П."));
    QCOMPARE(page.variables.value("city").toString(), QStringLiteral("г. Энск"));
    QCOMPARE(page.variables.value("region").toString(), QStringLiteral("Энская область"));
    QCOMPARE(page.variables.value("org_name").toString(), QStringLiteral("МБОУ «Школа № 1»"));
    QCOMPARE(page.variables.value("org_name_2").toString(), QStringLiteral("МБОУ «Школе № 1»"));
    // "&nbsp;" the loader puts into add_info still reads as a blank once the
    // page substitutes it into a field's rich text.
    page.setReportVariable(QStringLiteral("add_info"), QStringLiteral("a&nbsp;b"));
    QCOMPARE(page.replaceFromVariables(QStringLiteral("$V{add_info}")),
             QStringLiteral("a&nbsp;b"));
}

void TestRecordLoader::missingRecordLeavesPageUntouched()
{
    // A record does exist, so a loader that fell back to the first row when the id is unknown
    // would be noticed.
    insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Иванов"}});
    ReportPage page(nullptr);
    page.setReportVariable(QStringLiteral("Last_Name"), QStringLiteral("kept"));
    // Created after the variable is set, so a signal from that call is not counted.
    QSignalSpy updates(&page, &ReportPage::dataUpdated);

    recordLoader(&page, 4242, true);

    QCOMPARE(updates.count(), 0);
    QCOMPARE(page.variables.size(), 1);
    QCOMPARE(page.variables.value("last_name").toString(), QStringLiteral("kept"));
    QVERIFY(page.models.isEmpty());
    // A model created before the record turned out to be missing would still be a child of the
    // page, even if it was never registered in page.models.
    QVERIFY(page.findChildren<QAbstractItemModel *>().isEmpty());
}

// In sample mode an empty register is no error, unlike an unknown id: all variables are set, the
// office settings come through, and both models exist without rows, so a report can still be laid
// out.
void TestRecordLoader::sampleModeOnEmptyRegister()
{
    Database::setVariable(QStringLiteral("City"), QStringLiteral("г. Энск"));
    ReportPage page(nullptr);
    recordLoader(&page, 0, false);

    QCOMPARE(page.variables.size(), 41);
    // Three empty name parts joined by two blanks.
    QCOMPARE(page.variables.value("full_name").toString(), QStringLiteral("  "));
    QCOMPARE(page.variables.value("full_name2").toString(), QStringLiteral("  "));
    QCOMPARE(page.variables.value("last_name").toString(), QString());
    QCOMPARE(page.variables.value("city").toString(), QStringLiteral("г. Энск"));
    for (const QString &model : recordLoaderModelNames()) {
        QAbstractItemModel *m = page.getModel(model);
        QVERIFY2(m, qPrintable(model));
        QCOMPARE(m->rowCount(), 0);
    }
}

void TestRecordLoader::sampleModeTakesFirstRowAndEmptyModels()
{
    const int first = insertRow(QStringLiteral("ZelDocuments"),
                                {{"fio1", "Первый"}, {"isTemplate", 1}});
    // The second record makes sure that it is the first one that gets taken, here a record with
    // isTemplate set.
    insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Второй"}});
    // The first record has a subject row, so the empty models expected below come from the sample
    // mode and not from a lack of data.
    insertRow(QStringLiteral("ZelDetails"),
              {{"zelId", first}, {"name", "Алгебра"}, {"rate", "5"}});

    ReportPage page(nullptr);
    recordLoader(&page, 0, false);

    QCOMPARE(page.variables.value("last_name").toString(), QStringLiteral("Первый"));
    QCOMPARE(page.getModel(QStringLiteral("ViewZelDetails"))->rowCount(), 0);
    QCOMPARE(page.getModel(QStringLiteral("ViewZelCertificates"))->rowCount(), 0);
}

void TestRecordLoader::modelsHoldTheRecordsRowsInKeyOrder()
{
    // Another record and its rows make sure that the models are limited to the requested one.
    const int other = insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Другой"}});
    const int id = insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Иванов"}});
    // Interleaved with another record's rows, names not in key order.
    insertRow(QStringLiteral("ZelDetails"), {{"zelId", id}, {"name", "Русский язык"}, {"rate", "4"}});
    insertRow(QStringLiteral("ZelDetails"), {{"zelId", other}, {"name", "Чужой"}, {"rate", "3"}});
    // By alphabet this subject would come before the first one, so the order expected below can
    // only be that of insertion.
    insertRow(QStringLiteral("ZelDetails"), {{"zelId", id}, {"name", "Алгебра"}, {"rate", "2"}});
    insertRow(QStringLiteral("ZelDetails"), {{"zelId", id}, {"name", "Физкультура"}, {"rate", "зачтено"}});
    insertRow(QStringLiteral("ZelCertificates"),
              {{"zelId", id}, {"name", "Химия"}, {"yearRate", "5"}, {"finalRate", "4"}, {"gosRate", "3"}});
    insertRow(QStringLiteral("ZelCertificates"), {{"zelId", other}, {"name", "Чужой"}});
    insertRow(QStringLiteral("ZelCertificates"),
              {{"zelId", id}, {"name", "Биология"}, {"yearRate", "3"}});

    // A QPointer turns null when its object is deleted, so the checks after the inner block can
    // tell whether the models went away with the page.
    QPointer<QAbstractItemModel> details;
    QPointer<QAbstractItemModel> certificates;
    {
        ReportPage page(nullptr);
        recordLoader(&page, id, true);
        // Asked for in lower case on purpose: getModel() has to find a model whatever the letter
        // case of its name.
        details = page.getModel(QStringLiteral("viewzeldetails"));
        certificates = page.getModel(QStringLiteral("ViewZelCertificates"));
        QVERIFY(details && certificates);
        // The page as parent is what deletes the models; nobody else holds them for deletion.
        QCOMPARE(details->parent(), &page);
        QCOMPARE(certificates->parent(), &page);

        QCOMPARE(modelColumn(details, columnOf(details, "name")),
                 QStringList({"Русский язык", "Алгебра", "Физкультура"}));
        // The view adds the word to a numeric mark, while a mark that is already a word passes
        // through unchanged.
        QCOMPARE(modelColumn(details, columnOf(details, "rate")),
                 QStringList({"4 (хорошо)", "2 (неудовл.)", "зачтено"}));
        QCOMPARE(modelColumn(certificates, columnOf(certificates, "name")),
                 QStringList({"Химия", "Биология"}));
        // The numbers count the record's own certificates. Another record's row was inserted
        // between the two, and they are still 1 and 2.
        QCOMPARE(modelColumn(certificates, columnOf(certificates, "rowNumber")),
                 QStringList({"1", "2"}));
        QCOMPARE(modelColumn(certificates, columnOf(certificates, "yearRate")),
                 QStringList({"5 (отлично)", "3 (удовл.)"}));
        // This column keeps the bare mark without a word, and an unset one reads as empty.
        QCOMPARE(modelColumn(certificates, columnOf(certificates, "gosRate")),
                 QStringList({"3", ""}));
    }
    // The page owned both models.
    QVERIFY(!details);
    QVERIFY(!certificates);
}

void TestRecordLoader::failingModelQueryLeavesAnEmptyModel()
{
    const int id = insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Иванов"}});
    insertRow(QStringLiteral("ZelDetails"), {{"zelId", id}, {"name", "Алгебра"}, {"rate", "5"}});
    // Dropping one view makes just that model's query fail. The variables and the other model have
    // to be filled all the same, and the failing model has to exist without rows, because a report
    // asks for it by name.
    QSqlQuery drop(QSqlDatabase::database());
    QVERIFY(drop.exec(QStringLiteral("DROP VIEW ViewZelCertificates")));

    ReportPage page(nullptr);
    recordLoader(&page, id, true);
    QCOMPARE(page.variables.value("last_name").toString(), QStringLiteral("Иванов"));
    QAbstractItemModel *certificates = page.getModel(QStringLiteral("ViewZelCertificates"));
    QVERIFY(certificates);
    QCOMPARE(certificates->rowCount(), 0);
    QCOMPARE(page.getModel(QStringLiteral("ViewZelDetails"))->rowCount(), 1);
}

void TestRecordLoader::registryUsesTheLoader()
{
    const int id = insertRow(QStringLiteral("ZelDocuments"), {{"fio1", "Иванов"}});
    // qAsConst keeps the range loop from detaching, that is copying, the shared Qt container.
    for (ReportInfo *info : qAsConst(ReportList::reports)) {
        ReportPage page(nullptr);
        info->loadData(&page, id, true);
        QCOMPARE(page.variables.value("last_name").toString(), QStringLiteral("Иванов"));
    }
}

void TestRecordLoader::officeSettingsReadAsOneByOne_data()
{
    QTest::addColumn<QStringList>("stored"); // name, value, name, value, ...
    QTest::addColumn<QStringList>("expected"); // Boss, City, Region, OrgName_1, OrgName_2

    QTest::newRow("exact names") << QStringList { "Boss", "Сидорова Анна Павловна", "City",
        "г. Энск", "Region", "Энская обл.", "OrgName_1", "Школа", "OrgName_2", "Школе" }
                                 << QStringList { "Сидорова Анна Павловна", "г. Энск",
                                        "Энская обл.", "Школа", "Школе" };
    // Names match without regard to letter case, and settings that are not stored give empty
    // texts.
    QTest::newRow("other letter case") << QStringList { "boss", "Петров", "CITY", "Энск" }
                                       << QStringList { "Петров", "Энск", "", "", "" };
    // The underscore acts as it does in SQL's LIKE, standing for any one character. "OrgNameX1"
    // therefore answers for OrgName_1, but not for OrgName_2, whose last character differs.
    QTest::newRow("underscore matches any letter")
        << QStringList { "OrgNameX1", "Гимназия" } << QStringList { "", "", "", "Гимназия", "" };
    QTest::newRow("nothing stored") << QStringList {} << QStringList { "", "", "", "", "" };
}

// The five office settings come out of one statement as Database::variable
// reads each of them.
void TestRecordLoader::officeSettingsReadAsOneByOne()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    // Leaves only the names the row lists, whatever settings the fresh database came with.
    QVERIFY(QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM Variables")));
    // Takes the list in pairs; the bound ignores a last name without a value.
    for (int i = 0; i + 1 < stored.size(); i += 2)
        QVERIFY(insertRow(QStringLiteral("Variables"),
                    { { "Name", stored.at(i) }, { "Value", stored.at(i + 1) } })
            >= 0);
    const int id = insertRow(QStringLiteral("ZelDocuments"), { { "fio1", "Иванов" } });

    ReportPage page(nullptr);
    recordLoader(&page, id, true);

    // The two lists go together by position. Note that OrgName_1 fills org_name, without a number,
    // while OrgName_2 fills org_name_2.
    const QStringList settings = { "Boss", "City", "Region", "OrgName_1", "OrgName_2" };
    const QStringList variables = { "boss", "city", "region", "org_name", "org_name_2" };
    for (int i = 0; i < settings.size(); ++i) {
        const QString got = page.variables.value(variables.at(i)).toString();
        QCOMPARE(got, expected.at(i));
        // Compared with the literal and also with the single lookup, so the two ways of reading
        // cannot drift apart.
        QCOMPARE(got, Database::variable(settings.at(i)));
    }
}

// A record's subject rows are looked up through an index, also in a file
// written before the index existed (the views script adds it on opening).
void TestRecordLoader::subjectRowsFoundByIndex()
{
    // Returns SQLite's plan for a record's rows as one line; column 3 of the plan holds the
    // description of a step. The statement is only explained, not run, so record 7 need not exist.
    // If it fails, the error text comes back and the check for an index below shows it.
    auto plan = [](const QString &view) {
        QSqlQuery q(QSqlDatabase::database());
        if (!q.exec(
                QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE zelId = 7").arg(view)))
            return q.lastError().text();
        QStringList steps;
        while (q.next())
            steps << q.value(3).toString();
        return steps.join(QLatin1String("; "));
    };
    // The first pass looks at a fresh database, the second at one whose indexes were removed, as
    // in an older file.
    for (bool older : { false, true }) {
        if (older) {
            QSqlQuery q(QSqlDatabase::database());
            QVERIFY(q.exec(QStringLiteral("DROP INDEX ZelDetailsByRecord")));
            QVERIFY(q.exec(QStringLiteral("DROP INDEX ZelCertificatesByRecord")));
            // Proves that the plan does change without the index, so that finding no scan
            // afterwards means something.
            QVERIFY(plan(QStringLiteral("ViewZelDetails")).contains(QLatin1String("SCAN")));
            // Has to bring the dropped indexes back, although the views themselves are still
            // there.
            QVERIFY(Database::createViews());
        }
        for (const QString &view : recordLoaderModelNames()) {
            const QString steps = plan(view);
            QVERIFY2(steps.contains(QLatin1String("USING INDEX")), qPrintable(view + ": " + steps));
            QVERIFY2(!steps.contains(QLatin1String("SCAN")), qPrintable(view + ": " + steps));
        }
    }
}

void TestRecordLoader::viewRowsAnswerAsAQueryModel_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("rows"); // subject rows of the record
    QTest::addColumn<bool>("dropped"); // the view is gone: its query fails

    for (const QString &view : recordLoaderModelNames()) {
        // The row names are built from the view's name; qPrintable's temporary lives until
        // newRow() has copied the text.
        QTest::newRow(qPrintable(view + " no rows")) << view << 0 << false;
        QTest::newRow(qPrintable(view + " one row")) << view << 1 << false;
        // Five is the upper limit: the test takes one mark per row from a list of five values.
        QTest::newRow(qPrintable(view + " mixed values")) << view << 5 << false;
        // The record has subject rows here, so an empty model can only come from the failing
        // query.
        QTest::newRow(qPrintable(view + " failing")) << view << 2 << true;
    }
}

// The page's view models answer exactly as the query models they replace:
// values with their types (nulls, numbers, texts), headers, roles, flags.
void TestRecordLoader::viewRowsAnswerAsAQueryModel()
{
    QFETCH(QString, view);
    QFETCH(int, rows);
    QFETCH(bool, dropped);
    const int id = insertRow(QStringLiteral("ZelDocuments"), { { "fio1", "Иванов" } });
    // A row for an id no document has; it must not show up among this record's rows.
    insertRow(QStringLiteral("ZelDetails"), { { "zelId", id + 1 }, { "name", "Чужой" } });
    // Text, null, whole number, empty text and fraction, so that a model which turned all values
    // into text or lost a null would differ.
    const QVariantList rates = { "5", QVariant(), 4, "", 2.5 };
    // The second subject has neither a name nor a mark. In the certificates gosRate alternates,
    // null for even i and "3" for odd i, so nulls also stand beside filled cells.
    for (int i = 0; i < rows; ++i) {
        const QVariant rate = rates.at(i);
        insertRow(QStringLiteral("ZelDetails"),
            { { "zelId", id },
                { "name", i == 1 ? QVariant() : QVariant("Предмет " + QString::number(i)) },
                { "rate", rate } });
        insertRow(QStringLiteral("ZelCertificates"),
            { { "zelId", id }, { "name", "Предмет " + QString::number(i) }, { "yearRate", rate },
                { "finalRate", i }, { "gosRate", i % 2 ? QVariant("3") : QVariant() } });
    }
    if (dropped)
        QVERIFY(QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP VIEW ") + view));

    // Taken after the view may have been dropped, so that the reference query fails in the same
    // way as the page's.
    const QStringList expected = queryModelAnswers(view, id);
    // Checks the reference itself. Otherwise a mistake in the helper's query could leave two
    // equally empty lists that compare as equal.
    QCOMPARE(expected.first(),
        QStringLiteral("rows %1 columns %2")
            .arg(dropped ? 0 : rows)
            .arg(dropped                                      ? 0
                    : view == QLatin1String("ViewZelDetails") ? 3
                                                              : 6));
    RecordLoader loader;
    for (int pass = 0; pass < 2; ++pass) { // a kept statement runs again
        ReportPage page(nullptr);
        loader.load(&page, id, true);
        QCOMPARE(modelAnswers(page.getModel(view)), expected);
    }
    // The free function is held to the same answers as the kept loader.
    ReportPage single(nullptr);
    recordLoader(&single, id, true);
    QCOMPARE(modelAnswers(single.getModel(view)), expected);
}

// One loader kept over many records fills every page as a loader of its own
// would, also when the connection is opened anew or a view is gone between
// two records, and when a record is missing.
void TestRecordLoader::batchLoaderFillsAsTheLoader()
{
    // Record i gets i + 1 subjects and as many certificates, and only the middle one has honours.
    // No two records fill a page alike, so values left over from the record before would be seen.
    Database::setVariable(QStringLiteral("Boss"), QStringLiteral("Сидорова Анна Павловна"));
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        ids << insertRow(QStringLiteral("ZelDocuments"),
            { { "fio1", "Ученик" + QString::number(i) }, { "fio2", "Иван" },
                { "birthDate", QStringLiteral("2006-04-0%1").arg(i + 1) },
                { "isExcellent", i % 2 } });
        for (int s = 0; s <= i; ++s) {
            insertRow(QStringLiteral("ZelDetails"),
                { { "zelId", ids.last() }, { "name", "Предмет" + QString::number(s) },
                    { "rate", QString::number(3 + s) } });
            insertRow(QStringLiteral("ZelCertificates"),
                { { "zelId", ids.last() }, { "name", "Экзамен" + QString::number(s) },
                    { "yearRate", QString::number(5 - s) } });
        }
    }
    // The reference: a page filled by a one-off load, described as text while the page still
    // exists.
    auto fresh = [](int id) {
        ReportPage page(nullptr);
        recordLoader(&page, id, true);
        return pageAnswers(page);
    };
    const ReportInfo::LoadData batch
        = ReportList::reportInfo(ReportList::BasicSupplement)->newBatchLoader();
    // LoadData is callable like a function, and calling an empty one would end the test badly, so
    // it is checked first.
    QVERIFY(batch);
    // Captured by reference so that each call goes through the same loader and meets what it kept
    // from the calls before.
    auto batched = [&batch](int id) {
        ReportPage page(nullptr);
        batch(&page, id, true);
        return pageAnswers(page);
    };

    QCOMPARE(batched(ids.at(0)), fresh(ids.at(0)));
    QCOMPARE(batched(ids.at(1)), fresh(ids.at(1)));
    QCOMPARE(batched(4242), fresh(4242)); // missing: nothing set
    // The comparison above would also hold if both had set the same wrong things; this shows that
    // nothing was set.
    QVERIFY(batched(4242).isEmpty());
    // A missing record must not spoil the loader for the next one.
    QCOMPARE(batched(ids.at(2)), fresh(ids.at(2)));

    // The register opened anew on a new connection.
    Database::destroyInstance();
    // Statements kept by the loader belonged to the closed connection, so it has to notice the
    // change and prepare them anew on this one.
    QVERIFY(Database::createInstance());
    QVERIFY(Database::isOpen());
    const QStringList reopened = batched(ids.at(1));
    QCOMPARE(reopened, fresh(ids.at(1)));
    // Makes sure that the two equal answers hold the record's data and are not both empty.
    QVERIFY(reopened.contains(QStringLiteral("last_name=QString:Ученик1")));

    // A view dropped between two records, then made again.
    QVERIFY(QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP VIEW ViewZelDetails")));
    // With the view gone, both ways have to give the same page, with an empty model in its place.
    QCOMPARE(batched(ids.at(2)), fresh(ids.at(2)));
    QVERIFY(Database::createViews());
    // The failure just before must not stick: once the view is back, the same loader has to read
    // it again.
    const QStringList restored = batched(ids.at(2));
    QCOMPARE(restored, fresh(ids.at(2)));
    // The third record has three subjects and ViewZelDetails three columns. The certificate view
    // has six, so this line can only come from the view that was dropped.
    QVERIFY(restored.contains(QStringLiteral("rows 3 columns 3")));
}

// The test class with Q_OBJECT is defined in a source file, so the code moc generates for it is
// included after it, below.
LV_TEST_MAIN(TestRecordLoader)
#include "tst_recordloader.moc"
