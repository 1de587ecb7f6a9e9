#include "stagedfile.h"

#include "lvlog.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QString stagingName(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate(), 36);
}
} // namespace

StagedFile::StagedFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    // Created as any new file is (0666 less the umask, or what the folder's
    // default ACL says), not with a temporary file's owner-only mode: an
    // export is the user's to share as the umask allows.
    QFile file;
    for (int attempt = 0; attempt < 100 && !m_valid; ++attempt) {
        file.setFileName(stagingName(m_target));
        m_valid = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!m_valid && !file.exists())
            break; // not a taken name: the folder refuses new files
    }
    if (!m_valid) {
        m_error = file.errorString();
        return;
    }
    file.close();
    m_path = file.fileName();
    // A file that is replaced keeps its mode.
    const QFileInfo old(m_target);
    if (old.exists())
        QFile::setPermissions(m_path, old.permissions());
}

StagedFile::~StagedFile()
{
    if (m_valid && !m_committed)
        QFile::remove(m_path);
}

bool StagedFile::commit()
{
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
