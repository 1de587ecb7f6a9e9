/*
 * Drives the preferences dialog through copying, moving, changing and restoring the data
 * directory, and checks files, stored settings and message boxes after each run. Before a test,
 * init() builds a default data directory with three records, edited templates and dictionaries,
 * and keeps the bytes of its files in m_original for comparison. A test then fills the dialog's
 * path field, queues the expected answers, and triggers a button or a dialog method, inside
 * runToEnd() where the action ends the program. Expected answers must be queued before the action,
 * because the message boxes are modal. Later steps in several tests reset the database fixture and
 * open the register again, to see what the next start would find.
 */
#include "database.h"
#include "databasefixture.h"
#include "datadirectory.h"
#include "dialogsupport.h"
#include "diskfile.h"
#include "factorytemplates.h"
#include "filesizelimit.h"
#include "modalanswerer.h"
#include "preferencesdialog.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "reportlist.h"
#include "startupquestions.h"
#include "testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// The process mask can only be read by setting another one, so it is zeroed and put straight back.
// A file created between the two calls would get no masking, so this must not run beside a thread
// that creates files.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

namespace {

using Answer = QPair<QMessageBox::StandardButton, QString>;
using Answers = QList<Answer>;

// Fragments are enough for queueing an expected box, while comparisons with seenTexts() need the
// whole text. kClosing is a whole text and serves both uses.
const QString kSure = QStringLiteral("Вы уверены");
const QString kNotEmpty = QStringLiteral("уже содержит файлы");
const QString kExists = QStringLiteral("уже существует");
const QString kClosing = QStringLiteral(
    "Каталог настроек успешно изменён!\nДля применения изменений программа будет закрыта.");

// Creates the parent folders as needed and replaces an existing file. A failed QVERIFY2 here
// leaves only this helper: the calling test is marked failed but carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
}

// The name depends on the product type, so it is only right after init() has set it; for the type
// used here it is "LvZel.db".
QString dbName()
{
    return ProductTypeInfo::productName() + QStringLiteral(".db");
}

// "dataPath" as the per-user settings file holds it on disk (read from a
// copy: settings objects of one process share what they hold of a file).
QVariant storedDataPath()
{
    const QString copy = QDir::temp().filePath(QStringLiteral("user-settings-copy.ini"));
    // QFile::copy() refuses to overwrite, so a copy left by an earlier call has to go first, or
    // stale settings would be read.
    QFile::remove(copy);
    if (!QFile::copy(Database::settingsPath() + QStringLiteral("/settings.ini"), copy))
        return QVariant();
    // A missing settings file and a missing key both give an invalid QVariant, which the tests
    // read as "no folder stored".
    return QSettings(copy, QSettings::IniFormat)
        .value(ProductTypeInfo::productName() + QStringLiteral("/dataPath"));
}

// The surnames of the records in a database file, on a connection of its
// own; while the program has it open (locked), through the program's own.
QStringList surnamesIn(const QString &path)
{
    QStringList names;
    // QFileInfo compares the files themselves, so another spelling of the open database's path
    // still takes this branch.
    if (Database::isOpen() && QFileInfo(path) == QFileInfo(Database::databaseFilePath())) {
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QStringLiteral("SELECT fio1 FROM ZelDocuments ORDER BY zelId"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    {
        // The inner block destroys the query and the connection object before removeDatabase(),
        // which would otherwise warn that the connection is still in use. A database that fails to
        // open gives an empty list, so a comparison with kSurnames fails rather than passing
        // unnoticed.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT fio1 FROM ZelDocuments ORDER BY zelId"));
            while (q.next())
                names << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return names;
}

// init() inserts the records in this order and surnamesIn() reads them by zelId, so equality
// checks both the content and the order.
const QStringList kSurnames = { "Иванов", "Петрова", "Сидоров" };

} // namespace

// Qt Test calls init() and cleanup() around each test function and again for each data row, so a
// row never sees the files or dialog of the one before. The matching _data() functions run before
// init(), when m_source and m_targets are not ready for the row. Their tables therefore use
// markers such as "@link", which the test turns into real paths.
class TestDataDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileList();
    void sameDirectory_data();
    void sameDirectory();

    void copyIntoEmptyDirectory();
    void moveWithOneOverwriteDeclined();
    void refusals_data();
    void refusals();
    void missingDirectoryIsCreatedOnYes();
    void writeProbeLeavesUsersFoldersAlone();
    void copyFailureKeepsDataPath_data();
    void copyFailureKeepsDataPath();
    void moveKeepsSourcesWhenSettingCannotBeWritten();
    void moveWithTheSettingsDiskNearlyFull_data();
    void moveWithTheSettingsDiskNearlyFull();
    void startAfterTheSettingsLostTheFolder();
    void unwrittenDataPathIsPutBack_data();
    void unwrittenDataPathIsPutBack();
    void copyFromAFolderWithoutRegisterFails_data();
    void copyFromAFolderWithoutRegisterFails();
    void onlyChangeReportsUnwritableSettings();
    void moveSkipsFilesThatAreTheSource();

    void questionsDefaultToNo();
    void restoreTemplates_data();
    void restoreTemplates();
    void copiesKeepTheSourcesPrivacy();

private:
    // Runs an action that ends the program inside the application's event
    // loop, with a watchdog; returns the loop's exit code.
    int runToEnd(const std::function<void()> &action);
    PreferencesDialog *dialogWithPath(const QString &path);
    void queue(ModalAnswerer &answerer, const Answers &answers);

    // The data directory in use when a test begins; init() checks that it is the default one.
    QString m_source;
    QMap<QString, QByteArray> m_original; // files but the database
    // Parent of the target folders, recreated for each test; resetting the pointer deletes the
    // folder with all its contents.
    std::unique_ptr<QTemporaryDir> m_targets;
    // Turns null when the dialog is destroyed, so deleting through it again does no harm.
    QPointer<PreferencesDialog> m_dialog;
};

// Order matters here: the product type comes first because names are built from it, and the old
// default directory is removed before a fresh database is created in it.
void TestDataDirectory::init()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    lvtest::DatabaseFixture::reset();
    QDir(defaultDataDirectory()).removeRecursively();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    m_source = Database::dataPath();
    // Several tests rely on starting in the default directory, for example the refusal row where
    // an empty path field stands for the directory in use.
    QCOMPARE(m_source, defaultDataDirectory());

    for (const QString &name : kSurnames) {
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("INSERT INTO ZelDocuments (isTemplate, fio1) VALUES (0, :f)"));
        q.bindValue(QStringLiteral(":f"), name);
        QVERIFY(q.exec());
    }
    // Puts the templates in place before the loop below overwrites the working copies;
    // restoreTemplates() later compares against the untouched factory files.
    QVERIFY(installFactoryTemplates(m_source));
    writeFile(m_source + "/dict/ru_RU.aff", "SET UTF-8\n");
    writeFile(m_source + "/dict/ru_RU.dic", "1\nслово\n");
    // The user's templates differ from the factory copies.
    m_original.clear();
    // Each report is edited before its bytes are recorded, so m_original holds the user's version.
    // For example "reports/id152.lvrpt" is recorded as "edited reports/id152.lvrpt".
    for (const QString &file : dataDirectoryFiles(ReportList::templateFileNames())) {
        if (file.startsWith(QLatin1String("reports/")))
            writeFile(m_source + '/' + file, "edited " + file.toUtf8());
        // The database is left out because the tests check it by its records, through
        // surnamesIn(), instead of by recorded bytes.
        if (file != dbName())
            m_original.insert(file, lvtest::fileBytes(m_source + '/' + file));
    }
    m_targets = std::make_unique<QTemporaryDir>();
    QVERIFY(m_targets->isValid());
}

