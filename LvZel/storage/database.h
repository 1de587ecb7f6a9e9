#pragma once

#include "openresult.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;
class QSqlQuery;
class QSqlTableModel;

// The one process-wide database object: it resolves the per-user settings
// directory and the data directory, owns the three settings stores, the
// SQLite connection to the register's database file (the default connection)
// and a cache of shared table models. It never asks the user anything:
// opening answers what it found (OpenResult), and the start-up asks.
//
// Every operation is static, so callers may write Database::query(...) or
// Database::instance()->query(...). query(), tableModel(), variable() and
// setVariable() create the object first when none exists, as instance()
// does; the others work on whatever the default connection is and fail with
// a log entry when it is closed.
class Database
{
public:
    // One attempt to open the register, asking nobody: the object is
    // created when the register opens (see OpenResult for what else may be
    // found); nothing of a file that is busy, damaged or cannot be opened is
    // changed. An existing object is kept and answered as it stands.
    static OpenResult open(bool checkStructure = true);
    // After Damaged: sets the file aside as a time-stamped ".bak" in the data
    // directory and opens a new empty register in its place. A file another
    // holder took meanwhile is looked at again, as open() does.
    static OpenResult replaceDamaged(bool checkStructure = true);
    // After Leftover: puts the leftover in the register's place (a staged
    // copy by its name, a kept ".bak" as a copy, so that the kept file
    // stays), then opens it as open() does.
    static OpenResult takeLeftover(const QString &leftover, bool checkStructure = true);
    // After Leftover: opens a new empty register; the leftover stays.
    static OpenResult startEmpty();
    // What opening found and tidied beside the register (a second name of
    // it removed, a staged copy kept), for the debug log once it is in
    // place; emptied by the call.
    static QStringList takeOpeningNotes();
    // open() as a yes or no: whether the object exists after; a later call
    // does nothing. Nobody is asked; the start-up asks (it calls open() and
    // the steps above).
    static bool createInstance(bool checkStructure = true);
    // The object; created with the structure check when none exists yet
    // (null only when the register could not be opened).
    static Database *instance();
    static bool hasInstance();
    // Closes the connection, writes the settings stores out and deletes them,
    // deletes the object. Safe to call more than once; a store that was used
    // again after the object was gone is written out and deleted here too.
    static void destroyInstance();

    // Resolves both directories, creates them when missing, and creates the
    // three settings stores. Runs once per process (see forgetPaths()). A
    // data folder the settings name but that cannot be used as it stands
    // (see DataFolderIssue) is not created: the start-up asks first.
    static void initPaths();

    // Why the data folder the settings lead to is no place to start in yet.
    enum class DataFolderIssue {
        None,
        // "dataPath" names a folder that does not exist (a share or a stick
        // that is not mounted).
        Missing,
        // "dataPath" is no absolute path.
        NotAbsolute,
        // No "dataPath" is stored, but the data were moved to another folder
        // (the default folder holds a note naming it): the settings file
        // lost the setting.
        Unnamed,
    };
    static DataFolderIssue dataFolderIssue();
    // The folder the issue is about: the stored "dataPath", or the folder
    // the note names.
    static QString dataFolderInQuestion();
    // For this run only, uses folder as the data directory (empty: the
    // default one), whatever the settings say. Only when no object exists.
    static void useDataFolder(const QString &folder);
    // Stores folder as "dataPath" (checked on the disk) and uses it. False
    // when the setting could not be written; the folder is used all the
    // same for this run.
    static bool adoptDataFolder(const QString &folder);
    // The data directory used when the settings name none (absolute).
    static QString defaultDataFolder();
    // The data directory (absolute): "dataPath" of the user store, or the
    // default data directory (DataPaths::defaultDataDirectory()).
    static QString dataPath();
    // The per-user settings directory (absolute, no trailing separator).
    static QString settingsPath();
    // dataPath() + "/" + product name + ".db".
    static QString databaseFilePath();
    // dataPath() + "/" + product name + ".ini" (the legacy INI file).
    static QString legacyIniPath();

    // The settings stores; callers use them directly (begin and end their
    // own groups) and never delete them. Never null once the paths are
    // resolved, also during shut-down after destroyInstance().
    static QSettings *settings();
    static QSettings *dataSettings();
    static QSettings *productSettings();

    // Drops the resolved directories and the stores so that the next use
    // resolves them again from the environment. Only when no object exists.
    static void forgetPaths();

    // Closes the connection; the object stays.
    static void close();
    static bool isOpen();
    // Whether the open register takes writes: a change made and rolled back
    // at once. False for a read-only file or folder (SQLite then opens the
    // file for reading only, or cannot create its journal beside it).
    static bool isWritable();

    // Executes an already prepared query; logs failures.
    static bool exec(QSqlQuery &query);
    // Runs sql on the connection and returns the query whether or not it
    // succeeded; the caller deletes it on every path. Logs failures.
    static QSqlQuery *query(const QString &sql);

    // Adds missing columns and rebuilds ZelFrdo (default connection).
    static bool migrate();
    // Drops and recreates the three views (default connection); the first
    // failure's words in *error.
    static bool createViews(QString *error = nullptr);

    // The shared model of a table or view (exact, case-sensitive name): the
    // same object for every caller; not selected, filtered or sorted here.
    // Never deleted. Null only when the object cannot be created.
    static QSqlTableModel *tableModel(const QString &name);

    // Value of the first Variables row whose Name matches name under SQL LIKE.
    static QString variable(const QString &name);
    // Insert-or-replace of (name, value) into Variables; false (logged) when
    // the write failed.
    static bool setVariable(const QString &name, const QString &value);

    // Distinct trimmed non-empty values of the listed columns of a table,
    // most frequent first (or by lower-case text when alphabetical); at most
    // limit values when limit > 0. Table and column names come from the
    // program's code and are written as quoted identifiers.
    static QStringList columnsValues(
        const QString &table, const QStringList &columns, int limit = 0, bool alphabetical = false);
    static QStringList columnValues(
        const QString &table, const QString &column, int limit = 0, bool alphabetical = false);

    // Writes a consistent copy of the open database to destination.
    // Refuses the database file itself; an existing destination is replaced
    // only once a complete copy exists beside it.
    static bool backup(const QString &destination);
    // Replaces the database by a copy of source once that copy has passed
    // the upgrade and the structure check; the replaced file is kept as a
    // time-stamped ".bak" in the data directory. The ".bak" is made first (a
    // hard link, or a complete copy), then the copy is renamed over the
    // database file, so the file's name never stands empty.
    static bool restore(const QString &source);
    // Runs hook between those two steps of restore() (nothing once hook is
    // empty): where a test stops a restore as a killed process would.
    static void setRestoreStepHook(std::function<void()> hook);

private:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The last step of every opening: connects to the file now in place,
    // takes its lock and makes the object.
    static OpenResult connect();
    // Opening steps: register the driver, open, exclusive locking mode.
    // False with the driver's words in *error when the file cannot be opened.
    bool openConnection(QString *error = nullptr);
    bool openExisting();
    // Takes the file's exclusive lock, which the exclusive locking mode then
    // keeps; false only when another process or connection holds the file.
    bool takeLock(QString *error);

    QSqlDatabase m_db;
    QMap<QString, QSqlTableModel *> m_models;
};

// Upgrades and checks the file at path on a connection of its own. The
// upgrade and the probes run in one transaction that is committed only when
// every probe passes, so a failing file is left byte for byte as it was.
bool checkDbStructure(const QString &path);

// Moves the values of group "Data" of the legacy INI file into Variables and
// creates the Variables table when missing.
void migrateIniVariables(const QString &iniPath);
