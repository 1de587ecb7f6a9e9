#include "database.h"

#include "databaseschema.h"
#include "datapaths.h"
#include "lvlog.h"
#include "settingsfile.h"
#include "valuecounts.h"
#include "wellformedtext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

Database *s_instance = nullptr;
bool s_pathsResolved = false;
QString s_dataPath;
QString s_settingsPath;
QSettings *s_userStore = nullptr;
QSettings *s_productStore = nullptr;
QSettings *s_dataStore = nullptr;
Database::DataFolderIssue s_dataFolderIssue = Database::DataFolderIssue::None;
QString s_dataFolderInQuestion;
// The folder chosen for this run at start-up (empty: the default one).
bool s_dataFolderChosen = false;
QString s_chosenDataFolder;

QString product()
{
    return DataPaths::applicationName();
}

QString userStoreFile()
{
    return QDir(s_settingsPath).filePath(QStringLiteral("settings.ini"));
}

QString dataStoreFile()
{
    return QDir(s_dataPath).filePath(QStringLiteral("settings.ini"));
}

void ensureStores()
{
    if (!s_pathsResolved) {
        Database::initPaths();
        return;
    }
    // Used again after the object was destroyed (a window saving its
    // settings late in shut-down): open the store again rather than hand out
    // null; destroyInstance() writes it out once more.
    if (!s_userStore)
        s_userStore = new QSettings(userStoreFile(), QSettings::IniFormat);
    if (!s_productStore)
        s_productStore = new QSettings(Database::legacyIniPath(), QSettings::IniFormat);
    if (!s_dataStore)
        s_dataStore = new QSettings(dataStoreFile(), QSettings::IniFormat);
}

void releaseStores()
{
    for (QSettings **store : { &s_userStore, &s_productStore, &s_dataStore }) {
        if (*store) {
            (*store)->sync();
            delete *store;
            *store = nullptr;
        }
    }
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

// The connection of the object, which is created first when none exists
// (as Database::instance() does).
QSqlDatabase liveConnection()
{
    Database::instance();
    return connection();
}

QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Copies the bytes of in to out and makes them durable; false on any error.
bool copyBytes(QFile &in, QFile &out)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
    }
    if (!out.flush())
        return false;
#ifdef Q_OS_UNIX
    // Complete on the disk before anything is renamed over the original.
    if (::fsync(out.handle()) != 0)
        return false;
#endif
    return true;
}

// Copies source into a new file in folder; returns its path or "".
QString stagedCopy(const QString &source, const QString &folder)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".restore-XXXXXX.db")));
    out.setAutoRemove(true);
    if (!out.open() || !copyBytes(in, out))
        return QString();
    out.setAutoRemove(false);
    return out.fileName();
}

// A second name for the file at path, made while the file keeps its own: a
// hard link, or a complete copy where the file system has none.
bool keepCopy(const QString &path, const QString &copy)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
        return true;
#endif
    QFile in(path);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The kept file keeps the mode the register had, as a link would.
    if (out.setPermissions(in.permissions()) && copyBytes(in, out))
        return true;
    out.remove();
    return false;
}

QFileInfoList stagedCopies(const QString &folder)
{
    return QDir(folder).entryInfoList(
        { QStringLiteral(".restore-*.db") }, QDir::Files | QDir::Hidden, QDir::Time);
}

QFileInfoList keptCopies(const QString &folder, const QString &product)
{
    return QDir(folder).entryInfoList(
        { product + QStringLiteral("_*.bak") }, QDir::Files | QDir::Hidden, QDir::Time);
}

