#include "singleinstance.h"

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