void TestDataDirectory::cleanup()
{
    // The dialog goes first, while the directories it was pointed at still exist.
    delete m_dialog.data();
    // Objects given to deleteLater() are normally freed by a running event loop. None runs between
    // tests, so their deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleteSpellChecker();
    m_targets.reset();
}

// Needed for actions that end by quitting: QCoreApplication::exit() has no effect unless an event
// loop is running. A result of 0 means the action ended the program normally.
int TestDataDirectory::runToEnd(const std::function<void()> &action)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The code 99 sets a run stopped after 20 seconds apart from a normal end with 0, so a hang
    // shows up as a failed comparison and does not block the whole run.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    // A zero timer fires only once exec() below is running, so the action starts inside the loop
    // it is going to end.
    QTimer::singleShot(0, action);
    // In the program the main window stays open; here a closed message box
    // must not end the loop as the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}

// Replaces the dialog of an earlier call, so pointers to that one or to its widgets must not be
// used afterwards. The test keeps no ownership; cleanup() deletes the last dialog.
PreferencesDialog *TestDataDirectory::dialogWithPath(const QString &path)
{
    delete m_dialog.data();
    m_dialog = new PreferencesDialog(nullptr);
    // Typed over whatever the field shows.
    auto *field = m_dialog->findChild<QLineEdit *>(QStringLiteral("lineEditDataPath"));
    // Select all and delete clear the field even if the dialog filled it in. With an empty path
    // nothing is typed afterwards and the field stays empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    dialogtest::typeText(field, path);
    return m_dialog;
}

// The pairs are queued in the order in which the boxes are expected to appear: the button to
// press, then a part of the text.
void TestDataDirectory::queue(ModalAnswerer &answerer, const Answers &answers)
{
    for (const Answer &a : answers)
        answerer.expectMessageBox(a.first, a.second);
}

void TestDataDirectory::fileList()
{
    // The comparison covers the order as well as the names: eight templates, then two dictionary
    // files, then the database last.
    QCOMPARE(dataDirectoryFiles(ReportList::templateFileNames()),
        QStringList({ "reports/id152.lvrpt", "reports/id154.lvrpt", "reports/id156.lvrpt",
            "reports/id157.lvrpt", "reports/id159.lvrpt", "reports/id161.lvrpt",
            "reports/id162.lvrpt", "reports/id164.lvrpt", "dict/ru_RU.aff", "dict/ru_RU.dic",
            "LvZel.db" }));
}

// The first column is a suffix added to the source path, so "/reports/.." becomes a path that
// leads back to the source itself. "@link" is replaced by a symbolic link to it.
void TestDataDirectory::sameDirectory_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    QTest::newRow("itself") << "" << true;
    QTest::newRow("trailing slash") << "/" << true;
    QTest::newRow("dot") << "/./" << true;
    QTest::newRow("dot dot") << "/reports/.." << true;
    QTest::newRow("link") << "@link" << true;
    // The last two rows guard against matching by prefix: both paths begin with the source path,
    // one naming an existing folder and the other nothing.
    QTest::newRow("subfolder") << "/reports" << false;
    QTest::newRow("missing") << "/missing" << false;
}

void TestDataDirectory::sameDirectory()
{
    QFETCH(QString, other);
    if (other == QLatin1String("@link")) {
        other = m_targets->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(m_source, other));
    } else {
        other = m_source + other;
    }
    // Both argument orders are tried, so the answer must not depend on which side is the link, the
    // odd spelling or the missing folder.
    QTEST(isSameDirectory(other, m_source), "same");
    QTEST(isSameDirectory(m_source, other), "same");
}

