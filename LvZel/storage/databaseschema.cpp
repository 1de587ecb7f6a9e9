#include "databaseschema.h"

#include "datapaths.h"
#include "lvlog.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A connection of its own for one file, removed again when it goes.
class PrivateConnection
{
public:
    explicit PrivateConnection(const QString &path)
        : m_name(QStringLiteral("lvzel-file-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DatabaseSchema::BusyWaitMs));
    }
    ~PrivateConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

bool probeColumn(QSqlDatabase db, const QString &sql, QSqlError *error = nullptr)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    if (!ok && error)
        *error = q.lastError();
    q.finish();
    return ok;
}

// The column and constraint list of a CREATE TABLE text, from its first
// parenthesis, with white space that carries no meaning taken out: the
// creation script aligns its columns, the rebuild does not.
QString tableBody(const QString &createTable)
{
    const int open = createTable.indexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    QString body = createTable.mid(open).simplified();
    for (const QString &mark : { QStringLiteral("("), QStringLiteral(")"), QStringLiteral(",") }) {
        body.replace(QLatin1Char(' ') + mark, mark);
        body.replace(mark + QLatin1Char(' '), mark);
    }
    return body;
}

// Whether ZelFrdo already is what the rebuild makes of it: the same
// definition (columns, types, constraints), no index or trigger of its own
// (the rebuild drops them) and no leftover of an interrupted rebuild.
bool frdoIsCurrent(QSqlDatabase db, const QString &currentDefinition)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT type, name, sql FROM main.sqlite_master "
                               "WHERE tbl_name IN ('ZelFrdo', 'sqlb_temp_table_001')")))
        return false;
    bool sameTable = false;
    while (q.next()) {
        const QString type = q.value(0).toString();
        if (type == QLatin1String("table") && q.value(1).toString() == QLatin1String("ZelFrdo")) {
            sameTable = tableBody(q.value(2).toString()) == tableBody(currentDefinition);
        } else if (!(type == QLatin1String("index") && q.value(2).isNull())) {
            // Anything but the index SQLite keeps for the UNIQUE constraint.
            return false;
        }
    }
    return sameTable;
}

// Runs one statement; its error through error.
bool runStatement(QSqlDatabase db, const QString &statement, QSqlError *error)
{
    QSqlQuery q(db);
    if (q.exec(statement)) {
        q.finish();
        return true;
    }
    *error = q.lastError();
    return false;
}

} // namespace

bool DatabaseSchema::run(QSqlDatabase db, const QString &statement, const char *what)
{
    QSqlQuery q(db);
    if (q.exec(statement)) {
        q.finish();
        return true;
    }
    LV_LOG << what << statement << q.lastError().text();
    return false;
}

bool DatabaseSchema::createTables(QSqlDatabase db)
{
    bool ok = true;
    const QStringList statements = SqlScript::statements(QStringLiteral(":/database.sql"), false);
    for (const QString &statement : statements)
        ok = run(db, statement, "SQL ERROR") && ok;
    return ok && !statements.isEmpty();
}

