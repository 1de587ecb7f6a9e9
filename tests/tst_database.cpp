/*
 * Checks the life of the register's database file: how a start finds, creates, upgrades or refuses
 * it, what queries, views, variables and value counts answer, and how backup and restore treat the
 * files around it. A test usually prepares the data folder first, then starts through
 * StartupQuestions::openRegister() with queued answers to the expected boxes, and finally compares
 * rows, file bytes and folder listings. Files are prepared and inspected through named connections
 * of their own, so that the program's default connection does not influence the result. init()
 * closes the program's database and removes both standard folders, which makes a test begin as a
 * first start unless it prepares more.
 */
#include "database.h"
#include "databasefixture.h"
#include "databaseschema.h"
#include "datapaths.h"
#include "diskfile.h"
#include "filesizelimit.h"
#include "logcollector.h"
#include "modalanswerer.h"
#include "producttypeinfo.h"
#include "startupquestions.h"
#include "subjectrows.h"
#include "testenvironment.h"
#include "transaction.h"
#include "valuecounts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// In the order a newly created table has them, which the tests compare as well. An upgraded
// ZelDocuments is checked for the same columns without regard to order.
const QStringList kDocumentColumns = { "zelId", "isTemplate", "isDuplicate", "isExcellent", "fio1",
    "fio2", "fio3", "fio1_", "fio2_", "fio3_", "birthDate", "finishYear", "classNumber",
    "classLetter", "protocolNumber", "protocolDate", "regNumber", "issueDate", "comment",
    "editDate", "zelNumber", "addInfo", "customComment" };

// The order matters: olderSchema() takes the first 21 names as the oldest form, name 22 is
// changingNumber, and the six after it are the newest columns, 28 in total.
const QStringList kFrdoColumns = { "zelId", "sexIsMale", "birthPlace", "citizenship", "snils",
    "yearElistment", "studyPeriod", "docSerial", "docNumber", "docName", "docType",
    "educationLevel", "StateDuplicate", "docNameOrig", "issueDateOrig", "docSerialOrig",
    "docNumberOrig", "regNumberOrig", "fio1orig", "fio2orig", "fio3orig", "changingNumber",
    "studyForm", "studyForm2", "paySource", "confirmation1", "confirmation2", "confirmation3" };

QString product()
{
    return ProductTypeInfo::productName();
}

// Worked out from DataPaths and not asked of Database, so it can be used before a database object
// exists and checked against what that object reports.
QString defaultDataDir()
{
    return DataPaths::defaultDataDirectory(DataPaths::organizationName(), product());
}

QString defaultDbPath()
{
    return QDir(defaultDataDir()).filePath(product() + ".db");
}

QString settingsDir()
{
    return DataPaths::settingsDirectory(DataPaths::organizationName(), product());
}

// The permission bits of a file or folder.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folder first, because init() has removed the data folder and several
    // tests place a file there before the first start.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs statements on a file through a connection of its own.
bool runOnFile(const QString &path, const QStringList &statements, QString *error = nullptr)
{
    // Stops at the first statement that fails and reports its text together with the statement. If
    // the file cannot be opened, the result is false and *error is left as it was.
    bool ok = true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The connection has a name of its own and so leaves the default connection alone. The
        // block around it matters: the database and query objects must be gone before
        // removeDatabase() is called for that name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-file");
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &s : statements) {
            if (!ok)
                break;
            QSqlQuery q(db);
            if (!q.exec(s)) {
                ok = false;
                if (error)
                    *error = q.lastError().text() + " in " + s;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-file");
    return ok;
}

// Values of the first column of a query on a file (connection of its own).
QStringList valuesFromFile(const QString &path, const QString &sql)
{
    // A file that cannot be opened and a query that fails both give an empty list, the same as a
    // query without rows. Tests therefore compare with values they expect to find.
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-read");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-read");
    return out;
}

// Every row of a query through the program's connection, columns joined by "|".
QStringList rows(const QString &sql)
{
    QStringList out;
    // Database::query() leaves the query object to its caller, hence the unique_ptr here and the
    // direct delete at calls whose result is not needed.
    std::unique_ptr<QSqlQuery> q(Database::query(sql));
    while (q->next()) {
        QStringList cells;
        // NULL is spelled out, so that expected values can tell it from an empty text: "9|" and
        // "9|NULL" are different rows.
        for (int i = 0; i < q->record().count(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join('|');
    }
    return out;
}

QStringList columnsOf(const QString &table)
{
    QStringList out;
    // A row of table_info begins with the column's number and its name, so section 1 of
    // "0|zelId|..." is the name. It works for views as well and keeps the order of the columns.
    for (const QString &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        out << row.section('|', 1, 1);
    return out;
}

QStringList schemaObjects(const QString &type)
{
    // Leaves out SQLite's own objects, such as the sqlite_sequence table that comes with
    // AUTOINCREMENT, so that the lists name the register's objects alone.
    return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' "
                               "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                    .arg(type));
}

// The schema an older version wrote: ZelDocuments without fio1_..fio3_ and
// customComment, ZelFrdo without the newer columns.
QStringList olderSchema(bool withChangingNumber)
{
    // Takes the first 21 columns, up to fio3orig. With changingNumber the table lacks six of
    // today's columns, without it seven.
    QStringList frdo = kFrdoColumns.mid(0, 21);
    if (withChangingNumber)
        frdo << "changingNumber";
    QStringList frdoDefs;
    for (const QString &c : frdo)
        frdoDefs << c + (c == "zelId" ? " INTEGER NOT NULL UNIQUE" : " TEXT");
    // The positions in this list are used by callers: entry 0 creates ZelDocuments, and entries 4
    // and 5 insert its two records. Tests that need a register without regNumber edit exactly
    // these three, so a new statement belongs at the end.
    return {
        "CREATE TABLE ZelDocuments (zelId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
        "isTemplate INTEGER, isDuplicate INTEGER, isExcellent INTEGER, fio1 TEXT, fio2 TEXT, "
        "fio3 TEXT, birthDate TEXT, finishYear TEXT, classNumber TEXT, classLetter TEXT, "
        "protocolNumber TEXT, protocolDate INTEGER, regNumber TEXT, issueDate TEXT, comment TEXT, "
        "editDate TEXT, zelNumber TEXT, addInfo TEXT)",
        "CREATE TABLE ZelDetails (detId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
        "zelId INTEGER NOT NULL, name TEXT, rate TEXT)",
        "CREATE TABLE ZelCertificates (certId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
        "zelId INTEGER NOT NULL, name TEXT, yearRate TEXT, finalRate TEXT, gosRate TEXT)",
        "CREATE TABLE ZelFrdo (" + frdoDefs.join(", ") + ", PRIMARY KEY(zelId))",
        "INSERT INTO ZelDocuments (fio1, fio2, classNumber, regNumber) "
        "VALUES ('Иванов', 'Иван', '11', 'R-1')",
        "INSERT INTO ZelDocuments (fio1, fio2, classNumber, regNumber) "
        "VALUES ('Петрова', 'Анна', '9', 'R-2')",
        "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'Алгебра', '5')",
        "INSERT INTO ZelCertificates (zelId, name, yearRate) VALUES (2, 'Физика', '4')",
        "INSERT INTO ZelFrdo (zelId, snils, fio3orig) VALUES (1, '123-456-789 00', 'Иванович')",
        "INSERT INTO ZelFrdo (zelId, snils) VALUES (2, '987-654-321 00')",
    };
}

// Makes a directory immutable for the lifetime of the object (root only).
class ImmutableDir
{
public:
    // The object must live as long as the lock is needed. Despite its name it is also given the
    // path of a single file in openAnswersWhatItFound().
    explicit ImmutableDir(const QString &dir)
        : m_dir(dir)
    {
        // The command fails without the needed rights or on a file system that lacks the
        // attribute. ok() then is false, and the tests skip themselves instead of checking a lock
        // that is not there.
        m_ok = QProcess::execute("chattr", { "+i", dir }) == 0;
    }
    ~ImmutableDir()
    {
        // Removes the attribute only if this object set it. A folder left immutable could not be
        // emptied by the next init().
        if (m_ok)
            QProcess::execute("chattr", { "-i", m_dir });
    }
    bool ok() const { return m_ok; }

private:
    QString m_dir;
    bool m_ok = false;
};

} // namespace

// Shares no members between its tests. What they have in common is the program's database object,
// the two standard folders and the isolated root folder; init() clears the first two, while a test
// that leaves something in the root folder has to deal with it itself.
class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartCreatesFoldersAndSchema();
    void dataPathSettingNamesTheFolder();
    void unusableDataFolderIsAskedAbout_data();
    void unusableDataFolderIsAskedAbout();
    void olderFileKeepsRowsAndGainsColumns_data();
    void olderFileKeepsRowsAndGainsColumns();
    void brokenFileCancelLeavesItUntouched_data();
    void brokenFileCancelLeavesItUntouched();
    void brokenFileOkIsSetAsideAndReplaced();
    void zeroByteFileIsReplacedWithoutQuestion();
    void busyRegisterIsNeverReplaced_data();
    void busyRegisterIsNeverReplaced();
    void newFilesArePrivate();
    void backupNamesAreUnique();
    void unmovableBrokenFileIsLeftAlone();
    void openErrorsAreClassified_data();
    void openErrorsAreClassified();
    void unopenableRegisterIsLeftAlone_data();
    void unopenableRegisterIsLeftAlone();
    void writeProbeTellsAReadOnlyRegister();
    void openAnswersWhatItFound_data();
    void openAnswersWhatItFound();
    void startingTwiceKeepsFrdoRows();
    void frdoRebuiltOnlyWhenItChanges_data();
    void frdoRebuiltOnlyWhenItChanges();
    void views_data();
    void views();
    void viewsThatFailLeaveTheOthersCommitted();
    void failedQueryIsLoggedAndStillReturned();
    void tableModelsAreSharedByName();
    void variableUsesLikeMatching();
    void columnValues_data();
    void columnValues();
    void subjectCountsFollowWrites_data();
    void subjectCountsFollowWrites();
    void backupAndRestoreRoundTrip();
    void backupRefusesTheDatabaseFileItself();
    void backupReplacesOnlyWithACompleteCopy();
    void backupOnAFullDiskLeavesNothingBeside_data();
    void backupOnAFullDiskLeavesNothingBeside();
    void restoreRefusesWhatIsNotARegister_data();
    void restoreRefusesWhatIsNotARegister();
    void restoreCutShortLeavesAWholeRegister();
    void missingRegisterBesideALeftoverAsks_data();
    void missingRegisterBesideALeftoverAsks();
    void leftoverIsChosenBySoundness_data();
    void leftoverIsChosenBySoundness();
    void secondNameOfTheRegisterIsRemoved();
    void tableUnderAViewsNameIsReported();
    void backupRemovesTheStagedCopyOfAKilledOne();
    void legacyIniMovesIntoVariables();
    void versionNotice_data();
    void versionNotice();
    void storesSurviveLateUseAfterDestroy();
    void fixtureMakesFreshDatabases();
};

void TestDatabase::init()
{
    // The database object is closed before the folders are deleted, so that nothing is open in
    // them or written to them afterwards.
    lvtest::DatabaseFixture::reset();
    QDir(defaultDataDir()).removeRecursively();
    QDir(settingsDir()).removeRecursively();
}

void TestDatabase::cleanup()
{
    lvtest::DatabaseFixture::reset();
}

void TestDatabase::firstStartCreatesFoldersAndSchema()
{
    QVERIFY(!QFileInfo::exists(defaultDataDir()));
    QVERIFY(!QFileInfo::exists(settingsDir()));

    // No answer is queued: a first start has nothing to ask.
    ModalAnswerer answerer;
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    QVERIFY(QFileInfo(settingsDir()).isDir());
    QVERIFY(QFileInfo(defaultDataDir()).isDir());
    QCOMPARE(Database::dataPath(), defaultDataDir());
    QCOMPARE(Database::settingsPath(), settingsDir());
    QCOMPARE(Database::databaseFilePath(), defaultDbPath());
    QVERIFY(QFileInfo(defaultDbPath()).isFile());
    QVERIFY(Database::isOpen());

    // Four tables are there after opening. The fifth, Variables, comes with migrateIniVariables()
    // further down, where the count goes from 4 to 5.
    QCOMPARE(schemaObjects("table"),
        QStringList({ "ZelCertificates", "ZelDetails", "ZelDocuments", "ZelFrdo" }));
    QCOMPARE(schemaObjects("view"),
        QStringList({ "ViewZelCertificates", "ViewZelDetails", "ViewZelDocuments" }));
    QCOMPARE(columnsOf("ZelDocuments"), kDocumentColumns);
    QCOMPARE(columnsOf("ZelFrdo"), kFrdoColumns);
    QCOMPARE(columnsOf("ViewZelDocuments"),
        QStringList({ "zelId", "fio", "classNumber", "zelNumber", "issueDate", "isExcellent",
            "customComment" }));
    QCOMPARE(columnsOf("ViewZelCertificates"),
        QStringList({ "zelId", "name", "yearRate", "finalRate", "gosRate", "rowNumber" }));

    // Variables comes with the legacy move at start-up.
    migrateIniVariables(Database::legacyIniPath());
    QCOMPARE(schemaObjects("table").size(), 5);

    // The stores name the files of the two folders; "dataPath" stays absent.
    QCOMPARE(QFileInfo(Database::settings()->fileName()).absoluteFilePath(),
        QDir(settingsDir()).filePath("settings.ini"));
    QCOMPARE(Database::dataSettings()->fileName(), QDir(defaultDataDir()).filePath("settings.ini"));
    // The object is closed before the settings file is read, so the check also covers what is
    // written on closing.
    Database::destroyInstance();
    QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
    QVERIFY(!user.contains(product() + "/dataPath"));
}

void TestDatabase::dataPathSettingNamesTheFolder()
{
    const QString chosen = lvtest::isolatedRoot() + "/chosen/Данные школы";
    QVERIFY(QDir().mkpath(chosen));
    {
        QDir().mkpath(settingsDir());
        QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
        // The folder is stored with a slash at the end, while dataPath() is expected to give it
        // without one. The settings object lives in a block so that its destructor writes the file
        // before the start reads it.
        user.setValue(product() + "/dataPath", chosen + "/");
    }
    QVERIFY(StartupQuestions::openRegister(true));
    QCOMPARE(Database::dataPath(), chosen);
    QVERIFY(QFileInfo(chosen + "/" + product() + ".db").isFile());
    QVERIFY(!QFileInfo::exists(defaultDbPath()));
    QCOMPARE(Database::dataSettings()->fileName(), chosen + "/settings.ini");
    // init() clears the default folders only, so a folder chosen elsewhere is removed by the test
    // that made it.
    QDir(lvtest::isolatedRoot() + "/chosen").removeRecursively();
}

void TestDatabase::unusableDataFolderIsAskedAbout_data()
{
    QTest::addColumn<QString>("stored"); // "dataPath"; empty: none stored
    QTest::addColumn<bool>("noted"); // the default folder notes where the data went
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("opened"); // the folder whose register opens; empty: none
    // Relative to the isolated root here. The test makes it absolute before storing it, whereas
    // "rel/dir" is stored as it stands to represent a relative setting.
    const QString share = "share/Данные";
    QTest::newRow("missing, retried once mounted")
        << share << false << int(QMessageBox::Retry) << share;
    QTest::newRow("missing, default folder") << share << false << int(QMessageBox::No) << "default";
    QTest::newRow("missing, exit") << share << false << int(QMessageBox::Cancel) << "";
    QTest::newRow("relative, exit") << "rel/dir" << false << int(QMessageBox::Cancel) << "";
    QTest::newRow("relative, default folder")
        << "rel/dir" << false << int(QMessageBox::No) << "default";
    // No folder is stored in the settings here. The note in the default folder is what tells the
    // start where the data went.
    QTest::newRow("lost after a move, taken") << "" << true << int(QMessageBox::Open) << share;
    QTest::newRow("lost after a move, exit") << "" << true << int(QMessageBox::Cancel) << "";
}

// A data folder the settings name but that is not there (a share or a stick
// not mounted, a relative path), or one the settings lost after a move, is no
// first start: the user is asked before anything is created, and the
// register of the folder chosen opens with its records.
void TestDatabase::unusableDataFolderIsAskedAbout()
{
    QFETCH(QString, stored);
    QFETCH(bool, noted);
    QFETCH(int, answer);
    QFETCH(QString, opened);
    const QString root = lvtest::isolatedRoot();
    // Turns a folder of the data table into a real path: "default" becomes the default data
    // folder, a relative name is placed below the root, and an absolute one stays as it is.
    const auto absolute = [&root](const QString &folder) {
        return folder == "default"         ? defaultDataDir()
            : QDir::isRelativePath(folder) ? root + "/" + folder
                                           : folder;
    };
    const QString share = root + "/share/Данные";
    // An earlier row may have left these folders, and init() does not remove them. The rows in
    // which the folder is missing depend on its absence.
    QDir(root + "/share").removeRecursively();
    QDir(root + "/rel").removeRecursively();
    QDir().mkpath(settingsDir());
    {
        QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
        // A group of another program in the same settings file. It must still be there after the
        // data folder has been stored again.
        user.setValue("OtherProgram/keep", "stays");
        if (!stored.isEmpty())
            user.setValue(product() + "/dataPath",
                QDir::isRelativePath(stored) && stored.startsWith("share") ? absolute(stored)
                                                                           : stored);
    }
    if (noted) {
        QVERIFY(DataPaths::writeRelocationNote(defaultDataDir(), share));
        // The register that went there with the move.
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(share + "/" + product() + ".db"));
        QVERIFY(runOnFile(share + "/" + product() + ".db",
            { "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Перенесённый', '1')" }));
    }
    // Taken after the note was written, so the note itself counts as present before the start.
    // Without a note the folder does not exist and the list is empty.
    const QStringList defaultBefore
        = QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString cwd = QDir::currentPath();
    // With the root as current folder, a relative path that was used after all would create
    // root/rel, where the checks below look for it.
    QVERIFY(QDir::setCurrent(root));
    // QVERIFY and QCOMPARE return from the test on failure, so the working folder is put back by a
    // guard and not by a last line.
    const auto back = qScopeGuard([cwd] { QDir::setCurrent(cwd); });

    ModalAnswerer answerer;
    answerer.expectDialog(
        [&](QWidget *w) {
            // This handler runs while the box is on screen, which makes it possible to check that
            // nothing has been created before the user has answered.
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            // Asked before anything was made: no folder, no register.
            QVERIFY(!QFileInfo::exists(share) || noted);
            QVERIFY(!QFileInfo::exists(root + "/rel"));
            QCOMPARE(QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                defaultBefore);
            QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Выход"));
            QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("Папка по умолчанию"));
            // Enter never takes another folder than the one named.
            QCOMPARE(
                box->defaultButton(), box->button(noted ? QMessageBox::Open : QMessageBox::Retry));
            QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
            // The share comes back while the box is up.
            if (answer == QMessageBox::Retry) {
                // The register appears only now, between the question and the answer, as when a
                // share is mounted in the meantime. Retry then has to find it without a second
                // box.
                QVERIFY(
                    lvtest::DatabaseFixture::createDatabaseFile(share + "/" + product() + ".db"));
                QVERIFY(runOnFile(share + "/" + product() + ".db",
                    { "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('С сетевого диска', "
                      "'1')" }));
            }
            box->button(QMessageBox::StandardButton(answer))->click();
        },
        "QMessageBox");
    const bool created = StartupQuestions::openRegister(true);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // One question is expected in all rows, also after Retry.
    QCOMPARE(answerer.seen().size(), 1);
    // With a note the text has to name the folder the data went to. Otherwise it names the stored
    // folder, and a relative one appears in the text just as it was stored.
    const QString text = answerer.seen().first().text;
    if (noted)
        QVERIFY2(text.contains(QDir::toNativeSeparators(share)), qPrintable(text));
    else
        QVERIFY2(text.contains(QStringLiteral("Папка данных %1 не найдена.")
                                   .arg(QDir::toNativeSeparators(
                                       stored.startsWith("share") ? absolute(stored) : stored))),
            qPrintable(text));

    // The rows that exit. No database object and no new file may remain, and the share exists only
    // where the test itself made it for the note.
    if (opened.isEmpty()) {
        QVERIFY(!created);
        QVERIFY(!Database::hasInstance());
        QVERIFY(!QFileInfo::exists(root + "/rel"));
        QCOMPARE(QFileInfo::exists(share), noted);
        QCOMPARE(QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            defaultBefore);
        return;
    }
    QVERIFY(created);
    QCOMPARE(Database::dataPath(), absolute(opened));
    // Cutting the root and one slash off the share's path gives the form used in the data table,
    // "share/Данные".
    if (opened == share.mid(root.size() + 1)) {
        // The single record was put there by the test, so a count of 1 shows that the register in
        // the share was opened and not replaced by an empty one.
        QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "1" });
        QCOMPARE(QDir(share).entryList({ "*.bak" }, QDir::Files), QStringList());
    }
    QVERIFY(!QFileInfo::exists(root + "/rel"));
    Database::destroyInstance();
    // The setting lost is stored again (the other program's group kept); a
    // folder chosen for one run only is not.
    QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
    QCOMPARE(user.value("OtherProgram/keep").toString(), QStringLiteral("stays"));
    // With a note, opening the folder puts its path back into the settings. In the other rows the
    // stored setting must survive, even if the default folder was used for this run.
    if (noted)
        QCOMPARE(user.value(product() + "/dataPath").toString(), share);
    else if (!stored.isEmpty())
        QVERIFY(user.contains(product() + "/dataPath"));
    QFile::remove(DataPaths::relocationNotePath(defaultDataDir()));
}