// The plain successful copy: one confirmation, one closing message, and the program ends. The
// target must then hold exactly the data files, the source must be unchanged, and a new start must
// use the target.
void TestDataDirectory::copyIntoEmptyDirectory()
{
    const QString target = m_targets->filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(target));
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, kClosing } });
    const int rc = runToEnd(
        [d] { d->findChild<QPushButton *>(QStringLiteral("pushButtonCopyData"))->click(); });
    QCOMPARE(rc, 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Compares the complete texts in order, which also shows that no "not empty" or "overwrite"
    // question came up for an empty target.
    QCOMPARE(answerer.seenTexts(),
        QStringList({ QStringLiteral("Вы уверены, что хотите скопировать файлы базы данных, "
                                     "настроек и шаблонов бланков в каталог '%1?'")
                          .arg(target),
            kClosing }));
    for (const auto &seen : answerer.seen())
        QCOMPARE(seen.title, QStringLiteral("Внимание!"));
    // A finished copy leaves the register closed. This also lets surnamesIn() below open the files
    // on a connection of its own.
    QVERIFY(!Database::isOpen());

    // Every file in both places, byte for byte; nothing else in the target.
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
        QCOMPARE(lvtest::fileBytes(target + '/' + it.key()), it.value());
        QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
    }
    // The databases are compared with each other, since m_original has no entry for them; reading
    // the records then shows that the copy can really be opened.
    QCOMPARE(
        lvtest::fileBytes(target + '/' + dbName()), lvtest::fileBytes(m_source + '/' + dbName()));
    QCOMPARE(surnamesIn(target + '/' + dbName()), kSurnames);
    // Hidden entries are listed too, so a leftover temporary file or a copied settings file would
    // make the comparison fail.
    QStringList entries
        = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Plain string sorting puts capitals before small letters, which is why "LvZel.db" comes ahead
    // of "dict" in the expected list.
    entries.sort();
    QCOMPARE(entries, QStringList({ "LvZel.db", "dict", "reports" }));
    QCOMPARE(storedDataPath().toString(), target);

    // The next start works in the new directory, on the copied register.
    lvtest::DatabaseFixture::reset();
    // Opening again after the reset takes the path from the stored setting, so this checks that
    // the setting works and not merely that it was written.
    QVERIFY(Database::createInstance(true));
    QCOMPARE(Database::dataPath(), target);
    QCOMPARE(surnamesIn(Database::databaseFilePath()), kSurnames);
}

// A move into a folder that already holds two of the templates. Overwriting is refused for id152
// and accepted for id154, so a single run shows both outcomes.
void TestDataDirectory::moveWithOneOverwriteDeclined()
{
    const QString target = m_targets->filePath(QStringLiteral("move"));
    writeFile(target + "/reports/id152.lvrpt", "the target's own");
    writeFile(target + "/reports/id154.lvrpt", "older");
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    // The boxes come in this order: confirm the move, accept a target that is not empty, then one
    // question for each file already there, in the order of the file list, and last the closing
    // message.
    queue(answerer,
        { { QMessageBox::Yes, QStringLiteral("перенести") },
            { QMessageBox::Yes, QStringLiteral("Настоятельно рекомендуем переносить") },
            { QMessageBox::No, target + "/reports/id152.lvrpt" },
            { QMessageBox::Yes, target + "/reports/id154.lvrpt" }, { QMessageBox::Ok, kClosing } });
    const int rc = runToEnd(
        [d] { d->findChild<QPushButton *>(QStringLiteral("pushButtonMoveData"))->click(); });
    QCOMPARE(rc, 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().at(1),
        QStringLiteral("Указаный каталог уже содержит файлы!\nНастоятельно рекомендуем "
                       "переносить настройки в пустой каталог\nПродолжить всё равно?"));
    QCOMPARE(answerer.seenTexts().at(2),
        QStringLiteral("Файл %1 уже существует.\nПерезаписать?")
            .arg(target + "/reports/id152.lvrpt"));

    // Declined: both files stay as they were.
    QCOMPARE(lvtest::fileBytes(target + "/reports/id152.lvrpt"), QByteArray("the target's own"));
    // A declined file must also stay in the source: removing it there would lose the user's
    // version, since the target holds a different one.
    QCOMPARE(lvtest::fileBytes(m_source + "/reports/id152.lvrpt"),
        m_original.value("reports/id152.lvrpt"));
    // Everything else moved.
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
        // The one file that was declined has been checked above; the others, id154 included, must
        // hold the source's bytes in the target and be gone from the source.
        if (it.key() == QLatin1String("reports/id152.lvrpt"))
            continue;
        QCOMPARE(lvtest::fileBytes(target + '/' + it.key()), it.value());
        QVERIFY2(!QFileInfo::exists(m_source + '/' + it.key()), qPrintable(it.key()));
    }
    QVERIFY(!QFileInfo::exists(m_source + '/' + dbName()));
    QCOMPARE(surnamesIn(target + '/' + dbName()), kSurnames);
    // The data directory's settings stay behind.
    QVERIFY(!QFileInfo::exists(target + "/settings.ini"));
    QCOMPARE(storedDataPath().toString(), target);
}

// Each row gives the button, the path to type and the full texts expected in order. Only the row's
// last text is the refusal; what comes before it is a confirmation. Copy and move refuse at once,
// while the change-only button asks for confirmation first.
void TestDataDirectory::refusals_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("texts");

    const QString same = QStringLiteral("Настройки уже хранятся в указанном каталоге");
    QTest::newRow("relative, copy") << "pushButtonCopyData"
                                    << "data2" << QStringList({ "Каталог введён некорректно." });
    QTest::newRow("relative, only change")
        << "pushButtonSetDataPath"
        << "data2"
        << QStringList({ "Вы уверены, что хотите место расположения данных, настроек и шаблонов "
                         "бланков на каталог 'data2?'",
               "Каталог введён некорректно." });
    QTest::newRow("current through a link, move") << "pushButtonMoveData"
                                                  << "@link" << QStringList({ same });
    QTest::newRow("current with dot and slash, copy") << "pushButtonCopyData"
                                                      << "@dot" << QStringList({ same });
    // With the default directory in use, an empty field means that same directory, so the
    // confirmation names the source path and the refusal follows.
    QTest::newRow("empty field, default in use, only change")
        << "pushButtonSetDataPath"
        << "" << QStringList({ "@confirm", same });
}

