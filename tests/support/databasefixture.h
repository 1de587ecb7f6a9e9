#pragma once

#include <QString>

class Database;

namespace lvtest {

// The database object for tests. Each test process already has its own
// HOME and XDG folders (testenvironment.h), so the data directory is
// $XDG_DATA_HOME/LvSoftware and the settings directory
// $XDG_CONFIG_HOME/LvSoftware of that process.
class DatabaseFixture
{
public:
    DatabaseFixture() = delete;

    // Destroys the database object (writing its settings stores out) and
    // forgets the resolved folders, so the next use resolves them again.
    static void reset();

    // reset(), removes the database file, the settings files, the legacy
    // INI file and the kept or staged registers (".bak", ".restore-*.db") of
    // the data and settings directories, then creates a new
    // database object with the structure check (a new empty register
    // database with its views and the Variables table). Fails the calling
    // test (returns null) when that does not work.
    static Database *freshDatabase();

    // Creates a new, complete register database file at path (tables, views,
    // Variables) on a connection of its own, e.g. for benchmarks that fill a
    // file before the program opens it. An existing file is replaced.
    static bool createDatabaseFile(const QString &path);

    // The folders as the program resolves them in this process.
    static QString dataDir();
    static QString settingsDir();
};

} // namespace lvtest