void TestDatabase::olderFileKeepsRowsAndGainsColumns_data()
{
    // With changingNumber the old table has 22 columns and lacks studyForm, studyForm2, paySource
    // and the three confirmations. Without it there are 21, and seven have to be added.
    QTest::addColumn<bool>("withChangingNumber");
    QTest::newRow("without the six newest FRDO columns") << true;
    QTest::newRow("without changingNumber too") << false;
}

void TestDatabase::olderFileKeepsRowsAndGainsColumns()
{
    QFETCH(bool, withChangingNumber);
    QString error;
    QVERIFY2(
        runOnFile(defaultDbPath(), olderSchema(withChangingNumber), &error), qPrintable(error));

    ModalAnswerer answerer;
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Size and membership together show that the columns are the expected ones, while their order
    // may differ from a new table's. For ZelFrdo, just below, the order is compared too.
    QCOMPARE(columnsOf("ZelDocuments").size(), kDocumentColumns.size());
    for (const QString &c : kDocumentColumns)
        QVERIFY2(columnsOf("ZelDocuments").contains(c), qPrintable(c));
    QCOMPARE(columnsOf("ZelFrdo"), kFrdoColumns);
    QCOMPARE(rows("SELECT zelId, fio1, regNumber FROM ZelDocuments ORDER BY zelId"),
        QStringList({ "1|Иванов|R-1", "2|Петрова|R-2" }));
    // Values must stay with their columns when the table gets its new form. The second record had
    // no fio3orig, and that has to remain NULL.
    QCOMPARE(rows("SELECT zelId, snils, fio3orig FROM ZelFrdo ORDER BY zelId"),
        QStringList({ "1|123-456-789 00|Иванович", "2|987-654-321 00|NULL" }));
    QCOMPARE(rows("SELECT zelId, name, rate FROM ViewZelDetails"),
        QStringList({ "1|Алгебра|5 (отлично)" }));
    // The old records have no fio3. The view leaves the separating blank in place, hence the blank
    // at the end of both names.
    QCOMPARE(rows("SELECT zelId, fio FROM ViewZelDocuments ORDER BY zelId"),
        QStringList({ "1|Иванов Иван ", "2|Петрова Анна " }));
    // The upgrade left no temporary table behind.
    QVERIFY(!schemaObjects("table").contains("sqlb_temp_table_001"));
}

void TestDatabase::brokenFileCancelLeavesItUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("register without regNumber") << "noRegNumber";
    QTest::newRow("not a database at all") << "text";
    QTest::newRow("database of another program") << "foreign";
    QTest::newRow("register with damaged pages") << "damaged";
}

void TestDatabase::brokenFileCancelLeavesItUntouched()
{
    QFETCH(QString, kind);
    const QString path = defaultDbPath();
    if (kind == "noRegNumber") {
        QStringList schema = olderSchema(false);
        // Takes regNumber out of the table definition; the next two lines take it and its value
        // out of the inserts. If one of the three were missed, preparing the file would fail and
        // not the start under test.
        schema[0].replace("regNumber TEXT, ", "");
        schema[4].replace(", regNumber", "").replace(", 'R-1'", "");
        schema[5].replace(", regNumber", "").replace(", 'R-2'", "");
        QString error;
        QVERIFY2(runOnFile(path, schema, &error), qPrintable(error));
    } else if (kind == "text") {
        writeBytes(path, QByteArray("This is a letter, not a register.\n").repeated(100));
    } else if (kind == "damaged") {
        // The header stays; every page after the first is overwritten.
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
        QByteArray bytes = lvtest::fileBytes(path);
        // Makes sure there is something to overwrite behind the first 4096 bytes.
        QVERIFY(bytes.size() > 8192);
        // The filling changes from byte to byte. At i = 4096, for example, i % 251 is 80, and 0xA5
        // ^ 0x50 gives 0xF5.
        for (int i = 4096; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ (i % 251));
        writeBytes(path, bytes);
    } else {
        QVERIFY(
            runOnFile(path, { "CREATE TABLE Other (a TEXT)", "INSERT INTO Other VALUES ('x')" }));
    }
    const QByteArray before = lvtest::fileBytes(path);
    // Hidden files are listed too, so that a staged or temporary file left by the refused start
    // would be noticed.
    const QStringList filesBefore = QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(!before.isEmpty());

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Cancel, "Неверный формат базы данных");
    QVERIFY(!StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Внимание!"));

    // After Cancel there must be no database object, the file must have the same bytes, and the
    // folder must hold the same files.
    QVERIFY(!Database::hasInstance());
    QCOMPARE(lvtest::fileBytes(path), before);
    QCOMPARE(QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestDatabase::brokenFileOkIsSetAsideAndReplaced()
{
    const QString path = defaultDbPath();
    writeBytes(path, QByteArray("not a register\n").repeated(50));
    // Kept to show below that the file was moved as it was: the .bak has to have exactly these
    // bytes.
    const QByteArray before = lvtest::fileBytes(path);

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, "Неверный формат базы данных");
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    const QStringList baks = QDir(defaultDataDir()).entryList({ "*.bak" }, QDir::Files);
    QCOMPARE(baks.size(), 1);
    // The name consists of the product, the time and the date, for example
    // LvZel_09-05_07-03-2024.bak. A single backup in the folder carries no number at the end.
    QVERIFY2(QRegularExpression("^LvZel_\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d{4}\\.bak$")
                 .match(baks.first())
                 .hasMatch(),
        qPrintable(baks.first()));
    QCOMPARE(lvtest::fileBytes(QDir(defaultDataDir()).filePath(baks.first())), before);
    QCOMPARE(columnsOf("ZelDocuments"), kDocumentColumns);
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList({ "0" }));
}

