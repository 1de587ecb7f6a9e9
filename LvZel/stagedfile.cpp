/*
 * Replaces a file by way of a temporary one in the same folder. The constructor creates it, the
 * content goes into path(), and commit() renames it over the target; without a successful commit()
 * the destructor removes it and the target stays as it was.
 */
#include "stagedfile.h"

#include "lvlog.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// The same folder keeps the rename within one file system. For "/d/a.txt" the template is
// "/d/.a.txt.XXXXXX", whose X's QTemporaryFile replaces to get a free name.
QString stagingTemplate(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX");
}
} // namespace

StagedFile::StagedFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
    , m_file(stagingTemplate(target))
{
    m_file.setAutoRemove(true);
    m_valid = m_file.open();
    if (!m_valid) {
        m_error = m_file.errorString();
        return;
    }
    m_file.close();
    // The file gets the permissions a new file or the replaced one would
    // have, not the private ones of a temporary file.
    const QFileInfo old(m_target);
    m_file.setPermissions(old.exists() ? old.permissions()
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

StagedFile::~StagedFile()
{
    // After the rename the temporary name is no longer ours, so nothing may be removed under it.
    if (m_committed)
        m_file.setAutoRemove(false);
}

bool StagedFile::commit()
{
    // A repeated call after success returns true without renaming again; an object whose file
    // could not be created returns false.
    if (!m_valid || m_committed)
        return m_committed;
#ifdef Q_OS_WIN
    const bool renamed
        = MoveFileExW(reinterpret_cast<const wchar_t *>(path().utf16()),
              reinterpret_cast<const wchar_t *>(m_target.utf16()), MOVEFILE_REPLACE_EXISTING)
        != 0;
#else
    const bool renamed = std::rename(QFile::encodeName(path()).constData(),
                             QFile::encodeName(m_target).constData())
        == 0;
#endif
    if (!renamed) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        LV_LOG << "cannot rename" << path() << "to" << m_target << m_error;
        return false;
    }
    m_committed = true;
    return true;
}
