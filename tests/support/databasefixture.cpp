#include "databasefixture.h"

#include "database.h"
#include "databaseschema.h"
#include "datapaths.h"
#include "producttypeinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace lvtest {

void DatabaseFixture::reset()
{
    Database::destroyInstance();
    Database::forgetPaths();
}

Database *DatabaseFixture::freshDatabase()
{
    reset();
    const QString organization = DataPaths::organizationName();
    const QString product = ProductTypeInfo::productName();
    // Remove the files before anything reads them: a "dataPath" left by an
    // earlier test must not decide where the fresh database goes.
    const QString settings = DataPaths::settingsDirectory(organization, product);
    QFile::remove(QDir(settings).filePath(QStringLiteral("settings.ini")));
    const QString data = DataPaths::defaultDataDirectory(organization, product);
    // The note of an earlier test's move too: without "dataPath" it would
    // send the start to that folder.
    for (const QString &name : { product + QStringLiteral(".db"), QStringLiteral("settings.ini"),
             product + QStringLiteral(".ini"), product + QStringLiteral(".datapath") })
        QFile::remove(QDir(data).filePath(name));
    // Kept and staged registers too: beside a missing register the start
    // would ask about them.
    for (const QString &name : QDir(data).entryList(
             { product + QStringLiteral("_*.bak"), QStringLiteral(".restore-*.db") },
             QDir::Files | QDir::Hidden))
        QFile::remove(QDir(data).filePath(name));
    if (!Database::createInstance(true))
        return nullptr;
    Database *db = Database::instance();
    if (db)
        migrateIniVariables(Database::legacyIniPath()); // creates Variables, as start-up does
    return db;
}

bool DatabaseFixture::createDatabaseFile(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return DatabaseSchema::createFile(path, true);
}

QString DatabaseFixture::dataDir()
{
    // The user store names another folder only when "dataPath" is set; the
    // program's own resolution decides.
    return Database::dataPath();
}

QString DatabaseFixture::settingsDir()
{
    return Database::settingsPath();
}

} // namespace lvtest
