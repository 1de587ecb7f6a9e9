#pragma once

#include <QSharedMemory>
#include <QString>

// Keeps a second copy of the program from starting: a shared memory segment
// under a fixed key held for the whole run.
class SingleInstance
{
public:
    // The fixed key: a 24-character identifier followed by the product name.
    static QString keyFor(const QString &productName);

    explicit SingleInstance(const QString &key);
    ~SingleInstance();

    // Creates the segment (512 bytes). A segment that a crashed or killed
    // copy left behind, held by no process, is removed first; one that a
    // running copy holds stays, and then this returns false.
    bool tryAcquire();

    bool isHeld() const { return m_held; }
    QString errorString() const { return m_memory.errorString(); }

private:
    QSharedMemory m_memory;
    bool m_held = false;
};