void TestDatabase::zeroByteFileIsReplacedWithoutQuestion()
{
    // An empty file holds nothing to lose, so no answer is queued. It is still set aside like a
    // broken one, and the .bak of size 0 shows it.
    writeBytes(defaultDbPath(), QByteArray());
    ModalAnswerer answerer;
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const QStringList baks = QDir(defaultDataDir()).entryList({ "*.bak" }, QDir::Files);
    QCOMPARE(baks.size(), 1);
    QCOMPARE(QFileInfo(QDir(defaultDataDir()).filePath(baks.first())).size(), 0);
    QCOMPARE(schemaObjects("view").size(), 3);
    QCOMPARE(columnsOf("ZelFrdo").size(), 28);
}

void TestDatabase::busyRegisterIsNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("hold");
    // BEGIN EXCLUSIVE holds the file against reading and writing by other connections until the
    // transaction ends.
    const QStringList writer { "BEGIN EXCLUSIVE" };
    // Another copy of the program that has only read so far.
    const QStringList reader { "PRAGMA locking_mode = EXCLUSIVE", "SELECT * FROM sqlite_master" };
    QTest::newRow("register, writer") << "register" << writer;
    QTest::newRow("register, reader") << "register" << reader;
    QTest::newRow("older register, writer") << "older" << writer;
    // Would get the question about a wrong format if it were free. While it is held, the answer
    // must be that it is in use.
    QTest::newRow("register without regNumber, writer") << "noRegNumber" << writer;
    QTest::newRow("zero-byte file, writer") << "empty" << writer;
}

// A file another process holds is in use, not broken: one box that offers
// to try again or to exit, quickly, and the file stays as it is.
void TestDatabase::busyRegisterIsNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, hold);
    const QString path = defaultDbPath();
    if (kind == "register") {
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
        QVERIFY(runOnFile(path,
            { "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Первый', '1')",
                "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Второй', '2')" }));
    } else if (kind == "older" || kind == "noRegNumber") {
        QStringList schema = olderSchema(false);
        if (kind == "noRegNumber") {
            schema[0].replace("regNumber TEXT, ", "");
            schema[4].replace(", regNumber", "").replace(", 'R-1'", "");
            schema[5].replace(", regNumber", "").replace(", 'R-2'", "");
        }
        QString error;
        QVERIFY2(runOnFile(path, schema, &error), qPrintable(error));
    } else {
        writeBytes(path, QByteArray());
    }
    const QByteArray before = lvtest::fileBytes(path);

    {
        // A second connection in this process plays the other program. It stays open through the
        // first start and is closed in the middle of the second.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "tst-holder");
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        for (const QString &statement : hold) {
            QSqlQuery q(holder);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        // The holder's own journal included.
        const QStringList filesBefore
            = QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden);
        // The whole text is compared further down, so the expected wording and the path in it are
        // exact.
        const QString text = QStringLiteral("Реестр %1 открыт другой копией программы или другой "
                                            "программой.\nЗакройте её и нажмите «Повторить».")
                                 .arg(QDir::toNativeSeparators(path));

        // Exit: nothing created, renamed or written.
        ModalAnswerer answerer;
        answerer.expectMessageBox(QMessageBox::Close, text);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!StartupQuestions::openRegister(true));
        // An upper limit of 15 seconds for the complete failed start, so that waiting for the lock
        // in several places would not go unnoticed.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Ошибка"));
        QCOMPARE(answerer.seen().first().text, text);
        // leftBusy() tells a caller that the start ended because the file was in use. It has to be
        // false again after the next start, which is checked below.
        QVERIFY(StartupQuestions::leftBusy());
        QVERIFY(!Database::hasInstance());
        QCOMPARE(lvtest::fileBytes(path), before);
        QCOMPARE(QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);

        // Retry once the holder has let go: the file opens as it would have.
        ModalAnswerer retry;
        retry.expectDialog(
            [&holder](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QCOMPARE(box->button(QMessageBox::Retry)->text(), QStringLiteral("Повторить"));
                QCOMPARE(box->button(QMessageBox::Close)->text(), QStringLiteral("Выход"));
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Retry));
                // The lock is released while the box is open and before Retry is clicked, so the
                // new attempt finds the file free.
                holder.close();
                box->button(QMessageBox::Retry)->click();
            },
            "QMessageBox");
        // Once the file can be read, its missing column becomes visible and leads to the usual
        // question. Cancel there makes this start return false as well.
        if (kind == "noRegNumber")
            retry.expectMessageBox(QMessageBox::Cancel, "Неверный формат базы данных");
        const bool created = StartupQuestions::openRegister(true);
        QVERIFY2(retry.allAnswered(), qPrintable(retry.report()));
        QCOMPARE(created, kind != "noRegNumber");
        QVERIFY(!StartupQuestions::leftBusy());
    }
    // Comes after the block in which the holder object lives, since a connection may be removed
    // only when no object refers to it.
    QSqlDatabase::removeDatabase("tst-holder");
    if (kind == "register")
        QCOMPARE(rows("SELECT fio1 FROM ZelDocuments ORDER BY zelId"),
            QStringList({ "Первый", "Второй" }));
    if (kind == "older")
        QCOMPARE(rows("SELECT fio1 FROM ZelDocuments ORDER BY zelId"),
            QStringList({ "Иванов", "Петрова" }));
    // Once free, an empty file is set aside and replaced as always.
    QCOMPARE(
        QDir(defaultDataDir()).entryList({ "*.bak" }, QDir::Files).size(), kind == "empty" ? 1 : 0);
}