void TestDataDirectory::refusals()
{
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(QStringList, texts);
    if (path == QLatin1String("@link")) {
        path = m_targets->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(m_source, path));
    } else if (path == QLatin1String("@dot")) {
        path = m_source + QStringLiteral("/./");
    }
    // The texts are changed in place, so the list compared further down already contains the real
    // path instead of the marker.
    for (QString &text : texts) {
        if (text == QLatin1String("@confirm"))
            text = QStringLiteral("Вы уверены, что хотите место расположения данных, настроек и "
                                  "шаблонов бланков на каталог '%1?'")
                       .arg(m_source);
    }
    PreferencesDialog *d = dialogWithPath(path);
    ModalAnswerer answerer;
    // All boxes but the last are confirmations answered with Yes. With two texts, index 0 gets Yes
    // and index 1 gets Ok; with one text, that box gets Ok.
    for (int i = 0; i < texts.size(); ++i)
        answerer.expectMessageBox(i + 1 < texts.size() ? QMessageBox::Yes : QMessageBox::Ok);
    // Clicked without runToEnd(), because a refused action returns to the caller and does not end
    // the program.
    d->findChild<QPushButton *>(button)->click();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts(), texts);

    // Nothing lost, nothing stored, the program goes on.
    QVERIFY(Database::isOpen());
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it)
        QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
    QCOMPARE(surnamesIn(m_source + '/' + dbName()), kSurnames);
    QVERIFY(!storedDataPath().isValid());
}

// The same dialog is used twice: first the offer to create the folder is declined, then it is
// accepted. Three missing levels are used so that the folders above the target can be checked as
// well.
void TestDataDirectory::missingDirectoryIsCreatedOnYes()
{
    const QString target = m_targets->filePath(QStringLiteral("a/b/c"));
    const QString missing
        = QStringLiteral("Указаный каталог не существует!\nСоздать указанный каталог?");
    PreferencesDialog *d = dialogWithPath(target);
    QPushButton *set = d->findChild<QPushButton *>(QStringLiteral("pushButtonSetDataPath"));

    ModalAnswerer answerer;
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::No, missing } });
    set->click();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Looks at the topmost missing level, so even a partly created path would be noticed after the
    // No.
    QVERIFY(!QFileInfo::exists(m_targets->filePath(QStringLiteral("a"))));
    QVERIFY(!storedDataPath().isValid());

    // Drops the boxes of the first round, so that the second is judged only by its own three.
    answerer.clear();
    queue(answerer,
        { { QMessageBox::Yes, kSure }, { QMessageBox::Yes, missing },
            { QMessageBox::Ok, kClosing } });
    QCOMPARE(runToEnd([set] { set->click(); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(QFileInfo(target).isDir());
    // The data directory is its owner's alone; the folders above it are not.
    QCOMPARE(lvtest::fileMode(target), 0700);
    QCOMPARE(lvtest::fileMode(m_targets->filePath(QStringLiteral("a/b"))), 0777 & ~currentUmask());
    // The write probe left nothing behind, and nothing was copied.
    QVERIFY(
        QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(storedDataPath().toString(), target);
    // Changing only the path copies no files, so unlike a copy or move it leaves the register
    // open.
    QVERIFY(Database::isOpen());
}

// The directory check must find out whether it can write without touching folders the user already
// has, even ones whose names resemble a temporary folder.
void TestDataDirectory::writeProbeLeavesUsersFoldersAlone()
{
    // Folders named as a time-stamped probe would be, for the next seconds.
    const QString target = m_targets->path();
    QStringList own;
    const QTime now = QTime::currentTime();
    for (int s = 0; s < 5; ++s) {
        // Five names cover the current second and the four after it. Started at 12:30:58 the loop
        // makes Temp123058, Temp123059, Temp123100 and so on, so a slow run still meets one of
        // them.
        const QString name
            = QStringLiteral("Temp") + now.addSecs(s).toString(QStringLiteral("hhmmss"));
        writeFile(target + '/' + name + "/keep.txt", "mine");
        own << name;
    }
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    // No answers are queued, since an existing, writable folder should pass without a question.
    QVERIFY(d->checkDataDirectory(target));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The folder is listed in name order, which is the order the names were made in. A changed,
    // missing or additional entry breaks the equality.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), own);
    for (const QString &name : own)
        QCOMPARE(lvtest::fileBytes(target + '/' + name + "/keep.txt"), QByteArray("mine"));
}

void TestDataDirectory::copyFailureKeepsDataPath_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// Copy and move share this test, since a failed move must be as harmless as a failed copy: the
// setting is not changed and no source file is removed.
void TestDataDirectory::copyFailureKeepsDataPath()
{
    QFETCH(bool, move);
    // The database cannot be copied: its name is taken by a folder in the
    // target (a read-only file would not stop root, who runs the tests in CI).
    const QString target = m_targets->filePath(QStringLiteral("fail"));
    // The file inside keeps the folder from being empty, and the last check uses it to show that
    // the folder was not cleared to make room.
    writeFile(target + '/' + dbName() + "/inside", "a folder");
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    const QString failed = QStringLiteral("Не удалось скопировать файлы:\n%1\nКаталог данных не "
                                          "изменён.")
                               .arg(target + '/' + dbName());
    // Agreeing to overwrite is part of the setup: the copy is really attempted and fails on the
    // folder, and is not merely skipped as declined.
    queue(answerer,
        { { QMessageBox::Yes, kSure }, { QMessageBox::Yes, kNotEmpty },
            { QMessageBox::Yes, kExists }, { QMessageBox::Ok, failed } });
    const int rc = runToEnd([d, move] { d->copyOrMoveData(move); });
    // The loop ending with 0 shows that the program closes after a failed copy too, only with the
    // failure text in place of the success one.
    QCOMPARE(rc, 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().last(), failed);
    QVERIFY(!answerer.seenTexts().contains(kClosing));

    // The old directory stays in use, with every file.
    QVERIFY(!storedDataPath().isValid());
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it)
        QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
    QCOMPARE(surnamesIn(m_source + '/' + dbName()), kSurnames);
    QCOMPARE(lvtest::fileBytes(target + '/' + dbName() + "/inside"), QByteArray("a folder"));
}

// By the time the setting is written the files have a place in the target, but a move may delete
// its sources only once the new path is stored. Otherwise the next start would look in the old,
// emptied folder.
void TestDataDirectory::moveKeepsSourcesWhenSettingCannotBeWritten()
{
    const QString target = m_targets->filePath(QStringLiteral("unwritten"));
    QVERIFY(QDir().mkpath(target));
    // The per-user settings file cannot be replaced: a folder holds its name.
    const QString settingsFile = Database::settings()->fileName();
    // Pending values are written out before the file is removed, so the dialog's own change is
    // what meets the blocked name.
    Database::settings()->sync();
    QFile::remove(settingsFile);
    // The inner folder makes the obstacle a directory that is not empty, which can neither be
    // opened for writing as a file nor be replaced by one.
    QVERIFY(QDir().mkpath(settingsFile + "/blocked"));

    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    const QString notWritten
        = QStringLiteral("Не удалось записать настройки в файл %1.").arg(settingsFile);
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, notWritten } });
    const int rc = runToEnd([d] { d->copyOrMoveData(true); });
    // Cleared before the checks: a failed check returns at once and would leave the folder
    // blocking the settings file for the tests that follow.
    QDir(settingsFile).removeRecursively();
    QCOMPARE(rc, 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().last(), notWritten);
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it)
        QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
    QCOMPARE(surnamesIn(m_source + '/' + dbName()), kSurnames);
}