// What a restore or a replacement that was cut short may have left beside a
// missing register: a staged copy or a replaced file, the newest that passes
// the structure check. A newer file cut short by a kill is no candidate and
// stays where it is.
QString leftoverRegister(const QString &folder, const QString &product)
{
    QFileInfoList found = stagedCopies(folder) + keptCopies(folder, product);
    std::stable_sort(found.begin(), found.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    for (const QFileInfo &file : found) {
        if (file.size() <= 0)
            continue;
        if (DatabaseSchema::isWhole(file.absoluteFilePath())
            && DatabaseSchema::checkFile(file.absoluteFilePath()))
            return file.absoluteFilePath();
        LV_LOG << "not offered as the register, fails the structure check:"
               << file.absoluteFilePath();
    }
    return QString();
}

// A restore cut between its steps leaves the kept ".bak" as a second name of
// the register it was to replace: every later write would change the "kept
// copy" too, so the spare name goes (it holds nothing the register does
// not). Staged copies beside the register stay (one may be all that is left
// of a restore's source) and are named for the debug log.
QStringList tidyAfterCutRestore(const QString &folder, const QString &product, const QString &path)
{
    QStringList notes;
    for (const QFileInfo &kept : keptCopies(folder, product)) {
        if (!DataPaths::isSameFile(kept.absoluteFilePath(), path))
            continue;
        const bool removed = QFile::remove(kept.absoluteFilePath());
        notes << QStringLiteral("%1 was a second name of the register: %2")
                     .arg(kept.absoluteFilePath(),
                         removed ? QStringLiteral("removed") : QStringLiteral("cannot remove"));
    }
    for (const QFileInfo &staged : stagedCopies(folder))
        notes << QStringLiteral("%1 is the staged copy of a restore that did not finish; kept")
                     .arg(staged.absoluteFilePath());
    return notes;
}

QStringList s_openingNotes;

// Puts a leftover in the register's place: a staged copy by its name, a kept
// ".bak" as a copy, so that the kept file stays.
bool moveLeftoverInPlace(const QString &leftover, const QString &path)
{
    if (QFileInfo(leftover).fileName().startsWith(QLatin1String(".restore-")))
        return QFile::rename(leftover, path);
    const QString staged = stagedCopy(leftover, QFileInfo(path).absolutePath());
    if (staged.isEmpty())
        return false;
    if (QFile::rename(staged, path))
        return true;
    QFile::remove(staged);
    return false;
}

std::function<void()> s_restoreStepHook;

bool renameReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // The C library's rename refuses an existing target there.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

// ---------------------------------------------------------------------------
// Object and paths

bool Database::createInstance(bool checkStructure)
{
    // An object made already is kept as it is: no second write probe.
    return s_instance || open(checkStructure).hasInstance();
}

Database *Database::instance()
{
    if (!s_instance)
        createInstance(true);
    return s_instance;
}

bool Database::hasInstance()
{
    return s_instance != nullptr;
}

void Database::destroyInstance()
{
    if (s_instance) {
        s_instance->m_db.close();
        delete s_instance;
        s_instance = nullptr;
    }
    releaseStores();
}

void Database::initPaths()
{
    if (s_pathsResolved)
        return;
    const QString organization = DataPaths::organizationName();
    s_settingsPath = QDir(DataPaths::settingsDirectory(organization, product())).absolutePath();
    QDir(s_settingsPath).mkpath(QStringLiteral("."));

    s_userStore = new QSettings(userStoreFile(), QSettings::IniFormat);
    s_userStore->beginGroup(product());
    const QString stored = s_userStore->value(QStringLiteral("dataPath"), QString()).toString();
    s_userStore->endGroup();
    const QString defaultDir = DataPaths::defaultDataDirectory(organization, product());
    s_dataFolderIssue = DataFolderIssue::None;
    s_dataFolderInQuestion.clear();
    QString data = stored;
    if (s_dataFolderChosen) {
        data = s_chosenDataFolder;
    } else if (!stored.isEmpty()) {
        // Created here, a folder on a share that is not mounted would start
        // an empty register that hides the real one once it is.
        if (QDir::isRelativePath(stored))
            s_dataFolderIssue = DataFolderIssue::NotAbsolute;
        else if (!QFileInfo(stored).isDir())
            s_dataFolderIssue = DataFolderIssue::Missing;
        if (s_dataFolderIssue != DataFolderIssue::None)
            s_dataFolderInQuestion = stored;
    } else {
        const QString relocated = DataPaths::relocatedDataFolder(defaultDir);
        if (!relocated.isEmpty()) {
            s_dataFolderIssue = DataFolderIssue::Unnamed;
            s_dataFolderInQuestion = relocated;
        }
    }
    if (data.isEmpty())
        data = defaultDir;
    s_dataPath = QDir(data).absolutePath();
    if (s_dataFolderIssue == DataFolderIssue::None)
        DataPaths::makePrivateDirectory(s_dataPath);
    s_pathsResolved = true;

    s_productStore = new QSettings(legacyIniPath(), QSettings::IniFormat);
    s_dataStore = new QSettings(dataStoreFile(), QSettings::IniFormat);
}

QString Database::dataPath()
{
    if (s_dataPath.isEmpty())
        initPaths();
    return s_dataPath;
}

QString Database::settingsPath()
{
    if (s_settingsPath.isEmpty())
        initPaths();
    return s_settingsPath;
}

QString Database::databaseFilePath()
{
    return QDir(dataPath()).filePath(product() + QStringLiteral(".db"));
}

QString Database::legacyIniPath()
{
    return QDir(dataPath()).filePath(product() + QStringLiteral(".ini"));
}

QSettings *Database::settings()
{
    ensureStores();
    return s_userStore;
}

QSettings *Database::dataSettings()
{
    ensureStores();
    return s_dataStore;
}

QSettings *Database::productSettings()
{
    ensureStores();
    return s_productStore;
}

Database::DataFolderIssue Database::dataFolderIssue()
{
    initPaths();
    return s_dataFolderIssue;
}

QString Database::dataFolderInQuestion()
{
    initPaths();
    return s_dataFolderInQuestion;
}

void Database::useDataFolder(const QString &folder)
{
    if (s_instance)
        return;
    forgetPaths();
    s_dataFolderChosen = true;
    s_chosenDataFolder = folder;
    initPaths();
}

bool Database::adoptDataFolder(const QString &folder)
{
    if (s_instance)
        return false;
    initPaths();
    QString error;
    const bool written = SettingsFile::writeValue(
        userStoreFile(), product() + QStringLiteral("/dataPath"), folder, &error);
    if (!written)
        LV_LOG << "cannot write" << userStoreFile() << error;
    useDataFolder(folder);
    return written;
}

QString Database::defaultDataFolder()
{
    return QDir(DataPaths::defaultDataDirectory(DataPaths::organizationName(), product()))
        .absolutePath();
}

QStringList Database::takeOpeningNotes()
{
    QStringList notes;
    notes.swap(s_openingNotes);
    return notes;
}

void Database::forgetPaths()
{
    if (s_instance)
        return;
    releaseStores();
    s_dataPath.clear();
    s_settingsPath.clear();
    s_pathsResolved = false;
    s_dataFolderChosen = false;
    s_chosenDataFolder.clear();
    s_openingNotes.clear();
}

OpenResult Database::open(bool checkStructure)
{
    initPaths();
    OpenResult result;
    result.path = databaseFilePath();
    if (s_instance) {
        result.state = !isOpen() ? OpenResult::NotConnected
            : isWritable()       ? OpenResult::Opened
                                 : OpenResult::ReadOnly;
        return result;
    }
    LV_LOG << result.path;
    // Nothing is created in a folder the settings do not lead to as they
    // stand: the start-up asks first (Database::dataFolderIssue()).
    if (s_dataFolderIssue != DataFolderIssue::None) {
        result.state = OpenResult::CannotOpen;
        result.error = QStringLiteral("папка данных %1 не найдена")
                           .arg(QDir::toNativeSeparators(s_dataFolderInQuestion));
        return result;
    }

    const auto state = checkStructure ? DatabaseSchema::inspectFile(result.path, &result.error)
                                      : DatabaseSchema::FileState::Passed;
    switch (state) {
    case DatabaseSchema::FileState::Passed:
        s_openingNotes << tidyAfterCutRestore(dataPath(), product(), result.path);
        return connect();
    // A file that another copy of the program or another program holds is
    // in use, not broken: it is never set aside or replaced.
    case DatabaseSchema::FileState::Busy:
        result.state = OpenResult::Busy;
        return result;
    // A place where the file cannot be opened, locked or read says nothing
    // about the file: it stays as it is.
    case DatabaseSchema::FileState::Unreadable:
        result.state = OpenResult::CannotOpen;
        return result;
    case DatabaseSchema::FileState::Missing:
        // A register replaced or restored by halves is no first start.
        result.other = leftoverRegister(dataPath(), product());
        if (result.other.isEmpty())
            return startEmpty();
        result.state = OpenResult::Leftover;
        return result;
    case DatabaseSchema::FileState::Failed:
        break;
    }
    result.state = OpenResult::Damaged;
    result.empty = QFileInfo(result.path).size() <= 0;
    return result;
}

OpenResult Database::replaceDamaged(bool checkStructure)
{
    if (s_instance)
        return open(checkStructure);
    const QString path = databaseFilePath();
    // Taken while the question was open: look at it again.
    if (DatabaseSchema::isHeldElsewhere(path))
        return open(checkStructure);
    if (QFileInfo(path).isFile()) {
        const QString backup
            = DataPaths::timestampedBackupPath(dataPath(), product(), QDateTime::currentDateTime());
        const bool renamed = QFile::rename(path, backup);
        LV_LOG << "rename " << renamed;
        if (!renamed) {
            // Never run the creation script over a file we could not set aside.
            OpenResult result;
            result.state = OpenResult::NotSetAside;
            result.path = path;
            result.other = backup;
            return result;
        }
    }
    return startEmpty();
}

OpenResult Database::takeLeftover(const QString &leftover, bool checkStructure)
{
    if (s_instance)
        return open(checkStructure);
    const QString path = databaseFilePath();
    if (!moveLeftoverInPlace(leftover, path)) {
        OpenResult result;
        result.state = OpenResult::LeftoverNotTaken;
        result.path = path;
        result.other = leftover;
        return result;
    }
    return open(checkStructure);
}

OpenResult Database::startEmpty()
{
    if (s_instance)
        return open(false);
    DatabaseSchema::createFile(databaseFilePath(), false);
    return connect();
}

OpenResult Database::connect()
{
    OpenResult result;
    result.path = databaseFilePath();
    auto *db = new Database;
    // The program's own connection takes the file's lock at once and keeps
    // it (exclusive locking mode); another holder that came in since the
    // check is met here, before anything is written.
    if (!db->openConnection(&result.error)) {
        result.state = OpenResult::NotConnected;
    } else if (!db->takeLock(&result.error)) {
        db->m_db.close();
        delete db;
        result.state = OpenResult::Busy;
        return result;
    }
    if (result.state != OpenResult::NotConnected) {
        // Without its views the register would show whatever else stands
        // under their names (a table planted there): it is not opened. A
        // register that takes no writes keeps the views it has.
        QString viewError;
        if (!DatabaseSchema::createViews(db->m_db, &viewError)
            && !DatabaseSchema::hasViews(db->m_db)) {
            LV_LOG << "the register's views cannot be made:" << viewError;
            db->m_db.close();
            delete db;
            result.state = OpenResult::CannotOpen;
            result.error = viewError.isEmpty() ? QStringLiteral("представления реестра не созданы")
                                               : viewError;
            return result;
        }
    }
    s_instance = db;
    if (result.state != OpenResult::NotConnected)
        result.state = isWritable() ? OpenResult::Opened : OpenResult::ReadOnly;
    return result;
}

Database::~Database() = default;

bool Database::openConnection(QString *error)
{
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    // Keep an earlier registration of the default connection (models that
    // were handed out keep working on it); otherwise register the driver.
    if (QSqlDatabase::contains(name) && connection().driverName() == QLatin1String("QSQLITE"))
        m_db = connection();
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    m_db.close();
    m_db.setDatabaseName(databaseFilePath());
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DatabaseSchema::BusyWaitMs));
    // Opening would create a missing file readable by everyone. Whatever
    // stands at the path already (a folder too) is left as it is.
    DataPaths::createPrivateFile(databaseFilePath());
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        LV_LOG << text;
        if (error)
            *error = text;
        return false;
    }
    QSqlQuery pragma(m_db);
    if (!pragma.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")))
        LV_LOG << pragma.lastError().text();
    return true;
}