void TestDatabase::newFilesArePrivate()
{
    // Under the usual umask new files would be readable by everyone.
    const mode_t saved = ::umask(022);
    // With umask 022 alone a new file would get at most 0644 and a new folder 0755. The modes 0600
    // and 0700 checked next therefore have to come from the program.
    QVERIFY(StartupQuestions::openRegister(true));
    ::umask(saved);
    QCOMPARE(lvtest::fileMode(defaultDataDir()), 0700);
    QCOMPARE(lvtest::fileMode(defaultDbPath()), 0600);

    // A file an administrator shared keeps the mode they gave it.
    lvtest::DatabaseFixture::reset();
    // Changed between two starts, while the database is closed. The next start must open the
    // register without tightening 0660 and 0770 again.
    QVERIFY(QFile::setPermissions(defaultDbPath(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    QVERIFY(QFile::setPermissions(defaultDataDir(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ExeGroup));
    QVERIFY(StartupQuestions::openRegister(true));
    QCOMPARE(lvtest::fileMode(defaultDbPath()), 0660);
    QCOMPARE(lvtest::fileMode(defaultDataDir()), 0770);

    // A broken file set aside: the new register is private again.
    lvtest::DatabaseFixture::reset();
    // Rewriting the existing file does not change its mode, so it is set to 0644 explicitly. The
    // register that takes its place must get 0600 and not the mode of the file it replaces.
    writeBytes(defaultDbPath(), QByteArray("not a register\n").repeated(50));
    QVERIFY(QFile::setPermissions(defaultDbPath(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ::umask(022);
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, "Неверный формат базы данных");
    QVERIFY(StartupQuestions::openRegister(true));
    ::umask(saved);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(lvtest::fileMode(defaultDbPath()), 0600);
}

void TestDatabase::backupNamesAreUnique()
{
    const QString dir = lvtest::isolatedRoot() + "/baknames";
    QDir().mkpath(dir);
    // The seconds do not appear in the name: two backups within 09:05 would get the same name if
    // no number were added.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 41));
    const QString first = DataPaths::timestampedBackupPath(dir, "LvZel", when);
    QCOMPARE(first, dir + "/LvZel_09-05_07-03-2024.bak");
    // The file is created because the name depends on what is in the folder. With the first name
    // taken the next one ends in "_2", then in "_3".
    writeBytes(first, "a");
    const QString second = DataPaths::timestampedBackupPath(dir, "LvZel", when);
    QCOMPARE(second, dir + "/LvZel_09-05_07-03-2024_2.bak");
    writeBytes(second, "b");
    QCOMPARE(DataPaths::timestampedBackupPath(dir, "LvZel", when),
        dir + "/LvZel_09-05_07-03-2024_3.bak");
}

void TestDatabase::unmovableBrokenFileIsLeftAlone()
{
    const QString path = defaultDbPath();
    writeBytes(path, QByteArray("not a register\n").repeated(50));
    const QByteArray before = lvtest::fileBytes(path);
    // In an immutable folder no entry can be created, renamed or removed, so the broken file
    // cannot be set aside. The object is declared here so that its destructor unlocks the folder
    // at the end of the test, before the next init() removes it.
    ImmutableDir locked(defaultDataDir());
    if (!locked.ok())
        QSKIP("this file system cannot make a folder immutable (chattr +i)");

    ModalAnswerer answerer;
    // Two boxes in this order: the question, answered with OK, and then the error that names the
    // file. The start gives up and does not create a register over the old file.
    answerer.expectMessageBox(QMessageBox::Ok, "Неверный формат базы данных");
    answerer.expectMessageBox(QMessageBox::Ok, QDir::toNativeSeparators(path));
    QVERIFY(!StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Ошибка"));
    QCOMPARE(lvtest::fileBytes(path), before);
}

void TestDatabase::openErrorsAreClassified_data()
{
    using State = DatabaseSchema::FileState;
    // The code is a text, since QSqlError carries the driver's own code as a string.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("state");
    QTest::newRow("SQLITE_CORRUPT") << "11" << int(State::Failed);
    // Extended codes keep the basic code in their lowest byte: 267 = 256 + 11 and 517 = 512 + 5
    // belong to the codes 11 and 5.
    QTest::newRow("SQLITE_CORRUPT_VTAB") << "267" << int(State::Failed);
    QTest::newRow("SQLITE_NOTADB") << "26" << int(State::Failed);
    QTest::newRow("SQLITE_ERROR (a probe's missing column)") << "1" << int(State::Failed);
    // Without a code of SQLite's own the error is the installation's (the
    // driver was not loaded), never the file's.
    QTest::newRow("no code (the driver was not loaded)") << "" << int(State::Unreadable);
    QTest::newRow("SQLITE_BUSY") << "5" << int(State::Busy);
    QTest::newRow("SQLITE_BUSY_SNAPSHOT") << "517" << int(State::Busy);
    QTest::newRow("SQLITE_LOCKED") << "6" << int(State::Busy);
    QTest::newRow("SQLITE_PERM") << "3" << int(State::Unreadable);
    QTest::newRow("SQLITE_IOERR") << "10" << int(State::Unreadable);
    QTest::newRow("SQLITE_IOERR_READ") << "266" << int(State::Unreadable);
    // 2314 = 9 * 256 + 10 and 3850 = 15 * 256 + 10. Both are I/O errors that concern locks, and
    // they are expected as Unreadable and not as Busy.
    QTest::newRow("SQLITE_IOERR_RDLOCK") << "2314" << int(State::Unreadable);
    QTest::newRow("SQLITE_IOERR_LOCK") << "3850" << int(State::Unreadable);
    QTest::newRow("SQLITE_CANTOPEN") << "14" << int(State::Unreadable);
    QTest::newRow("SQLITE_CANTOPEN_ISDIR") << "526" << int(State::Unreadable);
    QTest::newRow("SQLITE_PROTOCOL (lock protocol)") << "15" << int(State::Unreadable);
    QTest::newRow("SQLITE_NOLFS") << "22" << int(State::Unreadable);
    QTest::newRow("SQLITE_FULL") << "13" << int(State::Unreadable);
    QTest::newRow("SQLITE_READONLY") << "8" << int(State::Unreadable);
}

void TestDatabase::openErrorsAreClassified()
{
    QFETCH(QString, code);
    QFETCH(int, state);
    // The error is put together by hand, so the classification can be tested without a file that
    // produces it. The two texts are the same in all rows; the code is what differs.
    const QSqlError error("driver text", "database text", QSqlError::StatementError, code);
    // Compared as int because the data table stores the states as int.
    QCOMPARE(int(DatabaseSchema::stateOf(error)), state);
}

void TestDatabase::unopenableRegisterIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    // SQLite reads the register, finds a journal it cannot read (disk I/O
    // error): the register itself is whole.
    QTest::newRow("journal that cannot be read") << "journal";
    // SQLite cannot open it at all.
    QTest::newRow("a folder in the register's place") << "folder";
}

// A register SQLite cannot open or read where it lies is no damaged one: the
// user may retry or exit, and nothing is renamed or created.
void TestDatabase::unopenableRegisterIsLeftAlone()
{
    QFETCH(QString, kind);
    const QString path = defaultDbPath();
    const QString journal = path + "-journal";
    if (kind == "journal") {
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
        QVERIFY(runOnFile(
            path, { "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Целый', '1')" }));
        // The folder stands where SQLite looks for the register's journal. The folder inside makes
        // it non-empty, so that it cannot simply be deleted like an old journal file.
        QVERIFY(QDir().mkpath(journal + "/inside"));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    const QByteArray before = lvtest::fileBytes(path);
    // Lists folders as well as files, since in both cases the obstacle is a folder.
    const QStringList filesBefore
        = QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The beginning of the message up to the colon. The error text behind it depends on the case,
    // so it is checked only for being there.
    const QString text
        = QStringLiteral("Не удалось открыть реестр %1: ").arg(QDir::toNativeSeparators(path));

    ModalAnswerer answerer;
    answerer.expectDialog(
        [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // The box is closed before QFAIL, because QFAIL returns from the handler at once and
            // the modal box would otherwise stay open and hold up the test.
            if (!box->button(QMessageBox::Retry) || !box->button(QMessageBox::Close)) {
                box->reject();
                QFAIL("no «Повторить» and «Выход»");
            }
            QCOMPARE(box->button(QMessageBox::Retry)->text(), QStringLiteral("Повторить"));
            QCOMPARE(box->button(QMessageBox::Close)->text(), QStringLiteral("Выход"));
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Retry));
            box->button(QMessageBox::Close)->click();
        },
        "QMessageBox");
    QVERIFY(!StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Ошибка"));
    QVERIFY2(
        answerer.seen().first().text.startsWith(text), qPrintable(answerer.seen().first().text));
    // With the error's text after the name.
    QVERIFY2(answerer.seen().first().text.size() > text.size(),
        qPrintable(answerer.seen().first().text));
    QVERIFY(!Database::hasInstance());
    QCOMPARE(lvtest::fileBytes(path), before);
    QCOMPARE(
        QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        filesBefore);

    // "Повторить" once the place is mended: the register opens as it was.
    if (kind == "journal") {
        // Drops the windows seen so far, so that the same answerer can serve the second start.
        answerer.clear();
        answerer.expectDialog(
            [&journal](QWidget *w) {
                // Removes the obstacle while the box is open. The record put in beforehand must
                // then appear, and no .bak may have been made.
                QDir(journal).removeRecursively();
                qobject_cast<QMessageBox *>(w)->button(QMessageBox::Retry)->click();
            },
            "QMessageBox");
        QVERIFY(StartupQuestions::openRegister(true));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Целый" });
        QCOMPARE(QDir(defaultDataDir()).entryList({ "*.bak" }, QDir::Files), QStringList());
    }
}

void TestDatabase::writeProbeTellsAReadOnlyRegister()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    QVERIFY(Database::isWritable());
    // The probe leaves nothing behind and keeps the connection usable.
    QCOMPARE(rows("SELECT name FROM sqlite_master WHERE name = 'lv_write_probe'"), QStringList());
    // With query_only on, SQLite refuses changes through this connection, which imitates a
    // read-only register without touching the file's mode.
    delete Database::query("PRAGMA query_only = 1");
    QVERIFY(!Database::isWritable());
    delete Database::query("PRAGMA query_only = 0");
    QVERIFY(Database::isWritable());
    // A real write after the probes shows that none of them left a transaction open or the
    // connection blocked.
    Database::setVariable(QStringLiteral("City"), QStringLiteral("Тверь"));
    QCOMPARE(Database::variable(QStringLiteral("City")), QStringLiteral("Тверь"));
}

void TestDatabase::openAnswersWhatItFound_data()
{
    // The expected state is stored as int. ReadOnly counts as opened: the object exists, although
    // writing is not possible.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state");
    QTest::newRow("first start") << "none" << int(OpenResult::Opened);
    QTest::newRow("register") << "register" << int(OpenResult::Opened);
    QTest::newRow("read-only register") << "readOnly" << int(OpenResult::ReadOnly);
    QTest::newRow("busy") << "busy" << int(OpenResult::Busy);
    QTest::newRow("damaged") << "damaged" << int(OpenResult::Damaged);
    // Reported as Damaged like other unreadable files, with result.empty set in addition, so that
    // a caller can replace it without asking.
    QTest::newRow("zero-byte file") << "empty" << int(OpenResult::Damaged);
    QTest::newRow("cannot open: a folder in its place") << "folder" << int(OpenResult::CannotOpen);
    QTest::newRow("missing beside a leftover") << "leftover" << int(OpenResult::Leftover);
}

// One attempt asks nobody: it answers what it found, and only an opened
// register leaves the object and a changed file behind.
void TestDatabase::openAnswersWhatItFound()
{
    // Prepares the place for one kind. For "none" nothing is made, and the data folder itself does
    // not exist yet.
    QFETCH(QString, kind);
    QFETCH(int, state);
    const QString path = defaultDbPath();
    const QString leftover = QDir(defaultDataDir()).filePath(".restore-Ab12Cd.db");
    if (kind == "register" || kind == "readOnly" || kind == "busy")
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
    else if (kind == "damaged")
        writeBytes(path, QByteArray("not a register\n").repeated(50));
    else if (kind == "empty")
        writeBytes(path, QByteArray());
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "leftover")
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(leftover));
    const QByteArray before = lvtest::fileBytes(path);
    const QStringList filesBefore
        = QDir(defaultDataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    std::unique_ptr<ImmutableDir> lockedFile;
    std::unique_ptr<ImmutableDir> lockedFolder;
    if (kind == "readOnly") {
        // Root writes whatever the modes say; an immutable file it cannot.
        QFile::setPermissions(path, QFile::ReadOwner);
        if (::geteuid() == 0) {
            // The folder is locked along with the file, so that root can neither write the
            // register nor put new files beside it. Both locks are released before the results are
            // checked.
            lockedFile = std::make_unique<ImmutableDir>(path);
            lockedFolder = std::make_unique<ImmutableDir>(defaultDataDir());
            if (!lockedFile->ok() || !lockedFolder->ok())
                QSKIP("this file system cannot make a file immutable (chattr +i)");
        }
    }
    QSqlDatabase holder;
    if (kind == "busy") {
        holder = QSqlDatabase::addDatabase("QSQLITE", "tst-holder");
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
    }

    ModalAnswerer answerer;
    const OpenResult result = Database::open(true);
    // Gives the event loop a moment, so that a box which was only scheduled by open() would appear
    // and be counted.
    QTest::qWait(50);
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.report()));
    if (holder.isValid()) {
        holder.close();
        // Assigning an empty object drops the last reference to the connection, so that it can be
        // removed in the next line.
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("tst-holder");
    }
    // The attributes must go before the permissions are restored, because the mode of an immutable
    // file cannot be changed.
    lockedFile.reset();
    lockedFolder.reset();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    QCOMPARE(int(result.state), state);
    QCOMPARE(result.path, path);
    QCOMPARE(Database::hasInstance(), result.hasInstance());
    // An object exists after exactly two of the states, Opened and ReadOnly. In the others the
    // file and the folder must be as they were before.
    QCOMPARE(result.hasInstance(), state == OpenResult::Opened || state == OpenResult::ReadOnly);
    QCOMPARE(result.empty, kind == "empty");
    QCOMPARE(result.other, kind == "leftover" ? leftover : QString());
    // SQLite's own words where something stood in the way.
    QCOMPARE(!result.error.isEmpty(),
        kind == "busy" || kind == "folder" || kind == "damaged" || kind == "empty");
    if (!result.hasInstance()) {
        QCOMPARE(lvtest::fileBytes(path), before);
        QCOMPARE(QDir(defaultDataDir())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            filesBefore);
    } else {
        QCOMPARE(schemaObjects("view").size(), 3);
        // The state that open() returned and the later write probe have to agree about read-only
        // registers.
        QCOMPARE(Database::isWritable(), state == OpenResult::Opened);
    }
}

void TestDatabase::startingTwiceKeepsFrdoRows()
{
    QVERIFY(StartupQuestions::openRegister(true));
    // Fills the last column of the table and leaves most others NULL, so that a column lost or
    // shifted during a later start would change the compared rows.
    delete Database::query(
        "INSERT INTO ZelFrdo (zelId, snils, confirmation3) VALUES (7, '111', 1)");
    delete Database::query("INSERT INTO ZelFrdo (zelId, birthPlace) VALUES (9, 'г. Тверь')");
    const QStringList before = rows("SELECT * FROM ZelFrdo ORDER BY zelId");
    QCOMPARE(before.size(), 2);
    // Two further starts, since the second one works on the table as the first left it.
    for (int run = 0; run < 2; ++run) {
        lvtest::DatabaseFixture::reset();
        QVERIFY(StartupQuestions::openRegister(true));
        QCOMPARE(rows("SELECT * FROM ZelFrdo ORDER BY zelId"), before);
    }
}

void TestDatabase::frdoRebuiltOnlyWhenItChanges_data()
{
    // Statements run on a register in the current form before the next
    // start, whether a rebuild ran before them (the table then is a renamed
    // copy), and whether that start has to rebuild ZelFrdo.
    QTest::addColumn<QStringList>("change");
    // True asks for a rebuild before the changes are made, so that they meet a table that came
    // from a copy and not from the creation script.
    QTest::addColumn<bool>("afterRebuild");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("as the creation script made it") << QStringList() << false << false;
    QTest::newRow("as a rebuild made it") << QStringList() << true << false;
    // An additional index or trigger is not part of the current form. The start is expected to
    // bring the table back to that form, which removes them.
    QTest::newRow("an index of its own")
        << QStringList { "CREATE INDEX FrdoBySnils ON ZelFrdo (snils)" } << false << true;
    QTest::newRow("a trigger of its own, after a rebuild")
        << QStringList { "CREATE TRIGGER FrdoNoop AFTER INSERT ON ZelFrdo BEGIN SELECT 1; END" }
        << true << true;
    QTest::newRow("leftover of an interrupted rebuild")
        << QStringList { "CREATE TABLE sqlb_temp_table_001 (zelId INTEGER)" } << false << true;
    // Joining gives "zelId TEXT, sexIsMale TEXT, ..." with TEXT for all columns. The replacement
    // then restores the proper definition of zelId, so the table differs from the current form in
    // the types of other columns only.
    QString allText = kFrdoColumns.join(" TEXT, ") + " TEXT, PRIMARY KEY(zelId))";
    allText.replace("zelId TEXT", "zelId INTEGER NOT NULL UNIQUE");
    QTest::newRow("columns of another type") << QStringList {
        "CREATE TABLE f2 AS SELECT * FROM ZelFrdo", "DROP TABLE ZelFrdo",
        "CREATE TABLE ZelFrdo (" + allText, "INSERT INTO ZelFrdo SELECT * FROM f2", "DROP TABLE f2"
    } << false << true;
    // The types are those of the current form and zelId is still the primary key. What is missing
    // is the separate UNIQUE, and that alone has to cause a rebuild.
    QTest::newRow("without the unique constraint")
        << QStringList { "CREATE TABLE f2 AS SELECT * FROM ZelFrdo", "DROP TABLE ZelFrdo",
               "CREATE TABLE ZelFrdo (zelId INTEGER NOT NULL, sexIsMale INTEGER, "
               "birthPlace TEXT, citizenship TEXT, snils TEXT, yearElistment TEXT, studyPeriod "
               "TEXT, docSerial TEXT, docNumber TEXT, docName TEXT, docType TEXT, educationLevel "
               "TEXT, StateDuplicate INTEGER, docNameOrig TEXT, issueDateOrig TEXT, docSerialOrig "
               "TEXT, docNumberOrig TEXT, regNumberOrig TEXT, fio1orig TEXT, fio2orig TEXT, "
               "fio3orig TEXT, changingNumber TEXT, studyForm TEXT, studyForm2 TEXT, paySource "
               "TEXT, confirmation1 INTEGER, confirmation2 INTEGER, confirmation3 INTEGER, "
               "PRIMARY KEY(zelId))",
               "INSERT INTO ZelFrdo SELECT * FROM f2", "DROP TABLE f2" }
        << false << true;
}

void TestDatabase::frdoRebuiltOnlyWhenItChanges()
{
    // A start copies ZelFrdo into a new table (new root page) only when that
    // changes it; either way the table ends in the current form with its rows.
    QFETCH(QStringList, change);
    QFETCH(bool, afterRebuild);
    QFETCH(bool, rebuilt);
    // The number of the page where the table's data begins. A table that was copied and renamed
    // has another one, while a table left alone keeps it, which makes a rebuild visible from
    // outside.
    const auto rootPage
        = [] { return rows("SELECT rootpage FROM sqlite_master WHERE name = 'ZelFrdo'").value(0); };
    // Describes the table without its SQL text: the columns with type and key, the indexes with
    // their kind, and further objects that belong to it. The text may differ between a created and
    // a renamed table although the form is the same.
    const auto form = [] {
        QStringList out
            = rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('ZelFrdo')");
        out << rows("SELECT \"unique\", origin FROM pragma_index_list('ZelFrdo')");
        out << rows("SELECT type, name FROM sqlite_master WHERE tbl_name = 'ZelFrdo' "
                    "AND type <> 'table' AND name NOT LIKE 'sqlite_%'");
        return out;
    };

    QVERIFY(StartupQuestions::openRegister(true));
    delete Database::query(
        "INSERT INTO ZelFrdo (zelId, snils, confirmation3) VALUES (7, '111', 1)");
    const QStringList currentForm = form();
    const QStringList frdoRows = rows("SELECT * FROM ZelFrdo ORDER BY zelId");
    if (afterRebuild) {
        // The index forces the next start to rebuild, as the row about an index of its own shows.
        // The form afterwards must equal that of a new table.
        delete Database::query("CREATE INDEX FrdoBySnils ON ZelFrdo (snils)");
        lvtest::DatabaseFixture::reset();
        QVERIFY(StartupQuestions::openRegister(true));
        QCOMPARE(form(), currentForm);
    }
    for (const QString &statement : change) {
        std::unique_ptr<QSqlQuery> q(Database::query(statement));
        QVERIFY2(q->lastError().type() == QSqlError::NoError, qPrintable(statement));
    }
    // Read after the changes, because some of them replace the table themselves and so move it
    // before the start under test.
    const QString pageBefore = rootPage();
    lvtest::DatabaseFixture::reset();

    QVERIFY(StartupQuestions::openRegister(true));
    // Checked in both directions: a needed rebuild has to happen, and a table already in the
    // current form must not be copied.
    QCOMPARE(rootPage() != pageBefore, rebuilt);
    QCOMPARE(form(), currentForm);
    QCOMPARE(rows("SELECT * FROM ZelFrdo ORDER BY zelId"), frdoRows);
    QVERIFY(!schemaObjects("table").contains("sqlb_temp_table_001"));

    // The start after that has nothing to change.
    const QString pageAfter = rootPage();
    lvtest::DatabaseFixture::reset();
    QVERIFY(StartupQuestions::openRegister(true));
    QCOMPARE(rootPage(), pageAfter);
}

void TestDatabase::views_data()
{
    QTest::addColumn<QStringList>("inserts");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("expected");

    const QString docs = "SELECT fio, classNumber FROM ViewZelDocuments ORDER BY zelId";
    QTest::newRow("fio joins the three names") << QStringList {
        "INSERT INTO ZelDocuments (fio1, fio2, fio3) VALUES ('Иванов', 'Иван', 'Иванович')"
    } << docs << QStringList { "Иванов Иван Иванович|NULL" };
    // A missing name part counts as empty and its separator stays, so a record without a surname
    // begins with a blank.
    QTest::newRow("a missing surname leaves a leading blank")
        << QStringList { "INSERT INTO ZelDocuments (fio2, fio3) VALUES ('Иван', 'Петрович')" }
        << docs << QStringList { " Иван Петрович|NULL" };
    // The letter is added with a hyphen only if it is more than blanks: "11" with a letter gives
    // "11-Б", while blanks, NULL and an empty text give the number alone.
    QTest::newRow("class label with and without letter") << QStringList {
        "INSERT INTO ZelDocuments (fio1, classNumber, classLetter) VALUES ('А', '11', 'Б')",
        "INSERT INTO ZelDocuments (fio1, classNumber, classLetter) VALUES ('В', '9', '   ')",
        "INSERT INTO ZelDocuments (fio1, classNumber, classLetter) VALUES ('Г', '9', NULL)",
        "INSERT INTO ZelDocuments (fio1, classNumber, classLetter) VALUES ('Д', '11', '')"
    } << docs << QStringList { "А  |11-Б", "В  |9", "Г  |9", "Д  |11" };
    // Only a template flag of 1 hides the record. NULL and 0 both count as a document.
    QTest::newRow("templates are not documents")
        << QStringList { "INSERT INTO ZelDocuments (fio1, isTemplate) VALUES ('шаблон', 1)",
               "INSERT INTO ZelDocuments (fio1, isTemplate) VALUES ('нет', NULL)",
               "INSERT INTO ZelDocuments (fio1, isTemplate) VALUES ('ноль', 0)" }
        << docs << QStringList { "нет  |NULL", "ноль  |NULL" };
    // The marks 2 to 5 get their word, also when 5 is given as a number. Other texts, the mark 1
    // and NULL come through unchanged.
    QTest::newRow("mark words in the subjects")
        << QStringList { "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'a', '2')",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'b', '3')",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'c', '4')",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'd', 5)",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'e', 'зачтено')",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'f', '1')",
               "INSERT INTO ZelDetails (zelId, name, rate) VALUES (1, 'g', NULL)" }
        << "SELECT name, rate FROM ViewZelDetails"
        << QStringList { "a|2 (неудовл.)", "b|3 (удовл.)", "c|4 (хорошо)", "d|5 (отлично)",
               "e|зачтено", "f|1", "g|NULL" };
    // The numbers restart for each record: the rows a, c, e of record 1 get 1, 2, 3 and the rows
    // b, d of record 2 get 1, 2. The words are added to yearRate and finalRate, while gosRate
    // stays a bare mark.
    QTest::newRow("certificate rows numbered per record")
        << QStringList { "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) "
                         "VALUES (1, 'a', '3', '4', '5')",
               "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) VALUES (2, "
               "'b', 'зачтено', '5', NULL)",
               "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) VALUES (1, "
               "'c', NULL, '2', '4')",
               "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) VALUES (2, "
               "'d', '5', '5', '5')",
               "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) VALUES (1, "
               "'e', '4', '4', '4')" }
        << "SELECT zelId, name, yearRate, finalRate, gosRate, rowNumber FROM ViewZelCertificates"
        << QStringList { "1|a|3 (удовл.)|4 (хорошо)|5|1", "2|b|зачтено|5 (отлично)|NULL|1",
               "1|c|NULL|2 (неудовл.)|4|2", "2|d|5 (отлично)|5 (отлично)|5|2",
               "1|e|4 (хорошо)|4 (хорошо)|4|3" };
}

