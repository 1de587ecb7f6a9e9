#include "singleinstance.h"

#include "lvlog.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

QString SingleInstance::keyFor(const QString &productName)
{
    return QStringLiteral("7c3e91d4-5b0a-4f62-8d1e-") + productName;
}

SingleInstance::SingleInstance(const QString &key)
    : m_memory(key)
{
}

SingleInstance::~SingleInstance()
{
    m_lockFile.reset();
    if (m_memory.isAttached())
        m_memory.detach();
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    // On Unix a segment outlives a process that was killed or crashed. Attach
    // and detach: the last detach removes a segment nobody else holds, while
    // a segment a running copy holds survives and create() below fails.
    // A copy that is just going away may hold it a moment longer, so look
    // again a few times before refusing.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        if (m_memory.attach())
            m_memory.detach();
        m_held = m_memory.create(512, QSharedMemory::ReadWrite);
        if (m_held || m_memory.error() != QSharedMemory::AlreadyExists)
            break;
    }
    return m_held;
}

bool SingleInstance::tryLockFile(const QString &path)
{
    if (m_lockFile && m_lockFile->isLocked())
        return true;
    m_lockFile = std::make_unique<QLockFile>(path);
    // A lock whose process is gone is stale at once. A running holder keeps
    // its lock however old it is: Qt then also finds the holder's own lock
    // on the file and leaves it.
    if (m_lockFile->tryLock(300))
        return true;
    const QLockFile::LockError error = m_lockFile->error();
    if (error == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        m_lockFile->getLockInfo(&pid, &host, &application);
        LV_LOG << "the data directory is in use by" << pid << host << application;
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            m_otherComputer = host;
        return false;
    }
    LV_LOG << "no lock file in the data directory" << path << error;
    return true;
}

QString SingleInstance::refusalText(const QString &dataDirectory) const
{
    if (!m_otherComputer.isEmpty())
        return QStringLiteral(
            "Приложение уже запущено на компьютере %1 с той же папкой данных:\n%2\n"
            "Одновременный запуск нескольких копий приложения запрещён.")
            .arg(m_otherComputer, QDir::toNativeSeparators(dataDirectory));
    return QStringLiteral("Приложение уже запущено на этом компьютере!\n"
                          "Одновременный запуск нескольких копий приложения запрещён.");
}