// The room left is given in KiB. The settings file is checked to be larger than 8192 bytes, so
// even the 8 KiB row has no space for a second full copy, while 64 KiB is meant to be enough.
void TestDataDirectory::moveWithTheSettingsDiskNearlyFull_data()
{
    QTest::addColumn<int>("roomKiB");
    QTest::addColumn<bool>("done");
    QTest::newRow("0 KiB left") << 0 << false;
    QTest::newRow("4 KiB left") << 4 << false;
    QTest::newRow("8 KiB left") << 8 << false;
    QTest::newRow("room enough") << 64 << true;
}

// The settings file is the organisation's, other programs' groups in it, on
// a disk of its own that is nearly full. Either the move is done and every
// file and setting is whole, or it is refused and nothing is removed; either
// way the next start opens the records.
void TestDataDirectory::moveWithTheSettingsDiskNearlyFull()
{
    QFETCH(int, roomKiB);
    QFETCH(bool, done);
    const QString settingsDir = Database::settingsPath();
    const QString settingsFile = Database::settings()->fileName();
    // The small disk is mounted over the settings folder, so the test only means something if the
    // settings file lies directly in it.
    QCOMPARE(QFileInfo(settingsFile).absolutePath(), settingsDir);
    Database::settings()->sync();
    // The mount hides what the folder held before. Where mounting is not permitted the test is
    // skipped, not failed.
    if (QProcess::execute(
            QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=256k", "tmpfs", settingsDir })
        != 0)
        QSKIP("this process cannot mount a small file system for the settings");
    // Runs on every way out, including a failed check; the mounted disk would otherwise cover the
    // settings folder for later tests.
    const auto unmount = qScopeGuard(
        [&settingsDir] { QProcess::execute(QStringLiteral("umount"), { settingsDir }); });
    {
        // The block ends the life of this settings object, which writes the file before its bytes
        // are read below.
        QSettings shared(settingsFile, QSettings::IniFormat);
        for (int i = 0; i < 200; ++i)
            shared.setValue(QStringLiteral("OtherProgram/key%1").arg(i),
                QStringLiteral("a value another program of the organisation keeps, %1").arg(i));
        // Gives the file a second group, the one the data path is stored in, so the later count of
        // two groups holds before and after the move.
        shared.setValue(QStringLiteral("LvZel/showBanner"), false);
    }
    const QByteArray settingsBefore = lvtest::fileBytes(settingsFile);
    // Guards the rows of the table: with a smaller file, 8 KiB could hold a complete new copy and
    // the refusal would not be certain.
    QVERIFY2(settingsBefore.size() > 8192, settingsBefore.constData());
    {
        // The rest of the disk taken, roomKiB left.
        QStorageInfo disk(settingsDir);
        QFile filler(settingsDir + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // With 200 KiB available and 8 to be left, for example, the filler takes 192 KiB, that is
        // 196608 bytes.
        const qint64 fill = disk.bytesAvailable() - roomKiB * 1024;
        QVERIFY(fill >= 0);
        QCOMPARE(filler.write(QByteArray(int(fill), 'x')), fill);
        // QFile buffers its writes, so the space is taken only after a flush. The storage
        // information is cached as well and must be refreshed before the room left is measured.
        QVERIFY(filler.flush());
        disk.refresh();
        QCOMPARE(disk.bytesAvailable(), qint64(roomKiB) * 1024);
    }

    const QString target = m_targets->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(target));
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    const QString notWritten
        = QStringLiteral("Не удалось записать настройки в файл %1.").arg(settingsFile);
    queue(answerer,
        { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, done ? kClosing : notWritten } });
    QCOMPARE(runToEnd([d] { d->copyOrMoveData(true); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().last(), done ? kClosing : notWritten);

    const QByteArray settingsAfter = lvtest::fileBytes(settingsFile);
    if (!done) {
        // Refused: the shared file as it was, every old file in its place.
        QCOMPARE(settingsAfter, settingsBefore);
        for (auto it = m_original.cbegin(); it != m_original.cend(); ++it)
            QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
        QCOMPARE(surnamesIn(m_source + '/' + dbName()), kSurnames);
    } else {
        // Done: the shared file whole with the folder added, the files moved.
        QVERIFY(settingsAfter.size() > settingsBefore.size());
        QCOMPARE(storedDataPath().toString(), target);
        // Read from a copy for the same reason as in storedDataPath(): another settings object on
        // the original could show values held in memory and not those on the disk.
        const QString copy = QDir::temp().filePath(QStringLiteral("shared-copy.ini"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(settingsFile, copy));
        const QSettings shared(copy, QSettings::IniFormat);
        // Two groups and no top-level keys are expected: the other program's and this one's. Key
        // 199 was the last one set, and its value must have come through unchanged.
        QCOMPARE(shared.childKeys().size() + shared.childGroups().size(), 2);
        QCOMPARE(shared.value(QStringLiteral("OtherProgram/key199")).toString(),
            QStringLiteral("a value another program of the organisation keeps, 199"));
        for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
            QCOMPARE(lvtest::fileBytes(target + '/' + it.key()), it.value());
            QVERIFY(!QFileInfo::exists(m_source + '/' + it.key()));
        }
    }

    // The next start, on the same disk.
    lvtest::DatabaseFixture::reset();
    answerer.clear();
    QVERIFY(StartupQuestions::openRegister(true));
    // Nothing is queued and no box may appear: after a refusal the old folder opens, and after a
    // move the new one, both without a question.
    QVERIFY2(answerer.allAnswered() && answerer.seen().isEmpty(), qPrintable(answerer.report()));
    QCOMPARE(Database::dataPath(), done ? target : m_source);
    QCOMPARE(surnamesIn(Database::databaseFilePath()), kSurnames);
    lvtest::DatabaseFixture::reset();
}

// A settings file emptied after a move (a later write on a full disk) has
// lost the folder: the next start names the folder the data went to, and
// Enter opens its records.
void TestDataDirectory::startAfterTheSettingsLostTheFolder()
{
    const QString target = m_targets->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(target));
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, kClosing } });
    QCOMPARE(runToEnd([d] { d->copyOrMoveData(true); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(!QFileInfo::exists(m_source + '/' + dbName()));

    // The file name is taken while the settings object is still in use; the file is emptied only
    // after the reset, the way a new start would find it.
    const QString settingsFile = Database::settings()->fileName();
    lvtest::DatabaseFixture::reset();
    {
        QFile emptied(settingsFile);
        QVERIFY(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    answerer.clear();
    // The question must contain the folder the data was moved to. Open is the button that accepts
    // it, and exactly one box is allowed.
    answerer.expectMessageBox(QMessageBox::Open, target);
    QVERIFY(StartupQuestions::openRegister(true));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(Database::dataPath(), target);
    QCOMPARE(surnamesIn(Database::databaseFilePath()), kSurnames);
    // No empty register was made in the default folder.
    QVERIFY(!QFileInfo::exists(m_source + '/' + dbName()));
    // Accepting the folder also stores it again, so the start after this one needs no question.
    QCOMPARE(storedDataPath().toString(), target);
    lvtest::DatabaseFixture::reset();
}

void TestDataDirectory::unwrittenDataPathIsPutBack_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::newRow("none stored before") << false;
    QTest::newRow("one stored before") << true;
}

// A write the clerk was told had failed must not land with the next write
// of any other setting.
void TestDataDirectory::unwrittenDataPathIsPutBack()
{
    // Both rows are needed because putting back differs: a previous value has to be set again,
    // while a key that did not exist has to disappear.
    QFETCH(bool, storedBefore);
    const QString key = ProductTypeInfo::productName() + QStringLiteral("/dataPath");
    QSettings *settings = Database::settings();
    if (storedBefore)
        settings->setValue(key, m_source);
    settings->sync();
    // An invalid QVariant stands for "no key", the same result storedDataPath() gives, so one
    // comparison serves both rows.
    const QVariant before = storedBefore ? QVariant(m_source) : QVariant();
    const QString target = m_targets->filePath(QStringLiteral("unconfirmed"));
    QVERIFY(QDir().mkpath(target));

    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    queue(answerer,
        { { QMessageBox::Yes, kSure },
            { QMessageBox::Ok,
                QStringLiteral("Не удалось записать настройки в файл %1.")
                    .arg(settings->fileName()) } });
    // No file of this process may grow: the settings file cannot be written.
    bool done = true;
    {
        const lvtest::FileSizeLimit full(0);
        QVERIFY(full.isSet());
        // Called directly, since a failed change returns false and keeps the program running. The
        // result is carried out of the block and checked once the limit has been lifted.
        done = d->setDataPath(target, true);
    }
    QVERIFY(!done);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(Database::isOpen());
    // The value in memory matters as much as the file: left at the new folder, it would be written
    // by the next successful sync of the same settings object.
    QCOMPARE(settings->value(key), before);
    QCOMPARE(storedDataPath(), before);

    // Reopened, the preferences work on the directory in use; a later Save
    // writes what it saves and not the folder. (Spell checking can be
    // switched off only while a checker exists.)
    QVERIFY(dialogtest::makeSpellChecker());
    // Builds a new dialog, which deletes the old one, and leaves the path field empty so that the
    // save below has no new folder to store.
    d = dialogWithPath(QString());
    QCOMPARE(d->currentDataDirectory(), m_source);
    QTest::keyClick(
        d->findChild<QCheckBox *>(QStringLiteral("checkBoxSpellChecking")), Qt::Key_Space);
    d->findChild<QPushButton *>(QStringLiteral("pushButtonSave"))->click();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(settings->status(), QSettings::NoError);
    // Proves that the save really reached the file; without it, the unchanged data path checked
    // next could simply mean that nothing was written.
    QVERIFY(lvtest::fileBytes(settings->fileName()).contains("enabled=false"));
    QCOMPARE(storedDataPath(), before);
    // As the main window writes its settings at exit.
    settings->sync();
    QCOMPARE(storedDataPath(), before);

    // Once the file can be written, trying again in the same run sets it.
    d = dialogWithPath(target);
    answerer.clear();
    queue(answerer, { { QMessageBox::Ok, kClosing } });
    // With false as the second argument no confirmation is asked, so the closing message is the
    // only box. This change succeeds and ends the program, hence the event loop.
    QCOMPARE(runToEnd([d, target] { d->setDataPath(target, false); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(storedDataPath().toString(), target);
}

void TestDataDirectory::copyFromAFolderWithoutRegisterFails_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

void TestDataDirectory::copyFromAFolderWithoutRegisterFails()
{
    QFETCH(bool, move);
    // The stored data directory holds nothing (a folder emptied, or never
    // filled): nothing to copy is no success.
    const QString stored = m_targets->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(stored));
    // Only the setting changes here; the register stays open in the original folder. The dialog,
    // however, takes the stored folder as the source of the copy.
    Database::settings()->setValue(ProductTypeInfo::productName() + "/dataPath", stored);
    Database::settings()->sync();
    const QString target = m_targets->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));

    PreferencesDialog *d = dialogWithPath(target);
    QCOMPARE(d->currentDataDirectory(), stored);
    ModalAnswerer answerer;
    // The text names the missing database in the source folder, whereas copyFailureKeepsDataPath()
    // expects the path in the target.
    const QString failed
        = QStringLiteral("Не удалось скопировать файлы:\n%1\nКаталог данных не изменён.")
              .arg(stored + '/' + dbName());
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, failed } });
    QCOMPARE(runToEnd([d, move] { d->copyOrMoveData(move); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().last(), failed);
    QCOMPARE(storedDataPath().toString(), stored);
    // No database may appear in the target, or a later start there would find a register without
    // the records.
    QVERIFY(!QFileInfo::exists(target + '/' + dbName()));
    // The register in use is untouched.
    QCOMPARE(surnamesIn(m_source + '/' + dbName()), kSurnames);
}

// The change-only counterpart of the blocked move: the method itself must report failure, and the
// program must go on with its register open.
void TestDataDirectory::onlyChangeReportsUnwritableSettings()
{
    const QString target = m_targets->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target));
    const QString settingsFile = Database::settings()->fileName();
    Database::settings()->sync();
    QFile::remove(settingsFile);
    QVERIFY(QDir().mkpath(settingsFile + "/blocked"));

    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    queue(answerer, { { QMessageBox::Yes, kSure }, { QMessageBox::Ok, QString() } });
    const bool done = d->setDataPath(target, true);
    // The folder is removed before the first check, so a failure cannot leave the settings file
    // blocked.
    QDir(settingsFile).removeRecursively();
    QVERIFY(!done);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().last(),
        QStringLiteral("Не удалось записать настройки в файл %1.").arg(settingsFile));
    QVERIFY(Database::isOpen());
}

