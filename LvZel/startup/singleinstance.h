#pragma once

#include <QSharedMemory>
#include <QString>

#include <memory>

class QLockFile;

// Keeps a second copy of the program from starting: a shared memory segment
// under a fixed key held for the whole run, and a lock file in the data
// directory, which also meets a copy of another session or account (whose
// segment keys differ) that uses the same register.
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

    // Takes the lock file at path for the whole run. A lock that a killed
    // copy left behind (its process is gone) is taken over. False only when
    // a running copy holds it; a folder where no lock file can be made
    // (read-only) does not stop the program.
    bool tryLockFile(const QString &path);

    bool isHeld() const { return m_held; }
    // The host the lock file names, when tryLockFile() was refused by a copy
    // running on another computer; empty otherwise.
    QString otherComputer() const { return m_otherComputer; }
    // What the user is told when the program may not start: a copy on
    // another computer is named by the data directory it uses.
    QString refusalText(const QString &dataDirectory) const;
    QString errorString() const { return m_memory.errorString(); }

private:
    QSharedMemory m_memory;
    std::unique_ptr<QLockFile> m_lockFile;
    bool m_held = false;
    QString m_otherComputer;
};