bool DatabaseSchema::migrate(QSqlDatabase db)
{
    struct Step
    {
        const char *probe;
        QStringList statements;
    };
    const Step steps[] = {
        { "SELECT fio1_ from ZelDocuments;",
            { QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN fio1_ TEXT;"),
                QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN fio2_ TEXT;"),
                QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN fio3_ TEXT;") } },
        { "SELECT classLetter from ZelDocuments;",
            { QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN classLetter TEXT;") } },
        { "SELECT changingNumber from ZelFrdo;",
            { QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN changingNumber TEXT;") } },
        { "SELECT studyForm from ZelFrdo;",
            { QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN studyForm TEXT;"),
                QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN studyForm2 TEXT;"),
                QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN paySource TEXT;"),
                QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN confirmation1 INTEGER;"),
                QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN confirmation2 INTEGER;"),
                QStringLiteral("ALTER TABLE ZelFrdo ADD COLUMN confirmation3 INTEGER;") } },
        { "SELECT customComment from ZelDocuments;",
            { QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN customComment TEXT;") } },
    };
    for (const Step &step : steps) {
        if (probeColumn(db, QString::fromLatin1(step.probe)))
            continue;
        for (const QString &statement : step.statements) {
            QSqlQuery q(db);
            q.exec(statement); // a table that is missing altogether fails here; the probes decide
        }
    }

    // The ZelFrdo rebuild: the first statement creates a missing table, the
    // others copy the rows into the current form as one unit.
    const QStringList patch = SqlScript::statements(QStringLiteral(":/patch.sql"), true);
    if (patch.isEmpty())
        return false;
    run(db, patch.first(), "patch fail");
    // Copying every row into a new table costs as much as the register is
    // large; it runs only when it would change the table.
    if (frdoIsCurrent(db, patch.first()))
        return true;
    if (!run(db, QStringLiteral("SAVEPOINT lvzel_patch"), "patch fail"))
        return false;
    for (int i = 1; i < patch.size(); ++i) {
        if (!run(db, patch.at(i), "patch fail")) {
            run(db, QStringLiteral("ROLLBACK TO SAVEPOINT lvzel_patch"), "patch fail");
            run(db, QStringLiteral("RELEASE SAVEPOINT lvzel_patch"), "patch fail");
            return false;
        }
    }
    return run(db, QStringLiteral("RELEASE SAVEPOINT lvzel_patch"), "patch fail");
}

bool DatabaseSchema::probe(QSqlDatabase db, QString *failedStatement, QSqlError *error)
{
    const QStringList probes
        = SqlScript::statements(QStringLiteral(":/checkDbStructure.sql"), true);
    if (probes.isEmpty())
        return false;
    for (const QString &statement : probes) {
        if (!probeColumn(db, statement, error)) {
            if (failedStatement)
                *failedStatement = statement;
            return false;
        }
    }
    return true;
}

bool DatabaseSchema::createViews(QSqlDatabase db, QString *error)
{
    bool ok = true;
    const QStringList statements = SqlScript::statements(QStringLiteral(":/views.sql"), false);
    // The views are made anew at every start: one commit for all of them
    // instead of one for each statement, each waiting for the disk. A
    // statement that fails still leaves the others in place.
    Transaction transaction(db);
    for (const QString &statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            LV_LOG << "SQL ERROR" << q.lastError().text() << statement;
            if (ok && error)
                *error = q.lastError().text();
            ok = false;
        }
    }
    if (transaction.isActive() && !transaction.commit())
        ok = false;
    return ok && !statements.isEmpty();
}

bool DatabaseSchema::hasViews(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name IN "
                               "('ViewZelDocuments', 'ViewZelDetails', 'ViewZelCertificates')"))
        || !q.next())
        return false;
    return q.value(0).toInt() == 3;
}

bool DatabaseSchema::createVariables(QSqlDatabase db)
{
    return run(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS Variables (Name TEXT PRIMARY KEY, Value TEXT);"),
        "SQL ERROR");
}

bool DatabaseSchema::isBusy(const QSqlError &error)
{
    return stateOf(error) == FileState::Busy;
}

DatabaseSchema::FileState DatabaseSchema::stateOf(const QSqlError &error)
{
    // The driver gives SQLite's result code; an extended code keeps the
    // primary one in its low byte.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    // No code of SQLite's own: the driver could not be loaded or the
    // connection not made, which says nothing about the file.
    if (!ok)
        return FileState::Unreadable;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return FileState::Busy;
    case 1: // SQLITE_ERROR: a table or column the structure check needs is missing
    case 11: // SQLITE_CORRUPT
    case 17: // SQLITE_SCHEMA
    case 19: // SQLITE_CONSTRAINT
    case 20: // SQLITE_MISMATCH
    case 24: // SQLITE_FORMAT
    case 26: // SQLITE_NOTADB
        return FileState::Failed;
    default:
        // SQLITE_PERM, SQLITE_IOERR, SQLITE_CANTOPEN, SQLITE_NOLCK, a full
        // disk and the like: the file may be whole, so it is never set aside.
        return FileState::Unreadable;
    }
}

DatabaseSchema::FileState DatabaseSchema::inspectFile(const QString &path, QString *errorText)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        LV_LOG << "checkDbStructure(" << path << ") file not found";
        return FileState::Missing;
    }
    // Whatever else stands there (a folder) is for SQLite to refuse.

    const auto failure = [&path, errorText](const QSqlError &error) {
        LV_LOG << "checkDbStructure(" << path << ")" << error.nativeErrorCode() << error.text();
        if (errorText)
            *errorText = error.text();
        return stateOf(error);
    };
    bool ok = false;
    {
        PrivateConnection connection(path);
        QSqlDatabase db = connection.db();
        if (!db.open())
            return failure(db.lastError());
        run(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), "SQL ERROR");
        // The whole file's lock first: a file someone else holds shows here,
        // at once, and never as a probe that failed. A file that cannot take
        // a write lock at all (read-only, or not a database) is checked in a
        // plain transaction as before.
        QSqlError error;
        if (!runStatement(db, QStringLiteral("BEGIN EXCLUSIVE"), &error)) {
            if (isBusy(error))
                return failure(error);
            if (!runStatement(db, QStringLiteral("BEGIN"), &error))
                return failure(error);
        }
        migrate(db);
        QString failed;
        if (!probe(db, &failed, &error)) {
            run(db, QStringLiteral("ROLLBACK"), "SQL ERROR");
            LV_LOG << "checkDbStructure(" << path << ") table wrong format" << failed;
            // A probe that failed is a failed structure check, unless SQLite
            // says the file is in use or out of reach.
            const FileState state = failure(error);
            return state == FileState::Busy || !error.nativeErrorCode().isEmpty()
                ? state
                : FileState::Failed;
        }
        ok = runStatement(db, QStringLiteral("COMMIT"), &error);
        if (!ok) {
            run(db, QStringLiteral("ROLLBACK"), "SQL ERROR");
            return failure(error);
        }
    }
    LV_LOG << "checkDbStructure(" << path << ") OK!!!";
    return FileState::Passed;
}