bool Database::takeLock(QString *error)
{
    QSqlQuery lock(m_db);
    if (lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        return true;
    }
    // A file that takes no write lock at all (read-only) is no one else's.
    if (!DatabaseSchema::isBusy(lock.lastError()))
        return true;
    LV_LOG << "register busy:" << lock.lastError().text();
    *error = lock.lastError().text();
    return false;
}

bool Database::openExisting()
{
    return openConnection();
}

void Database::close()
{
    if (s_instance)
        s_instance->m_db.close();
}

bool Database::isOpen()
{
    return s_instance && s_instance->m_db.isOpen();
}

bool Database::isWritable()
{
    if (!isOpen())
        return false;
    QSqlQuery probe(s_instance->m_db);
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        LV_LOG << "register cannot be written:" << probe.lastError().text();
        return false;
    }
    // Changing the schema writes a page, so the journal must be created too.
    const bool written = probe.exec(QStringLiteral("CREATE TABLE lv_write_probe (x)"));
    if (!written)
        LV_LOG << "register cannot be written:" << probe.lastError().text();
    QSqlQuery(s_instance->m_db).exec(QStringLiteral("ROLLBACK"));
    return written;
}

// ---------------------------------------------------------------------------
// Statements

bool Database::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    LV_LOG << query.lastError().text() << query.lastQuery();
    return false;
}