void TestDatabase::views()
{
    QFETCH(QStringList, inserts);
    QFETCH(QString, select);
    QFETCH(QStringList, expected);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    for (const QString &sql : inserts) {
        std::unique_ptr<QSqlQuery> q(Database::query(sql));
        // A query whose statement failed is not active, so a mistake in the prepared data is
        // reported here and not as a wrong view.
        QVERIFY2(q->isActive(), qPrintable(q->lastError().text()));
    }
    QCOMPARE(rows(select), expected);
}

void TestDatabase::viewsThatFailLeaveTheOthersCommitted()
{
    // A table holds one view's name: that view cannot be made, the others
    // are, and they are in the file once the program has closed it.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // Removes all three views and lets a table take the name of one. The table has the middle name
    // of the list, so views before and after the failing one can be checked.
    for (const char *sql : { "DROP VIEW ViewZelDocuments", "DROP VIEW ViewZelDetails",
             "DROP VIEW ViewZelCertificates", "CREATE TABLE ViewZelDetails (x)" })
        delete Database::query(QString::fromLatin1(sql));
    {
        LogCollector log;
        QVERIFY(!Database::createViews());
        QVERIFY2(log.text().contains("SQL ERROR"), qPrintable(log.text()));
    }
    // The path has to be asked for while the object exists. It is closed before reading, so views
    // that were created but not committed would be missing from the file.
    const QString path = Database::databaseFilePath();
    Database::destroyInstance();
    QCOMPARE(valuesFromFile(path,
                 "SELECT name || ' ' || type FROM sqlite_master WHERE name LIKE 'View%' "
                 "ORDER BY name"),
        QStringList(
            { "ViewZelCertificates view", "ViewZelDetails table", "ViewZelDocuments view" }));
}

void TestDatabase::failedQueryIsLoggedAndStillReturned()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    LogCollector log;
    // Misspelled on purpose. The caller still gets an object to delete, and since next() is false,
    // a loop over its rows simply does not run.
    QSqlQuery *q = Database::query("SELEC zelId FRM ZelDocuments");
    QVERIFY(q);
    QVERIFY(!q->isActive());
    QVERIFY(!q->next());
    delete q;
    QVERIFY2(log.text().contains("\"SELEC zelId FRM ZelDocuments\""), qPrintable(log.text()));
    QVERIFY2(log.text().contains("syntax error"), qPrintable(log.text()));

    // Uses the default connection, which is the program's own. This is the second way to run a
    // statement, and a failure must reach the log from here too.
    QSqlQuery prepared;
    prepared.prepare("INSERT INTO NoSuchTable (a) VALUES (:a)");
    prepared.bindValue(":a", 1);
    QVERIFY(!Database::exec(prepared));
    QVERIFY2(log.text().contains("NoSuchTable"), qPrintable(log.text()));
}

void TestDatabase::tableModelsAreSharedByName()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    QSqlTableModel *a = Database::tableModel("ZelDocuments");
    QVERIFY(a);
    QCOMPARE(Database::tableModel("ZelDocuments"), a);
    // Model names are told apart by case, although SQLite takes both spellings for the same table.
    // The result is a second model and not the shared one.
    QSqlTableModel *b = Database::tableModel("zeldocuments");
    QVERIFY(b && b != a);
    QCOMPARE(a->tableName(), QStringLiteral("ZelDocuments"));
    QVERIFY(a->select());
    QCOMPARE(a->columnCount(), kDocumentColumns.size());
}

void TestDatabase::variableUsesLikeMatching()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // Stored in small letters and read back below as "OrgName_1": LIKE ignores the case of Latin
    // letters.
    Database::setVariable("orgname_1", "Школа №1");
    Database::setVariable("OrgName_2", "школы №1");
    Database::setVariable("Boss", "О'Нил Л. Д.");
    Database::setVariable("Boss", "Ивлева Т. А."); // replaces

    QCOMPARE(Database::variable("OrgName_1"), QStringLiteral("Школа №1"));
    QCOMPARE(Database::variable("ORGNAME_2"), QStringLiteral("школы №1"));
    QCOMPARE(Database::variable("Boss"), QStringLiteral("Ивлева Т. А."));
    QCOMPARE(rows("SELECT COUNT(*) FROM Variables WHERE Name = 'Boss'"), QStringList { "1" });
    QCOMPARE(Database::variable("OrgName%").isEmpty(), false); // matches either of two
    // In LIKE an underscore stands for one arbitrary character, so the two at the end match "_1"
    // as well as "_2". The value of the first variable is expected.
    QCOMPARE(Database::variable("OrgName__"), QStringLiteral("Школа №1"));
    QCOMPARE(Database::variable("City"), QString());

    // Quotes and SQL in a value have to be stored as plain text. A quote in the name must likewise
    // match nothing instead of changing the query.
    Database::setVariable("Region", "Кот-д'Ивуар'; DROP TABLE Variables; --");
    QCOMPARE(
        Database::variable("Region"), QStringLiteral("Кот-д'Ивуар'; DROP TABLE Variables; --"));
    QCOMPARE(Database::variable("' OR 1=1 --"), QString());

    // Without the table (an older restored file before the next start).
    delete Database::query("DROP TABLE Variables");
    LogCollector log;
    // Without the table the answer is an empty text, the same as for an unknown variable. The log
    // is where the difference shows.
    QCOMPARE(Database::variable("Boss"), QString());
    QVERIFY(log.text().contains("Variables"));
}

void TestDatabase::columnValues_data()
{
    // A limit of zero or less means no limit. The values of both columns are counted together,
    // with surrounding blanks removed and with empty ones left out.
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("alphabetical");
    QTest::addColumn<QStringList>("expected");
    // Stored: "Смирнов" three ways, "Яковлев" once, "Абрамов" twice, blanks and NULL.
    QTest::newRow("by frequency") << 0 << false
                                  << QStringList { "Смирнов", "Абрамов", "смирнов", "Яковлев" };
    QTest::newRow("by frequency, limit 1") << 1 << false << QStringList { "Смирнов" };
    QTest::newRow("negative limit is no limit")
        << -3 << false << QStringList { "Смирнов", "Абрамов", "смирнов", "Яковлев" };
    // The two spellings that differ in case stand next to each other in this order, and either may
    // come first. The test therefore compares them as a set.
    QTest::newRow("alphabetical, limit 3")
        << 3 << true << QStringList { "Абрамов", "Смирнов", "смирнов" };
}

