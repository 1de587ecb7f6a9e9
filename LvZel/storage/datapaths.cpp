/*
 * Works out where the program's settings and data lie, and creates folders and files there that
 * only their owner can use. The default data folder can hold a small note naming the folder the
 * data were moved to: writeRelocationNote() keeps it and relocatedDataFolder() reads it back, both
 * finding it through relocationNotePath(). No state is kept between calls; each answer comes from
 * the arguments, the environment and the disk.
 */
#include "datapaths.h"

#include "savefilecommit.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

QString DataPaths::organizationName()
{
    return QStringLiteral("LvSoftware");
}

QString DataPaths::applicationName()
{
    return QStringLiteral("LvZel");
}

QString DataPaths::settingsDirectory(const QString &organization, const QString &application)
{
    // Built only to ask Qt where the INI file would lie; no value is read or written through it.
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
    // Outside Windows the folder is named after the organization alone.
    return QDir(base).absoluteFilePath(organization);
#endif
}

QString DataPaths::timestampedBackupPath(
    const QString &dir, const QString &product, const QDateTime &when)
{
    const QDir folder(dir);
    const QString base = product + when.toString(QStringLiteral("_hh-mm_dd-MM-yyyy"));
    QString candidate = folder.absoluteFilePath(base + QStringLiteral(".bak"));
    // exists() follows links and is false for a dangling one, so isSymLink() keeps such a name
    // from being taken as free. A second backup within the same minute ends in "_2.bak", a third
    // in "_3.bak".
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
    // stat() follows links, so a link and its target count as the same file; a path that cannot be
    // examined equals nothing.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString DataPaths::relocationNotePath(const QString &defaultDir)
{
    return QDir(defaultDir).filePath(applicationName() + QStringLiteral(".datapath"));
}

QString DataPaths::relocatedDataFolder(const QString &defaultDir)
{
    QFile note(relocationNotePath(defaultDir));
    if (!note.open(QIODevice::ReadOnly))
        return QString();
    const QString folder = QString::fromUtf8(note.readAll()).trimmed();
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QString();
    const QString absolute = QDir::cleanPath(folder);
    // The text comparison works even for folders that do not exist; isSameFile() adds those
    // reached through a link. A note that leads back to the default folder counts as no move.
    if (absolute == QDir::cleanPath(QDir(defaultDir).absolutePath())
        || isSameFile(absolute, defaultDir))
        return QString();
    return absolute;
}

bool DataPaths::writeRelocationNote(
    const QString &defaultDir, const QString &folder, QString *error)
{
    const QString note = relocationNotePath(defaultDir);
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (absolute == QDir::cleanPath(QDir(defaultDir).absolutePath())
        || isSameFile(absolute, defaultDir)) {
        // Data back in the default folder need no note, and one that is already absent counts as
        // success.
        if (!QFileInfo::exists(note) || QFile::remove(note))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(note);
        return false;
    }
    if (!QFileInfo(defaultDir).isDir() && !makePrivateDirectory(defaultDir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(defaultDir);
        return false;
    }
    return writeWholeFile(note, absolute.toUtf8() + '\n', error);
}

bool DataPaths::makePrivateDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString absolute = info.absoluteFilePath();
    // Parent folders get the ordinary permissions; only the last folder is made private.
    QDir().mkpath(QFileInfo(absolute).absolutePath());
#ifdef Q_OS_WIN
    return QDir().mkpath(absolute);
#else
    const QByteArray name = QFile::encodeName(absolute);
    // The folder may have appeared since the check above; it is then accepted with the permissions
    // it has.
    if (::mkdir(name.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    // The umask may have taken bits the owner needs.
    ::chmod(name.constData(), 0700);
    return true;
#endif
}

bool DataPaths::createPrivateFile(const QString &path)
{
#ifdef Q_OS_WIN
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
#else
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL leaves an existing file's content and permissions alone, and that case is reported as
    // success.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
#endif
}
