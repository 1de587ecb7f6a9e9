#include "singleinstance.h"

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
    if (m_memory.attach())
        m_memory.detach();
    m_held = m_memory.create(512, QSharedMemory::ReadWrite);
    return m_held;
}
