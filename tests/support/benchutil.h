#pragma once

// Small helpers of the benchmarks.

#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

namespace lvtest {

// Milliseconds since t was started, below a millisecond too.
inline double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Peak memory of one stretch of work: resetPeakRss() lowers the process's
// high-water mark to what it holds now (glibc's malloc_trim, then Linux's
// clear_refs), and
// peakRssSinceResetMiB() reads the mark back. ru_maxrss cannot be reset, so
// a benchmark that fills a large register first needs these to tell what
// the step it measures took. False when the mark could not be lowered.
inline bool resetPeakRss()
{
    // Freed heap first goes back to the system, so the mark starts from what
    // the process really holds, not from what an earlier step left cached.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// AddressSanitizer pads every allocation and keeps freed memory in
// quarantine: a bound on the memory a step takes means nothing under it.
constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

inline double peakRssSinceResetMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace lvtest