bool DatabaseSchema::checkFile(const QString &path)
{
    return inspectFile(path) == FileState::Passed;
}

bool DatabaseSchema::isWhole(const QString &path)
{
    PrivateConnection connection(path);
    QSqlDatabase db = connection.db();
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs));
    if (!db.open())
        return false;
    QSqlQuery q(db);
    const bool whole = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
        && q.value(0).toString() == QLatin1String("ok");
    if (!whole)
        LV_LOG << "quick_check(" << path << ")"
               << (q.isValid() ? q.value(0).toString() : q.lastError().text());
    return whole;
}

bool DatabaseSchema::isHeldElsewhere(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    PrivateConnection connection(path);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return isBusy(db.lastError());
    QSqlError error;
    if (runStatement(db, QStringLiteral("BEGIN EXCLUSIVE"), &error)) {
        run(db, QStringLiteral("ROLLBACK"), "SQL ERROR");
        return false;
    }
    return isBusy(error);
}

bool DatabaseSchema::createFile(const QString &path, bool complete)
{
    // SQLite would create the file readable by everyone; the register is
    // the owner's alone unless an administrator shares it.
    DataPaths::createPrivateFile(path);
    PrivateConnection connection(path);
    QSqlDatabase db = connection.db();
    if (!db.open()) {
        LV_LOG << "cannot create" << path << db.lastError().text();
        return false;
    }
    run(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), "SQL ERROR");
    bool ok = createTables(db);
    if (complete) {
        ok = createViews(db) && ok;
        ok = createVariables(db) && ok;
    }
    return ok;
}
