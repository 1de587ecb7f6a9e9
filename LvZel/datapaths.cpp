/*
 * Derives directories from the places where QSettings and QStandardPaths keep things, picks a free
 * backup name, and compares two paths by the file they lead to. The directory and backup functions
 * only return paths; creating what they name is left to the caller.
 */
#include "datapaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

QString DataPaths::organizationName()
{
    return QStringLiteral("LvSoftware");
}

QString DataPaths::settingsDirectory(const QString &organization, const QString &application)
{
    // The probe exists only to be asked for its fileName(). The application names the ini file
    // itself, so two applications of one organization get the same directory.
    const QSettings probe(QSettings::IniFormat, QSettings::UserScope, organization, application);
    return QFileInfo(probe.fileName()).absolutePath();
}

QString DataPaths::defaultDataDirectory(const QString &organization, const QString &application)
{
#ifdef Q_OS_WIN
    const QSettings probe(QSettings::IniFormat, QSettings::SystemScope, organization, application);
    return QFileInfo(probe.fileName()).absolutePath();
#else
    Q_UNUSED(application)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).absoluteFilePath(organization);
#endif
}

QString DataPaths::timestampedBackupPath(
    const QString &dir, const QString &product, const QDateTime &when)
{
    const QDir folder(dir);
    // The name is exact to the minute, so a second backup within 14:07 finds "_14-07_….bak" taken
    // and gets "_14-07_…_2.bak", then "_3".
    const QString base = product + when.toString(QStringLiteral("_hh-mm_dd-MM-yyyy"));
    QString candidate = folder.absoluteFilePath(base + QStringLiteral(".bak"));
    // exists() follows links and is false for a dangling one, hence the separate link test.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder.absoluteFilePath(
            base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".bak"));
    return candidate;
}

bool DataPaths::isSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // stat() follows links, so a link and its target compare equal. A path that cannot be read
    // gives false, even when compared with itself.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