QSqlQuery *Database::query(const QString &sql)
{
    auto *q = new QSqlQuery(liveConnection());
    if (!q->exec(sql))
        LV_LOG << q->lastError().text() << sql;
    return q;
}

bool Database::migrate()
{
    return DatabaseSchema::migrate(connection());
}

bool Database::createViews(QString *error)
{
    return DatabaseSchema::createViews(connection(), error);
}

// ---------------------------------------------------------------------------
// Services

QSqlTableModel *Database::tableModel(const QString &name)
{
    Database *self = instance();
    if (!self) {
        LV_LOG << "Database::tableModel(" << name << ") without a database";
        return nullptr;
    }
    auto it = self->m_models.constFind(name);
    if (it != self->m_models.constEnd())
        return it.value();
    auto *model = new QSqlTableModel(nullptr, self->m_db);
    model->setTable(name);
    self->m_models.insert(name, model);
    return model;
}

QString Database::variable(const QString &name)
{
    QSqlQuery q(liveConnection());
    q.prepare(QStringLiteral("SELECT Value FROM Variables WHERE Name LIKE :name"));
    q.bindValue(QStringLiteral(":name"), name);
    if (!exec(q) || !q.next())
        return QString();
    return q.value(0).toString();
}

bool Database::setVariable(const QString &name, const QString &value)
{
    QSqlQuery q(liveConnection());
    q.prepare(
        QStringLiteral("INSERT OR REPLACE INTO Variables (Name, Value) VALUES (:name, :value)"));
    q.bindValue(QStringLiteral(":name"), name);
    q.bindValue(QStringLiteral(":value"), wellFormedText(value));
    return exec(q);
}