void TestDatabase::columnValues()
{
    QFETCH(int, limit);
    QFETCH(bool, alphabetical);
    QFETCH(QStringList, expected);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    for (const char *sql : { "INSERT INTO ZelDocuments (fio1, fio3) VALUES (' Смирнов', 'Абрамов')",
             "INSERT INTO ZelDocuments (fio1, fio3) VALUES ('Смирнов', NULL)",
             "INSERT INTO ZelDocuments (fio1, fio3) VALUES ('смирнов ', '  ')",
             "INSERT INTO ZelDocuments (fio1, fio3) VALUES ('Яковлев', '')",
             "INSERT INTO ZelDocuments (fio1, fio3) VALUES (NULL, 'Абрамов')" })
        delete Database::query(QString::fromUtf8(sql));

    QStringList got
        = Database::columnsValues("ZelDocuments", { "fio1", "fio3" }, limit, alphabetical);
    // Two values occur twice and are checked in their order. The other two occur once, so only
    // their presence is compared, from the third place on.
    if (!alphabetical && limit <= 0) {
        // "смирнов" and "Яковлев" are counted once each: their order is free.
        QCOMPARE(got.mid(0, 2), expected.mid(0, 2));
        QCOMPARE(QSet<QString>(got.begin() + 2, got.end()),
            QSet<QString>(expected.begin() + 2, expected.end()));
        QCOMPARE(got.size(), expected.size());
    } else if (alphabetical) {
        QCOMPARE(got.mid(0, 1), expected.mid(0, 1));
        QCOMPARE(
            QSet<QString>(got.begin(), got.end()), QSet<QString>(expected.begin(), expected.end()));
    } else {
        // Only the row with limit 1 comes here, where the single answer is certain.
        QCOMPARE(got, expected);
    }
    const QStringList one = Database::columnValues("ZelDocuments", "fio1", 0, true);
    // One column alone gives three values. The small-letter spelling must still come before the
    // surname with Я, which an order by character code would not do.
    QCOMPARE(QSet<QString>(one.begin(), one.begin() + 2), QSet<QString>({ "Смирнов", "смирнов" }));
    QCOMPARE(one.mid(2), QStringList { "Яковлев" });
}

namespace {

// The stored values of a subject-table column counted from the table
// itself, each with its storage class (a stored 80 and '80' are two values).
QMap<QString, int> countedNow(const QString &column)
{
    QMap<QString, int> counts;
    // The key joins the storage class and the value, so a text 80 counts under "text:80" and a
    // number 80 under "integer:80". NULL is left out.
    for (const QString &row :
        rows(QStringLiteral("SELECT typeof(%1) || ':' || %1, COUNT(*) FROM ZelCertificates "
                            "WHERE %1 IS NOT NULL GROUP BY %1")
                 .arg(column))) {
        // Splits at the last bar, because the stored value may contain a bar of its own while the
        // count behind it cannot.
        const int bar = row.lastIndexOf('|');
        counts.insert(row.left(bar), row.mid(bar + 1).toInt());
    }
    return counts;
}

QMap<QString, int> keptCounts(const QString &column)
{
    QMap<QString, int> counts;
    ValueCounts::Counts kept;
    // A failed read is entered as a value that countedNow() cannot produce. Without it an
    // unreadable count would look the same as an empty table.
    if (!ValueCounts::read(QSqlDatabase::database(), "ZelCertificates", column, &kept))
        counts.insert("read failed", -1);
    for (const auto &value : kept) {
        const bool integer
            = value.first.type() == QVariant::LongLong || value.first.type() == QVariant::Int;
        // Uses the same prefixes as typeof() in countedNow(), which makes the two maps directly
        // comparable.
        counts.insert(
            QString(integer ? "integer:" : "text:") + value.first.toString(), value.second);
    }
    return counts;
}

} // namespace

void TestDatabase::subjectCountsFollowWrites_data()
{
    QTest::addColumn<QString>("write");
    // Each entry names a way in which the table can change. The name is both the title of the row
    // and the value the test branches on.
    for (const char *write : { "insert", "rename", "mark only", "NULL and blank", "delete",
             "rolled back", "dialog model", "record's rows deleted", "table rebuilt", "restore",
             "forgotten before a bulk write" })
        QTest::newRow(write) << write;
}

void TestDatabase::subjectCountsFollowWrites()
{
    QFETCH(QString, write);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // One row per record: Алгебра 4, Физика 3, Химия 2, Биология 1; marks
    // 70 three times, 80 twice, 90 once, NULL and '' twice each.
    delete Database::query(
        "INSERT INTO ZelCertificates (zelId, name, gosRate) VALUES (1, 'Алгебра', '70'), "
        "(2, 'Алгебра', '70'), (3, 'Алгебра', '70'), (4, 'Алгебра', '80'), (5, 'Физика', '80'), "
        "(6, 'Физика', NULL), (7, 'Физика', ''), (8, 'Химия', '90'), (9, 'Химия', NULL), "
        "(10, 'Биология', '')");
    const QString backup = lvtest::isolatedRoot() + "/counts-backup.db";
    // The file may be left from another row, and it must not be mistaken for the one made here.
    QFile::remove(backup);
    if (write == "restore")
        QVERIFY(Database::backup(backup));

    // Counted now, kept from here on.
    QCOMPARE(Database::columnValues("ZelCertificates", "name"),
        QStringList({ "Алгебра", "Физика", "Химия", "Биология" }));
    // The NULL and empty marks do not appear in the answer, although each of them occurs twice.
    QCOMPARE(
        Database::columnValues("ZelCertificates", "gosRate"), QStringList({ "70", "80", "90" }));

    if (write == "insert") {
        // Afterwards Биология has 1 + 5 = 6 rows and Химия 2 + 3 = 5 once the blanks are trimmed,
        // which reverses the earlier order. The marks become 90 six times and 80 five times, three
        // of these stored as numbers.
        delete Database::query("INSERT INTO ZelCertificates (zelId, name, gosRate) VALUES "
                               "(11, 'Биология', '90'), (12, 'Биология', '90'), "
                               "(13, 'Биология', '90'), (14, 'Биология', '90'), "
                               "(15, 'Биология', '90'), (16, ' Химия', 80), "
                               "(17, 'Химия ', 80), (18, 'Химия', 80)");
    } else if (write == "rename") {
        // Moves three rows from one name to another: Алгебра falls from 4 to 1 and Биология rises
        // from 1 to 4.
        delete Database::query("UPDATE ZelCertificates SET name = 'Биология' WHERE zelId <= 3");
    } else if (write == "mark only") {
        // Takes away all three marks of 70, so this value must vanish from the kept counts and not
        // stay with a count of zero.
        delete Database::query("UPDATE ZelCertificates SET gosRate = '90' WHERE zelId <= 3");
    } else if (write == "NULL and blank") {
        // Covers the changes from NULL to a value and back. The last two statements remove the
        // only 90 and the only Биология.
        delete Database::query("UPDATE ZelCertificates SET gosRate = '80' WHERE gosRate IS NULL");
        delete Database::query("UPDATE ZelCertificates SET gosRate = NULL WHERE zelId IN (1, 8)");
        delete Database::query("UPDATE ZelCertificates SET name = NULL WHERE zelId = 10");
    } else if (write == "delete") {
        delete Database::query("DELETE FROM ZelCertificates WHERE zelId IN (1, 2, 5, 10)");
    } else if (write == "rolled back") {
        // The kept counts must go back together with the rows when the transaction is rolled back.
        Transaction transaction;
        QVERIFY(transaction.isActive());
        delete Database::query("DELETE FROM ZelCertificates WHERE zelId <= 4");
        delete Database::query("INSERT INTO ZelCertificates (zelId, name) VALUES (20, 'Химия')");
        transaction.rollback();
    } else if (write == "dialog model") {
        // As the study-certificate dialog writes: through the shared model.
        QSqlTableModel *model = Database::tableModel("ZelCertificates");
        // With this strategy the model writes a changed field at once, so the counts have to
        // follow statements that the model makes and not the test.
        model->setEditStrategy(QSqlTableModel::OnFieldChange);
        model->setFilter("zelId = 5");
        QVERIFY(model->select());
        QCOMPARE(model->rowCount(), 1);
        const int name = model->fieldIndex("name");
        QVERIFY(model->setData(model->index(0, name), "Алгебра"));
        // The new row is added behind the renamed one, so removing row 0 afterwards deletes the
        // old row and leaves Астрономия.
        QVERIFY(SubjectRows::appendRow(model,
                    { { model->fieldIndex("zelId"), 5 }, { name, "Астрономия" },
                        { model->fieldIndex("gosRate"), "100" } })
            >= 0);
        QVERIFY(model->removeRow(0));
        QVERIFY(model->select());
    } else if (write == "record's rows deleted") {
        QVERIFY(SubjectRows::deleteAll(SubjectRows::CertificatesTable, 8));
    } else if (write == "table rebuilt") {
        // SQLite lets triggers follow a renamed table, so the new table of the same name starts
        // without them. The counts must notice that and be made again from the six rows left.
        delete Database::query("ALTER TABLE ZelCertificates RENAME TO OldCertificates");
        delete Database::query(
            "CREATE TABLE ZelCertificates AS SELECT * FROM OldCertificates WHERE zelId > 4");
        delete Database::query("DROP TABLE OldCertificates");
    } else if (write == "forgotten before a bulk write") {
        ValueCounts::forget(QSqlDatabase::database());
        // Nothing may remain in the connection's temporary schema after forget(). The bulk insert
        // below then runs without counting, and the counts are made anew when they are next read.
        QCOMPARE(rows("SELECT COUNT(*) FROM sqlite_temp_master"), QStringList { "0" });
        delete Database::query("INSERT INTO ZelCertificates (zelId, name, gosRate) "
                               "SELECT zelId + 10, name, gosRate FROM ZelCertificates");
    } else if (write == "restore") {
        delete Database::query("DELETE FROM ZelCertificates");
        // Empties the table and asks for the values, so that counts of an empty table are the ones
        // kept when the restore exchanges the file.
        QCOMPARE(Database::columnValues("ZelCertificates", "name"), QStringList());
        QVERIFY(Database::restore(backup));
    }

    // The central check of all rows: the counts kept along the way must equal a count taken from
    // the table now, storage classes included.
    QCOMPARE(keptCounts("name"), countedNow("name"));
    QCOMPARE(keptCounts("gosRate"), countedNow("gosRate"));
    // The answer follows the kept counts.
    if (write == "insert") {
        QCOMPARE(Database::columnValues("ZelCertificates", "name"),
            QStringList({ "Биология", "Химия", "Алгебра", "Физика" }));
        // A stored 80 and '80' are one mark.
        QCOMPARE(
            Database::columnValues("ZelCertificates", "gosRate", 2), QStringList({ "90", "80" }));
    }
}

void TestDatabase::backupAndRestoreRoundTrip()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query(
        "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Сохранённый', '1')");
    Database::setVariable("City", "Тверь");
    // Fetched before the backup and restore, to see below what happens to a model that a window
    // still holds.
    QSqlTableModel *model = Database::tableModel("ZelDocuments");

    // The folder and the file have non-Latin names, and the file name contains a blank.
    const QString copy = lvtest::isolatedRoot() + "/Документы/копия базы.db";
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QVERIFY(Database::backup(copy));
    QVERIFY(!QFileInfo::exists(defaultDbPath() + "-journal") || Database::isOpen());
    QCOMPARE(valuesFromFile(copy, "SELECT fio1 FROM ZelDocuments"), QStringList { "Сохранённый" });
    QVERIFY(checkDbStructure(copy));

    // The program keeps working on its file after the backup.
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Позже', '2')");
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "2" });

    QVERIFY(Database::restore(copy));
    QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Сохранённый" });
    QCOMPARE(Database::variable("City"), QStringLiteral("Тверь"));
    QCOMPARE(schemaObjects("view").size(), 3);
    // The model handed out before still works on the same connection.
    QVERIFY(model->select());
    QCOMPARE(model->rowCount(), 1);
    // The old pointer remains usable, but whoever asks after the restore gets a new model.
    QVERIFY(Database::tableModel("ZelDocuments") != model);
    // The replaced file is kept.
    const QStringList baks = QDir(defaultDataDir()).entryList({ "*.bak" }, QDir::Files);
    QCOMPARE(baks.size(), 1);
    QCOMPARE(valuesFromFile(QDir(defaultDataDir()).filePath(baks.first()),
                 "SELECT fio1 FROM ZelDocuments ORDER BY zelId"),
        QStringList({ "Сохранённый", "Позже" }));
    // Nothing staged is left beside the database.
    QCOMPARE(QDir(defaultDataDir()).entryList({ "*restore*" }, QDir::Files | QDir::Hidden),
        QStringList());
}

void TestDatabase::backupRefusesTheDatabaseFileItself()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Один', '1')");
    const QByteArray before = lvtest::fileBytes(defaultDbPath());
    const QString link = lvtest::isolatedRoot() + "/link-to-db.db";
    QFile::remove(link);
    // Creates a symbolic link, so the third target differs in its path and still leads to the
    // register's own file.
    QVERIFY(QFile::link(defaultDbPath(), link));

    // Three ways to name the same file: its plain path, a path with "/./" in it, and the link. A
    // comparison of the texts would catch the first one alone.
    for (const QString &target :
        { defaultDbPath(), defaultDataDir() + "/./" + product() + ".db", link }) {
        QVERIFY2(!Database::backup(target), qPrintable(target));
        QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Один" });
    }
    QCOMPARE(lvtest::fileBytes(defaultDbPath()), before);
    // Restoring from the register's own file is refused for the same reason: source and
    // destination are one file.
    QVERIFY(!Database::restore(defaultDbPath()));
    QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Один" });
}