void TestDataDirectory::moveSkipsFilesThatAreTheSource()
{
    // The target's template folder is the current one under another name:
    // its files are neither asked about, nor copied over themselves, nor
    // removed as moved sources.
    const QString target = m_targets->filePath(QStringLiteral("linked"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::link(m_source + "/reports", target + "/reports"));
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    // The link makes the target count as not empty, but no overwrite question is queued for the
    // templates, because both paths lead to the same files.
    queue(answerer,
        { { QMessageBox::Yes, kSure }, { QMessageBox::Yes, kNotEmpty },
            { QMessageBox::Ok, kClosing } });
    QCOMPARE(runToEnd([d] { d->copyOrMoveData(true); }), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
        QCOMPARE(lvtest::fileBytes(target + '/' + it.key()), it.value());
        // Templates must survive in the source folder, as removing them there would empty the
        // target as well. The other files were really copied and so must be gone.
        if (it.key().startsWith(QLatin1String("reports/")))
            QCOMPARE(lvtest::fileBytes(m_source + '/' + it.key()), it.value());
        else
            QVERIFY(!QFileInfo::exists(m_source + '/' + it.key()));
    }
    QCOMPARE(surnamesIn(target + '/' + dbName()), kSurnames);
}

// Three actions are tried in turn on one dialog, each stopped by a No. The boxes add up in a
// single answerer, so the default buttons can be compared in one list at the end.
void TestDataDirectory::questionsDefaultToNo()
{
    // Enter alone must neither replace files nor end the program.
    const QString target = m_targets->filePath(QStringLiteral("defaults"));
    PreferencesDialog *d = dialogWithPath(target);
    ModalAnswerer answerer;
    // "Только изменить каталог" confirmed, the missing folder's offer declined.
    answerer.expectMessageBox(QMessageBox::Yes);
    answerer.expectMessageBox(QMessageBox::No);
    d->findChild<QPushButton *>(QStringLiteral("pushButtonSetDataPath"))->click();
    // Copy into a folder with files: the confirmation, then "not empty".
    writeFile(target + "/other.txt", "x");
    answerer.expectMessageBox(QMessageBox::Yes);
    answerer.expectMessageBox(QMessageBox::No);
    d->findChild<QPushButton *>(QStringLiteral("pushButtonCopyData"))->click();
    // The restore.
    answerer.expectMessageBox(QMessageBox::No);
    d->findChild<QPushButton *>(QStringLiteral("pushButtonRestoreReports"))->click();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QList<QMessageBox::StandardButton> defaults;
    for (const ModalAnswerer::Seen &box : answerer.seen())
        defaults << box.defaultButton;
    // In order: confirm the change, create the missing folder, confirm the copy, accept a target
    // that is not empty, restore the templates. The second box reports no explicit default button;
    // the other four report No.
    QCOMPARE(defaults,
        QList<QMessageBox::StandardButton>({ QMessageBox::No, QMessageBox::NoButton,
            QMessageBox::No, QMessageBox::No, QMessageBox::No }));
    QVERIFY(Database::isOpen());
}

// The setup column names what is broken beforehand, and the last column is the result message. An
// empty message means that no second box is expected, as after a declined restore.
void TestDataDirectory::restoreTemplates_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("answerCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("all") << "" << int(QMessageBox::Yes) << "Шаблоны восстановлены.";
    QTest::newRow("reports folder missing")
        << "no reports" << int(QMessageBox::Yes) << "Шаблоны восстановлены.";
    QTest::newRow("one factory file missing") << "no factory id154" << int(QMessageBox::Yes)
                                              << "Не удалось восстановить шаблоны:\nid154.lvrpt";
    QTest::newRow("declined") << "" << int(QMessageBox::No) << "";
    // On a full disk no template can be written, so the expected message lists them all, in the
    // order of ReportList::reports.
    QStringList all;
    for (const ReportInfo *info : qAsConst(ReportList::reports))
        all << info->templateName + QStringLiteral(".lvrpt");
    QTest::newRow("full disk") << "full disk" << int(QMessageBox::Yes)
                               << "Не удалось восстановить шаблоны:\n" + all.join('\n');
}

void TestDataDirectory::restoreTemplates()
{
    QFETCH(QString, setup);
    QFETCH(int, answerCode);
    const auto answer = QMessageBox::StandardButton(answerCode);
    QFETCH(QString, message);
    // The folder holding the working templates is removed, so restoring has to create it again
    // before it can write.
    if (setup == QLatin1String("no reports"))
        QVERIFY(QDir(m_source + "/reports").removeRecursively());
    // Removes one factory original, so this template alone cannot be restored; the others must be
    // restored all the same.
    if (setup == QLatin1String("no factory id154"))
        QVERIFY(QFile::remove(m_source + "/default_reports/id154.lvrpt"));

    PreferencesDialog *d = dialogWithPath(QString());
    ModalAnswerer answerer;
    answerer.expectMessageBox(answer, QStringLiteral("безвозвратно заменить"));
    if (!message.isEmpty())
        answerer.expectMessageBox(QMessageBox::Ok, message);
    {
        // A cap on the size of any file this process writes stands for the
        // full disk.
        std::optional<lvtest::FileSizeLimit> full;
        if (setup == QLatin1String("full disk")) {
            // Files may grow to 4096 bytes and no further, so a template copy can begin and then
            // fail partway, which is the case where a half-written file could remain.
            full.emplace(4096);
            QVERIFY(full->isSet());
        }
        d->findChild<QPushButton *>(QStringLiteral("pushButtonRestoreReports"))->click();
    }
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seenTexts().first(),
        QStringLiteral("Вы уверены, что хотите безвозвратно заменить ваши текущие шаблоны на "
                       "шаблоны по умолчанию?"));
    if (!message.isEmpty())
        QCOMPARE(answerer.seenTexts().last(), message);

    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        const QString file = info->templateName + QStringLiteral(".lvrpt");
        const QByteArray now = lvtest::fileBytes(m_source + "/reports/" + file);
        // The user's version must remain in three cases: the restore was declined, this template's
        // original is missing, or the disk is full. In the other cases the file must equal the
        // factory one.
        const bool factoryMissing = setup == QLatin1String("no factory id154")
            && info->templateName == QLatin1String("id154");
        if (answer == QMessageBox::No || factoryMissing || setup == QLatin1String("full disk"))
            QCOMPARE(now, m_original.value("reports/" + file));
        else
            QCOMPARE(now, lvtest::fileBytes(factoryTemplatePath(info->templateName)));
    }
    // No half-written copy is left beside them.
    if (setup != QLatin1String("no reports"))
        QCOMPARE(QDir(m_source + "/reports").entryList(QDir::Files | QDir::Hidden).size(),
            ReportList::reports.size());
    // The program goes on.
    QVERIFY(Database::isOpen());
    QVERIFY(d->isEnabled());
}