QStringList Database::columnsValues(
    const QString &table, const QStringList &columns, int limit, bool alphabetical)
{
    // Each column is counted by SQLite, one row per distinct stored value
    // read forward only: the program holds the names, never every row (a
    // register of 50,000 records has a million subject rows). An index on
    // the column lets SQLite count without sorting. Values equal after
    // trimming are one value, so the counts are merged here.
    QStringList values;
    QHash<QString, int> counts;
    const auto count = [&values, &counts](const QVariant &value, int n) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return;
        auto it = counts.find(text);
        if (it == counts.end()) {
            counts.insert(text, n);
            values << text;
        } else {
            it.value() += n;
        }
    };
    for (const QString &column : columns) {
        // The subject tables are counted once per connection and then kept
        // current (a full count reads every subject row of the register).
        ValueCounts::Counts kept;
        if (ValueCounts::keptFor(table)
            && ValueCounts::read(liveConnection(), table, column, &kept)) {
            for (const auto &value : qAsConst(kept))
                count(value.first, value.second);
            continue;
        }
        const QString quoted = quotedIdentifier(column);
        QSqlQuery q(liveConnection());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1, COUNT(*) FROM %2 GROUP BY %1")
                        .arg(quoted, quotedIdentifier(table)))) {
            LV_LOG << q.lastError().text() << q.lastQuery();
            continue;
        }
        while (q.next())
            count(q.value(0), q.value(1).toInt());
    }

    if (alphabetical) {
        std::stable_sort(values.begin(), values.end(),
            [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    } else {
        std::stable_sort(
            values.begin(), values.end(), [&counts](const QString &a, const QString &b) {
                return counts.value(a) > counts.value(b);
            });
    }
    if (limit > 0 && values.size() > limit)
        values = values.mid(0, limit);
    return values;
}

QStringList Database::columnValues(
    const QString &table, const QString &column, int limit, bool alphabetical)
{
    return columnsValues(table, QStringList { column }, limit, alphabetical);
}

bool Database::backup(const QString &destination)
{
    bool ok = false;
    const QFileInfo target(destination);
    if (!s_instance || !s_instance->m_db.isOpen()) {
        LV_LOG << "Database::backup(" << destination << ") the database is not open";
    } else if (DataPaths::isSameFile(destination, databaseFilePath())
        || target.absoluteFilePath() == QFileInfo(databaseFilePath()).absoluteFilePath()) {
        LV_LOG << "Database::backup(" << destination << ") is the database file itself";
    } else if (target.exists() && !target.isFile()) {
        LV_LOG << "Database::backup(" << destination << ") is not a regular file";
    } else {
        // A backup killed before its rename left its staged copy hidden
        // beside the destination: it goes now.
        const QStringList stale
            = QDir(target.absolutePath())
                  .entryList({ QLatin1Char('.') + target.fileName() + QStringLiteral(".??????*") },
                      QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : stale) {
            const QString leftover = QDir(target.absolutePath()).filePath(name);
            LV_LOG << "Database::backup removes" << leftover << QFile::remove(leftover);
        }
        // A consistent copy into a new file beside the destination, which
        // then takes the destination's name in one step.
        QTemporaryFile staged(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.')
            + target.fileName() + QStringLiteral(".XXXXXX"));
        // SQLite writes the copy with a journal of its own beside it, which
        // a failed copy (a full disk) leaves behind; whatever happens, none
        // of the staged file's companions stay.
        const auto removeCompanions = qScopeGuard([&staged] {
            if (staged.fileName().isEmpty())
                return;
            for (const char *suffix : { "-journal", "-wal", "-shm" })
                QFile::remove(staged.fileName() + QLatin1String(suffix));
        });
        if (!staged.open()) {
            LV_LOG << "Database::backup(" << destination << ")" << staged.errorString();
        } else {
            staged.close();
            QSqlQuery q(s_instance->m_db);
            q.prepare(QStringLiteral("VACUUM INTO :path"));
            q.bindValue(QStringLiteral(":path"), staged.fileName());
            if (exec(q)) {
                staged.setAutoRemove(false);
                ok = renameReplacing(staged.fileName(), target.absoluteFilePath());
                if (!ok) {
                    LV_LOG << "Database::backup(" << destination << ") cannot rename"
                           << staged.fileName();
                    QFile::remove(staged.fileName());
                }
            }
        }
    }
    LV_LOG << "Database::backup" << ok;
    return ok;
}

bool Database::restore(const QString &source)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || !sourceInfo.isFile()) {
        LV_LOG << "Database::restore(" << source << ") file does not exist!!!";
        return false;
    }
    const QString dbPath = databaseFilePath();
    if (!s_instance) {
        LV_LOG << "Database::restore(" << source << ") without a database";
        return false;
    }
    if (DataPaths::isSameFile(source, dbPath)) {
        LV_LOG << "Database::restore(" << source << ") is the database file itself";
        return false;
    }

    // A complete copy beside the database file, upgraded and checked on its
    // own connection before anything of the current file changes.
    const QString staged = stagedCopy(source, dataPath());
    if (staged.isEmpty()) {
        LV_LOG << "Database::restore(" << source << ") cant copy from source to database file "
               << dbPath << "!!!";
        return false;
    }
    if (!DatabaseSchema::checkFile(staged)) {
        LV_LOG << "Database::restore(" << source << ") is not a register database";
        QFile::remove(staged);
        return false;
    }

    // The register is replaced in one step, so that a file always stands at
    // its name: the kept ".bak" is made first as a second name for it, then
    // the checked copy is renamed over it.
    Database *self = s_instance;
    self->m_db.close();
    QString replaced;
    if (QFileInfo::exists(dbPath)) {
        replaced
            = DataPaths::timestampedBackupPath(dataPath(), product(), QDateTime::currentDateTime());
        if (!keepCopy(dbPath, replaced)) {
            LV_LOG << "Database::restore(" << source << ") cannot keep the database file " << dbPath
                   << "as" << replaced;
            QFile::remove(staged);
            self->openExisting();
            return false;
        }
    }
    if (s_restoreStepHook)
        s_restoreStepHook();
    if (!renameReplacing(staged, dbPath)) {
        LV_LOG << "Database::restore(" << source << ") cant copy from source to database file "
               << dbPath << "!!!";
        // The register is still in place: its second name is not needed.
        if (!replaced.isEmpty())
            QFile::remove(replaced);
        QFile::remove(staged);
        self->openExisting();
        return false;
    }

    // Models handed out before stay alive and select again on the same connection.
    self->m_models.clear();
    self->openExisting();
    LV_LOG << "Database::restore OK!";
    migrate();
    createViews();
    DatabaseSchema::createVariables(self->m_db);
    return true;
}

void Database::setRestoreStepHook(std::function<void()> hook)
{
    s_restoreStepHook = std::move(hook);
}

// ---------------------------------------------------------------------------
// Free functions

bool checkDbStructure(const QString &path)
{
    return DatabaseSchema::checkFile(path);
}

void migrateIniVariables(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.beginGroup(QStringLiteral("Data"));
    const QStringList keys = ini.childKeys();

    delete Database::query(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Variables (Name TEXT PRIMARY KEY, Value TEXT);"));

    for (const QString &key : keys) {
        QSqlQuery q(connection());
        q.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO Variables (Name, Value) VALUES (:name, :value)"));
        q.bindValue(QStringLiteral(":name"), key);
        q.bindValue(QStringLiteral(":value"), wellFormedText(ini.value(key).toString()));
        if (Database::exec(q))
            ini.remove(key);
    }
    ini.endGroup();
}