void TestDatabase::backupReplacesOnlyWithACompleteCopy()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Новый', '1')");
    const QString dir = lvtest::isolatedRoot() + "/backups";
    QDir().mkpath(dir);

    // An existing destination is replaced by the new copy.
    const QString dest = dir + "/old.db";
    writeBytes(dest, "an older backup");
    QVERIFY(Database::backup(dest));
    QCOMPARE(valuesFromFile(dest, "SELECT fio1 FROM ZelDocuments"), QStringList { "Новый" });

    // When no copy can be made the destination stays as it was.
    writeBytes(dest, "keep me");
    // With the connection closed there is nothing to copy from. The backup has to fail before it
    // touches the file already at the destination.
    Database::close();
    QVERIFY(!Database::backup(dest));
    QCOMPARE(lvtest::fileBytes(dest), QByteArray("keep me"));
    QVERIFY(!Database::backup(lvtest::isolatedRoot() + "/no/such/folder/x.db"));
    // Hidden files are included, so a staged copy left by one of the backups would show in this
    // list.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({ "old.db" }));
}

void TestDatabase::backupOnAFullDiskLeavesNothingBeside_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("room");
    // The first row allows a single block of 4096 bytes. In the second, 400 records with 500
    // two-byte letters each make about 400,000 bytes, far more than the 65,536 allowed.
    QTest::newRow("new register") << 0 << 4096;
    QTest::newRow("register of some years") << 400 << 64 * 1024;
}

void TestDatabase::backupOnAFullDiskLeavesNothingBeside()
{
    QFETCH(int, records);
    QFETCH(int, room);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    {
        // One transaction around all inserts, so that SQLite does not have to write the file out
        // for each of the records.
        std::unique_ptr<QSqlQuery> begin(Database::query("BEGIN"));
        for (int i = 0; i < records; ++i)
            delete Database::query(QStringLiteral("INSERT INTO ZelDocuments (fio1, addInfo) "
                                                  "VALUES ('Ученик %1', '%2')")
                                       .arg(i)
                                       .arg(QString(500, QChar(0x0436))));
        delete Database::query("COMMIT");
    }
    // The copy outgrows SQLite's page cache, as a register of some years
    // does, so that SQLite writes it with a journal.
    delete Database::query("PRAGMA cache_size = 16");
    const QString dir = lvtest::isolatedRoot() + "/full-backup";
    QVERIFY(QDir().mkpath(dir));
    const QString dest = dir + "/реестр.db";
    writeBytes(dest, "the backup of last week");

    // A cap on the size of any file this process writes stands for the
    // full disk.
    bool written = true;
    {
        // The limit ends with the block. The result is checked after it, because the test's own
        // output would be subject to the limit as well.
        const lvtest::FileSizeLimit full { rlim_t(room) };
        QVERIFY(full.isSet());
        written = Database::backup(dest);
    }

    QVERIFY(!written);
    QCOMPARE(lvtest::fileBytes(dest), QByteArray("the backup of last week"));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { "реестр.db" });
    // The register goes on as before.
    const QStringList count { QString::number(records) };
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), count);
    // The same backup succeeds once there is room, so the failed one has left neither the
    // connection nor the destination in a state that prevents it.
    QVERIFY(Database::backup(dest));
    QCOMPARE(valuesFromFile(dest, "SELECT COUNT(*) FROM ZelDocuments"), count);
}

void TestDatabase::restoreRefusesWhatIsNotARegister_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("text file") << QByteArray("text");
    QTest::newRow("empty file") << QByteArray("empty");
    QTest::newRow("another database") << QByteArray("foreign");
    QTest::newRow("missing file") << QByteArray("missing");
    QTest::newRow("a folder") << QByteArray("folder");
}

void TestDatabase::restoreRefusesWhatIsNotARegister()
{
    QFETCH(QByteArray, kind);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Текущий', '1')");
    const QString source = lvtest::isolatedRoot() + "/restore-source-" + QString::fromLatin1(kind);
    // Removed both as a file and as a folder, since an earlier run may have left either. The case
    // of the missing file consists of nothing but this cleaning.
    QFile::remove(source);
    QDir(source).removeRecursively();
    if (kind == "text")
        writeBytes(source, "это не база данных\n");
    else if (kind == "empty")
        writeBytes(source, QByteArray());
    else if (kind == "foreign")
        QVERIFY(runOnFile(source, { "CREATE TABLE Other (a TEXT)" }));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(source));

    QVERIFY(!Database::restore(source));
    // A refusal must leave the old register open and writable, which the record added below
    // confirms.
    QVERIFY(Database::isOpen());
    QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Текущий" });
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Ещё', '2')");
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "2" });
    QCOMPARE(QDir(defaultDataDir()).entryList({ "*.bak", "*restore*" }, QDir::Files | QDir::Hidden),
        QStringList());
}

// Copies the files of a folder (hidden ones too) into another, as they are.
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Subfolders are not copied. QFile::copy() does not overwrite, so the destination must not
    // contain files of the same names.
    for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QVERIFY2(QFile::copy(f.absoluteFilePath(), QDir(to).filePath(f.fileName())),
            qPrintable(f.fileName()));
}

// A restore stopped between its steps, as a killed program leaves the data
// directory: the next start opens the old register whole, without a word.
void TestDatabase::restoreCutShortLeavesAWholeRegister()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Из копии', '1')");
    const QString copy = lvtest::isolatedRoot() + "/cut-short-copy.db";
    QVERIFY(Database::backup(copy));
    // From here on the register differs from the copy: two records against one. The number and the
    // names tell at the end which of the two was opened.
    delete Database::query("DELETE FROM ZelDocuments");
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Текущий', '2')");
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Второй', '3')");

    const QString left = lvtest::isolatedRoot() + "/cut-short-left";
    QDir(left).removeRecursively();
    int stops = 0;
    // The hook is called in the middle of a restore. It saves the data folder as it is at that
    // moment, which is what a program killed there would leave behind, while the real restore goes
    // on.
    Database::setRestoreStepHook([&] {
        ++stops;
        copyFolder(defaultDataDir(), left);
    });
    const bool restored = Database::restore(copy);
    // Cleared before the first check that could end the test, because the hook refers to local
    // variables of this function.
    Database::setRestoreStepHook({});
    QVERIFY(restored);
    // If the restore gets another stop, this number changes, and the saved folder would then hold
    // the last state only.
    QCOMPARE(stops, 1);
    QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Из копии" });

    // The next start finds what the stop left.
    lvtest::DatabaseFixture::reset();
    // Puts the saved state in place of the finished one, with the database closed, and starts from
    // it.
    QDir(defaultDataDir()).removeRecursively();
    copyFolder(left, defaultDataDir());
    ModalAnswerer answerer;
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered() && answerer.seen().isEmpty(), qPrintable(answerer.report()));
    QCOMPARE(
        rows("SELECT fio1 FROM ZelDocuments ORDER BY zelId"), QStringList({ "Текущий", "Второй" }));
}

void TestDatabase::missingRegisterBesideALeftoverAsks_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<int>("answer");
    // A hidden staged copy, such as a cut-short restore leaves. The other name is that of a file
    // set aside, in the form of timestampedBackupPath().
    const QString staged = ".restore-Ab12Cd.db";
    const QString kept = "LvZel_09-05_07-03-2024.bak";
    QTest::newRow("staged copy, taken") << staged << int(QMessageBox::Open);
    QTest::newRow("staged copy, start empty") << staged << int(QMessageBox::No);
    QTest::newRow("staged copy, exit") << staged << int(QMessageBox::Cancel);
    QTest::newRow("kept .bak, taken") << kept << int(QMessageBox::Open);
    QTest::newRow("kept .bak, start empty") << kept << int(QMessageBox::No);
    QTest::newRow("kept .bak, exit") << kept << int(QMessageBox::Cancel);
}

// No register, but what a cut-short restore or replacement leaves beside it:
// the start names the file and offers it; an empty register comes only when
// the user asks for one.
void TestDatabase::missingRegisterBesideALeftoverAsks()
{
    QFETCH(QString, leftover);
    QFETCH(int, answer);
    const QString path = defaultDbPath();
    const QString found = QDir(defaultDataDir()).filePath(leftover);
    // Makes the data folder and the leftover but no register, which is the one condition that
    // separates this start from a first start.
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(found));
    QVERIFY(runOnFile(
        found, { "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Найденный', '1')" }));
    const QByteArray foundBytes = lvtest::fileBytes(found);
    QVERIFY(!QFileInfo::exists(path));

    ModalAnswerer answerer;
    answerer.expectDialog(
        [answer](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Another box than the expected one has no Open button. It is closed before QFAIL,
            // which would otherwise return and leave it open.
            if (!box->button(QMessageBox::Open)) {
                box->reject();
                QFAIL("no question about the file found");
            }
            QCOMPARE(box->button(QMessageBox::Open)->text(), QStringLiteral("Открыть этот файл"));
            QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("Создать пустой реестр"));
            QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Выход"));
            // Enter never makes an empty register.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Open));
            box->button(QMessageBox::StandardButton(answer))->click();
        },
        "QMessageBox");
    const bool created = StartupQuestions::openRegister(true);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Внимание!"));
    // The question must name both files: the one found and the register that is missing.
    QVERIFY2(answerer.seen().first().text.contains(QDir::toNativeSeparators(found)),
        qPrintable(answerer.seen().first().text));
    QVERIFY2(answerer.seen().first().text.contains(QDir::toNativeSeparators(path)),
        qPrintable(answerer.seen().first().text));

    if (answer == QMessageBox::Cancel) {
        QVERIFY(!created);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(lvtest::fileBytes(found), foundBytes);
        return;
    }
    QVERIFY(created);
    if (answer == QMessageBox::Open) {
        QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Найденный" });
        // A kept .bak stays kept; a staged copy has become the register.
        QCOMPARE(QFileInfo::exists(found), leftover.endsWith(".bak"));
    } else {
        // An empty register was asked for. The leftover must stay unchanged, so that its record
        // can still be recovered.
        QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "0" });
        QCOMPARE(lvtest::fileBytes(found), foundBytes);
    }
    QCOMPARE(schemaObjects("view").size(), 3);
}

void TestDatabase::leftoverIsChosenBySoundness_data()
{
    QTest::addColumn<bool>("keptWhole"); // the older kept ".bak"
    QTest::addColumn<bool>("stagedWhole"); // the newer staged copy
    QTest::newRow("whole .bak older than a cut staged copy") << true << false;
    QTest::newRow("both cut") << false << false;
    QTest::newRow("both whole") << true << true;
}

// Beside a missing register the start offers the newest leftover that is a
// register; one cut short by a kill is no candidate and stays where it is.
void TestDatabase::leftoverIsChosenBySoundness()
{
    QFETCH(bool, keptWhole);
    QFETCH(bool, stagedWhole);
    const QString kept = QDir(defaultDataDir()).filePath(product() + "_09-05_07-03-2024.bak");
    const QString staged = QDir(defaultDataDir()).filePath(".restore-Ab12Cd.db");
    // Makes a register of 200 records and, if it is not to be whole, cuts it to a third of its
    // size. The start of the file still looks like a database then, so the header alone does not
    // reveal the damage.
    const auto make = [](const QString &path, const QString &name, bool whole) {
        QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
        QStringList inserts;
        for (int i = 0; i < 200; ++i)
            inserts << QStringLiteral(
                "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('%1', '%2')")
                           .arg(name)
                           .arg(i);
        QVERIFY(runOnFile(path, inserts));
        if (!whole) {
            // As a kill leaves a copy being written: its first part only.
            QFile f(path);
            QVERIFY(f.resize(f.size() / 3));
        }
    };
    make(kept, "Из копии", keptWhole);
    make(staged, "Из восстановления", stagedWhole);
    const QDateTime now = QDateTime::currentDateTime();
    // Sets the times after the files are complete, since writing and cutting change them. The
    // staged copy is a minute old and the .bak an hour, so the staged copy is the newer one
    // whatever the date in the other's name.
    for (const auto &[path, age] : { std::pair { kept, 3600 }, std::pair { staged, 60 } }) {
        QFile f(path);
        // setFileTime() works on an open file only.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    }
    const QByteArray keptBytes = lvtest::fileBytes(kept);
    const QByteArray stagedBytes = lvtest::fileBytes(staged);

    // The newer staged copy wins if it is whole, next comes the .bak, and with both cut no
    // question is expected.
    const QString expected = stagedWhole ? staged : keptWhole ? kept : QString();
    ModalAnswerer answerer;
    if (!expected.isEmpty())
        answerer.expectMessageBox(QMessageBox::Open, "Открыть этот файл как реестр?");
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    if (expected.isEmpty()) {
        // Nothing sound to offer: an empty register, the cut files left alone.
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.report()));
        QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "0" });
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY2(answerer.seen().first().text.contains(QDir::toNativeSeparators(expected)),
            qPrintable(answerer.seen().first().text));
        // All 200 records must be there, and their common name tells which of the two files was
        // opened.
        QCOMPARE(rows("SELECT COUNT(*), MIN(fio1) FROM ZelDocuments"),
            QStringList {
                QStringLiteral("200|") + (stagedWhole ? "Из восстановления" : "Из копии") });
    }
    QCOMPARE(lvtest::fileBytes(kept), keptBytes);
    // A whole staged copy has become the register and is no longer under its old name, so it is
    // compared only when it was cut.
    if (!stagedWhole)
        QCOMPARE(lvtest::fileBytes(staged), stagedBytes);
}

