#include "datapaths.h"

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
    const QString base = product + when.toString(QStringLiteral("_hh-mm_dd-MM-yyyy"));
    QString candidate = folder.absoluteFilePath(base + QStringLiteral(".bak"));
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
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool DataPaths::makePrivateDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString absolute = info.absoluteFilePath();
    QDir().mkpath(QFileInfo(absolute).absolutePath());
#ifdef Q_OS_WIN
    return QDir().mkpath(absolute);
#else
    const QByteArray name = QFile::encodeName(absolute);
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
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
#endif
}
