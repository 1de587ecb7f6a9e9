#pragma once

#include <csignal>

#include <sys/resource.h>

namespace lvtest {

// Stands for a full disk: while it lives, no file this process writes may
// grow past the given size, and a write past it fails instead of ending the
// process with SIGXFSZ. The limit and the signal's handler are put back when
// it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit was set (check it with QVERIFY).
    bool isSet() const { return m_set; }

private:
    rlimit m_saved {};
    bool m_haveSaved = false;
    bool m_set = false;
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace lvtest
