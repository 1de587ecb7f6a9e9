#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// The register's file format: creation, upgrade, structure probes and views,
// each on a given connection, so the same code serves the program's own
// connection, the start-up check and a file staged for restore.
class DatabaseSchema
{
public:
    DatabaseSchema() = delete;

    // Runs ":/database.sql" (the four tables); a failing statement is logged
    // and the next one runs. True when every statement succeeded.
    static bool createTables(QSqlDatabase db);

    // Adds missing columns, then rebuilds ZelFrdo with ":/patch.sql" unless
    // it already has the current definition and nothing else of its own. The
    // rebuild runs under a savepoint, so it nests inside a caller's
    // transaction and a failure leaves ZelFrdo as it was. True when ZelFrdo
    // is (now) current.
    static bool migrate(QSqlDatabase db);

    // Runs the probes of ":/checkDbStructure.sql". On the first failing
    // probe returns false and gives the statement through failedStatement
    // and its error through error.
    static bool probe(
        QSqlDatabase db, QString *failedStatement = nullptr, QSqlError *error = nullptr);

    // Drops and recreates the three views; failing statements are logged,
    // the first one's error goes to *error.
    static bool createViews(QSqlDatabase db, QString *error = nullptr);

    // Whether each of the three views stands as a view (not a table planted
    // under its name, not missing).
    static bool hasViews(QSqlDatabase db);

    // CREATE TABLE IF NOT EXISTS Variables.
    static bool createVariables(QSqlDatabase db);

    // How long a statement waits for a lock another process or connection
    // holds on the file before it fails as busy: long enough for a passing
    // reader, short enough that start-up does not hang behind a holder.
    static constexpr int BusyWaitMs = 3000;

    // Whether an error is SQLite's "the file is in use" (SQLITE_BUSY or
    // SQLITE_LOCKED) rather than anything wrong with the file.
    static bool isBusy(const QSqlError &error);

    // Failed: the file is damaged or no register (SQLite says so, or the
    // structure check fails). Unreadable: it cannot be opened, locked, read
    // or written where it lies; nothing says it is damaged. Missing: nothing
    // stands at the path.
    enum class FileState { Passed, Busy, Failed, Unreadable, Missing };

    // What an error met while opening or checking a file says about it: Busy
    // for a file in use, Unreadable for a fault of the place (locking, I/O,
    // permissions, a full disk, and an error without SQLite's code: a
    // missing driver, a broken installation), Failed for a file SQLite calls
    // damaged or one that fails the structure check. Classified by SQLite's
    // primary result code.
    static FileState stateOf(const QSqlError &error);

    // Opens the file at path on a connection of its own, in exclusive
    // locking mode, takes the file's lock and runs the upgrade and the
    // probes in one transaction that is committed only when every probe
    // passes. A file that fails is left byte for byte as it was. A file
    // that another process or connection holds is Busy, never Failed, and is
    // not changed either; nor is one that is Unreadable. errorText receives
    // the error's text for Busy, Unreadable and Failed. Logs as
    // checkDbStructure.
    static FileState inspectFile(const QString &path, QString *errorText = nullptr);
    // inspectFile() == Passed.
    static bool checkFile(const QString &path);
    // Whether every page of the file reads as SQLite wrote it (its quick
    // check, read only): a copy cut short by a kill may pass the probes,
    // which read only the first rows.
    static bool isWhole(const QString &path);
    // Whether another process or connection holds a lock on the file now
    // (within BusyWaitMs). A missing file is not busy.
    static bool isHeldElsewhere(const QString &path);

    // Creates a new database file at path with the four tables (the file
    // may exist and be empty). With complete, also the views and the
    // Variables table. False when it cannot be opened or a statement fails.
    static bool createFile(const QString &path, bool complete);

    // Runs one statement on db; logs "what", the error and the statement on
    // failure.
    static bool run(QSqlDatabase db, const QString &statement, const char *what);
};
