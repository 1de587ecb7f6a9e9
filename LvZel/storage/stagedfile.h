#pragma once

#include <QString>

// A file written beside its target under a temporary name, which takes the
// target's name in one step only once it is complete: a write that fails
// (a full disk, a lost medium) leaves the old file as it was and no partial
// file behind.
class StagedFile
{
public:
    explicit StagedFile(const QString &target);
    // Removes the staged file unless it was committed.
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Whether the staged file could be created in the target's folder.
    bool isValid() const { return m_valid; }
    // Where to write (an empty, existing file, for writers that open the
    // path themselves).
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Gives the staged file the target's name, replacing the target.
    bool commit();

private:
    QString m_target;
    QString m_path;
    bool m_valid = false;
    bool m_committed = false;
    QString m_error;
};
