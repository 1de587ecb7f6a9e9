#pragma once

// Small helpers of the benchmarks.

#include <QElapsedTimer>

namespace lvtest {

// Milliseconds since t was started, below a millisecond too.
inline double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace lvtest