// The register is copied into a new data directory as private as it was;
// a file that is replaced keeps the mode an administrator gave it.
void TestDataDirectory::copiesKeepTheSourcesPrivacy()
{
    // A fixed mask makes the expected modes independent of the environment. Under 022 a file
    // created in the ordinary way would be 0644, which differs from both modes checked below.
    const mode_t saved = ::umask(022);
    const QString source = m_targets->filePath(QStringLiteral("LvZel.db"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("register");
    }
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0600) == 0);
    const QString fresh = m_targets->filePath(QStringLiteral("new/LvZel.db"));
    QVERIFY(QDir().mkpath(QFileInfo(fresh).absolutePath()));
    QVERIFY(copyDataFile(source, fresh));
    QCOMPARE(lvtest::fileMode(fresh), 0600);

    const QString shared = m_targets->filePath(QStringLiteral("shared.db"));
    {
        QFile f(shared);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // 0660 differs from the source's 0600, so the final check can tell a kept mode from a copied
    // one.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0660) == 0);
    QVERIFY(copyDataFile(source, shared));
    ::umask(saved);
    QCOMPARE(lvtest::fileMode(shared), 0660);
    QFile f(shared);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Guards against a false success: the mode would also be unchanged if the file had not been
    // replaced at all.
    QCOMPARE(f.readAll(), QByteArray("register"));
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included here for the slots to be found.
LV_TEST_MAIN(TestDataDirectory)
#include "tst_datadirectory.moc"