// A restore cut between its steps leaves the kept ".bak" as a second name of
// the register, and its staged copy beside it. The next start leaves the
// register one name, so later writes change no "kept copy", and names the
// staged copy for the log.
void TestDatabase::secondNameOfTheRegisterIsRemoved()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Текущий', '1')");
    const QString path = Database::databaseFilePath();
    const QString copy = lvtest::isolatedRoot() + "/second-name-copy.db";
    QVERIFY(Database::backup(copy));
    const QString otherKept = QDir(defaultDataDir()).filePath(product() + "_01-01_01-01-2020.bak");
    // A copy with contents and an existence of its own. It looks like the second name made below
    // but must not be removed.
    QVERIFY(QFile::copy(copy, otherKept));
    // The database is closed before the link is made and the files are copied, so that they show
    // the finished state of the file.
    lvtest::DatabaseFixture::reset();

    const QString spare = QDir(defaultDataDir()).filePath(product() + "_10-00_18-12-2026.bak");
    // A hard link: both names lead to the same file, and a write through one would show under the
    // other.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(spare).constData()) == 0);
    const QString staged = QDir(defaultDataDir()).filePath(".restore-Zx9Yw8.db");
    QVERIFY(QFile::copy(copy, staged));

    ModalAnswerer answerer;
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered() && answerer.seen().isEmpty(), qPrintable(answerer.report()));
    QVERIFY(!QFileInfo::exists(spare));
    QVERIFY(QFileInfo::exists(staged));
    // The notes come in the order of the work: first the removed second name, then the staged
    // copy, which is reported and left in place.
    const QStringList notes = Database::takeOpeningNotes();
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes.first().startsWith(spare), qPrintable(notes.join('\n')));
    QVERIFY2(notes.last().startsWith(staged), qPrintable(notes.join('\n')));
    // A kept copy that is a file of its own stays.
    QVERIFY(QFileInfo::exists(otherKept));
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The number of names the file has. It was 2 after the link, and 1 shows that the .bak name
    // was removed and the contents were not copied.
    QCOMPARE(int(st.st_nlink), 1);
    QCOMPARE(rows("SELECT fio1 FROM ZelDocuments"), QStringList { "Текущий" });
}

// A table planted under the name of the register's view would stand in for
// the register on screen: the start says it cannot open the register and
// leaves the file as it is.
void TestDatabase::tableUnderAViewsNameIsReported()
{
    const QString path = defaultDbPath();
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(path));
    QStringList inserts;
    for (int i = 0; i < 30; ++i)
        inserts << QStringLiteral(
            "INSERT INTO ZelDocuments (fio1, regNumber) VALUES ('Ученик', '%1')")
                       .arg(i);
    // Thirty real records stand beside the one foreign row that is planted next, so the two
    // sources can be told apart.
    QVERIFY(runOnFile(path, inserts));
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty())
        QSKIP("sqlite3 is not installed");
    QProcess plant;
    // Exchanges the view for a table of the same name, through the sqlite3 program and with the
    // register closed.
    plant.start(sqlite3,
        { path,
            "DROP VIEW ViewZelDocuments; CREATE TABLE ViewZelDocuments (zelId INTEGER, fio TEXT); "
            "INSERT INTO ViewZelDocuments VALUES (1, 'Чужая строка');" });
    QVERIFY(plant.waitForFinished(30000));
    QCOMPARE(plant.exitCode(), 0);
    const QStringList filesBefore = QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden);

    ModalAnswerer answerer;
    // This is not the question about a wrong format, whose OK would set the file aside. The error
    // box leads to leaving.
    answerer.expectMessageBox(QMessageBox::Close, "Не удалось открыть реестр");
    QVERIFY(!StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Ошибка"));
    QVERIFY2(answerer.seen().first().text.contains(QDir::toNativeSeparators(path)),
        qPrintable(answerer.seen().first().text));
    QVERIFY(!Database::hasInstance());
    // Nothing set aside or misplaced: the records and the planted table as
    // they were.
    QCOMPARE(QDir(defaultDataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QCOMPARE(valuesFromFile(path, "SELECT COUNT(*) FROM ZelDocuments"), QStringList { "30" });
    QCOMPARE(
        valuesFromFile(path, "SELECT fio FROM ViewZelDocuments"), QStringList { "Чужая строка" });
}

// A backup killed before its rename leaves its staged copy hidden beside
// the destination; the next backup there removes it.
void TestDatabase::backupRemovesTheStagedCopyOfAKilledOne()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    const QString folder = lvtest::isolatedRoot() + "/backups";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // The staged name is a dot, the destination's name and six characters, here with a journal
    // beside it. The two files after it resemble this pattern but belong to another destination or
    // to the user, and have to stay.
    writeBytes(folder + "/.old-backup.db.Ab3xYz", "cut short");
    writeBytes(folder + "/.old-backup.db.Ab3xYz-journal", "cut short");
    writeBytes(folder + "/.other.db.Qw1234", "another file's");
    writeBytes(folder + "/old-backup.db.txt", "the user's own");
    QVERIFY(Database::backup(folder + "/old-backup.db"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList({ ".other.db.Qw1234", "old-backup.db", "old-backup.db.txt" }));
}

void TestDatabase::legacyIniMovesIntoVariables()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    const QString ini = Database::legacyIniPath();
    {
        QSettings legacy(ini, QSettings::IniFormat);
        legacy.setValue("Other/keep", "stays");
        legacy.setValue("Data/City", "Тверь");
        legacy.setValue("Data/Boss", "Иванова И. И.");
    }
    // The variable already has a value, which the one from the file is expected to replace.
    Database::setVariable("City", "Старое значение");

    migrateIniVariables(ini);
    QCOMPARE(Database::variable("City"), QStringLiteral("Тверь"));
    QCOMPARE(Database::variable("Boss"), QStringLiteral("Иванова И. И."));
    {
        QSettings legacy(ini, QSettings::IniFormat);
        // Only the group Data is removed after the move. Other groups in the file have to stay.
        QVERIFY(legacy.childGroups().contains("Other"));
        QVERIFY(!legacy.childGroups().contains("Data"));
    }
    QVERIFY(!lvtest::fileBytes(ini).contains("[Data]"));

    // A second start changes nothing.
    const QStringList before = rows("SELECT Name, Value FROM Variables ORDER BY Name");
    migrateIniVariables(ini);
    QCOMPARE(rows("SELECT Name, Value FROM Variables ORDER BY Name"), before);

    // A key that cannot be stored stays in the file for the next start.
    {
        QSettings legacy(ini, QSettings::IniFormat);
        legacy.setValue("Data/Region", "Тверская обл.");
    }
    // Makes storing fail without damaging anything. The value must then still be in the file, and
    // the next call, with writing allowed again, moves it.
    delete Database::query("PRAGMA query_only = 1");
    migrateIniVariables(ini);
    delete Database::query("PRAGMA query_only = 0");
    QVERIFY(lvtest::fileBytes(ini).contains("[Data]"));
    migrateIniVariables(ini);
    QCOMPARE(Database::variable("Region"), QStringLiteral("Тверская обл."));

    // A UTF-8 file written by hand, present before the start, reads as UTF-8
    // (the product store opened at start must not have decoded it already).
    lvtest::DatabaseFixture::reset();
    // Written as raw bytes, since QSettings would escape the Cyrillic letters by itself. The start
    // comes before the move here, which is the order the comment above is about.
    writeBytes(ini, QByteArray("[Data]\nOrgName_1=МБОУ Школа № 5\n"));
    QVERIFY(StartupQuestions::openRegister(true));
    QCOMPARE(Database::legacyIniPath(), ini);
    migrateIniVariables(ini);
    QCOMPARE(Database::variable("OrgName_1"), QStringLiteral("МБОУ Школа № 5"));
}

void TestDatabase::versionNotice_data()
{
    QTest::addColumn<QString>("dataPath");
    QTest::addColumn<QString>("lastVersion");
    QTest::addColumn<bool>("notice");
    // Only this row has neither a stored version nor a folder of its own, which is taken as a
    // truly new installation. A chosen folder without a version already points to earlier use.
    QTest::newRow("first start, default folder") << QString() << QString() << false;
    QTest::newRow("first start, own folder") << "own" << QString() << true;
    QTest::newRow("older version, own folder") << "own"
                                               << "0.5.6" << true;
    QTest::newRow("same version, own folder") << "own" << ProductTypeInfo::version() << false;
}

void TestDatabase::versionNotice()
{
    QFETCH(QString, dataPath);
    QFETCH(QString, lastVersion);
    QFETCH(bool, notice);
    {
        QDir().mkpath(settingsDir());
        QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
        if (!dataPath.isEmpty()) {
            user.setValue(product() + "/dataPath", lvtest::isolatedRoot() + "/" + dataPath);
            QDir().mkpath(lvtest::isolatedRoot() + "/" + dataPath);
        }
        if (!lastVersion.isEmpty())
            user.setValue(product() + "/last_started_version", lastVersion);
    }
    // Opens before the answerer exists, so the notice can come only from the check of the version
    // and not from opening.
    QVERIFY(StartupQuestions::openRegister(true));
    ModalAnswerer answerer;
    if (notice)
        answerer.expectMessageBox(QMessageBox::Ok, "Похоже, что вы установили новую версию");
    StartupQuestions::checkLastStartedVersion();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    if (notice)
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Внимание!"));

    // The mark is written; the next start says nothing.
    StartupQuestions::checkLastStartedVersion();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    Database::destroyInstance();
    QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
    // Read from the file after the object is closed, to see that the version was really written.
    QCOMPARE(
        user.value(product() + "/last_started_version").toString(), ProductTypeInfo::version());
    QDir(lvtest::isolatedRoot() + "/own").removeRecursively();
}

void TestDatabase::storesSurviveLateUseAfterDestroy()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // One value goes into each store before the object is destroyed. Both must be found in the
    // files at the end, together with the one written late.
    Database::settings()->setValue("LvZel/showBanner", false);
    Database::dataSettings()->setValue("HideZeroInDate", true);
    Database::destroyInstance();
    QVERIFY(!Database::hasInstance());

    // A window torn down after the database object writes its geometry.
    QSettings *late = Database::settings();
    QVERIFY(late);
    // The store must accept values after the database object is gone, as a window closing at the
    // very end would send them.
    late->setValue("LvZel/LateDialogGeometry", QByteArray("geometry"));
    QVERIFY(Database::dataSettings());
    // One that reaches for the database gets a working object again, which
    // the final destroyInstance() of start-up's end closes too.
    QVERIFY(Database::tableModel("ZelDocuments"));
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "0" });
    QVERIFY(Database::hasInstance());
    // The object made by the late request has to be closed again like the first, and no further
    // one may come into being.
    Database::destroyInstance();
    QVERIFY(!Database::hasInstance());

    QSettings user(QDir(settingsDir()).filePath("settings.ini"), QSettings::IniFormat);
    QCOMPARE(user.value("LvZel/showBanner").toBool(), false);
    QCOMPARE(user.value("LvZel/LateDialogGeometry").toByteArray(), QByteArray("geometry"));
    QSettings data(QDir(defaultDataDir()).filePath("settings.ini"), QSettings::IniFormat);
    QCOMPARE(data.value("HideZeroInDate").toBool(), true);
}

void TestDatabase::fixtureMakesFreshDatabases()
{
    // A database file for a benchmark: complete, and the program accepts it.
    const QString bench = lvtest::isolatedRoot() + "/bench/register.db";
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(bench));
    QVERIFY(runOnFile(bench, { "INSERT INTO ZelDocuments (fio1) VALUES ('x')" }));
    // The file already holds a record, so the count of 0 below shows that the call replaces a file
    // and does not add to it.
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(bench)); // replaces it
    QCOMPARE(valuesFromFile(bench, "SELECT COUNT(*) FROM ZelDocuments"), QStringList { "0" });
    QCOMPARE(
        valuesFromFile(bench, "SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name"),
        QStringList({ "ViewZelCertificates", "ViewZelDetails", "ViewZelDocuments" }));
    QVERIFY(checkDbStructure(bench));

    // A fresh database forgets what an earlier test left: rows, variables,
    // a data directory of its own.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    delete Database::query("INSERT INTO ZelDocuments (fio1) VALUES ('old')");
    Database::setVariable("City", "old");
    // Points the settings to another folder. If freshDatabase() kept this, the next test would
    // work outside the default data folder.
    Database::settings()->setValue(product() + "/dataPath", lvtest::isolatedRoot() + "/elsewhere");
    // freshDatabase() returns the open object, which is also what Database::instance() gives.
    // Other tests use the pointer only to see that it is not null.
    Database *db = lvtest::DatabaseFixture::freshDatabase();
    QVERIFY(db);
    QCOMPARE(Database::instance(), db);
    QCOMPARE(Database::dataPath(), defaultDataDir());
    QCOMPARE(rows("SELECT COUNT(*) FROM ZelDocuments"), QStringList { "0" });
    QCOMPARE(Database::variable("City"), QString());
    // All five tables, so Variables is included here, unlike after a bare openRegister().
    QCOMPARE(schemaObjects("table").size(), 5);
    QDir(lvtest::isolatedRoot() + "/elsewhere").removeRecursively();
}

// As in the other test file, the .moc include that follows is needed because the Q_OBJECT class is
// declared in this source file.
LV_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
