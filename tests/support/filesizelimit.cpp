/*
 * Lowers the process's soft file size limit and ignores SIGXFSZ on construction, then puts both
 * back on destruction.
 */
#include "filesizelimit.h"

namespace lvtest {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    m_haveSaved = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!m_haveSaved)
        return;
    rlimit small = m_saved;
    // Only the soft limit moves: an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_haveSaved)
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace lvtest
