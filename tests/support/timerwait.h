#pragma once

// Waiting for the single-shot timers a window starts for itself, such as the
// designer's clearing of its edited mark after opening a template, without
// guessing how long a loaded machine takes to run them.

#include <QObject>
#include <QTest>
#include <QTimer>

namespace lvtest {

// Returns once every single-shot timer of at most intervalMs started before
// the call has fired (and whatever was posted before has been delivered): a
// timer of that interval started now falls due after them, and Qt fires due
// timers in the order they fall due. False when timeoutMs pass first.
inline bool waitForEarlierTimers(int intervalMs = 1, int timeoutMs = 10000)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(intervalMs, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, timeoutMs);
}

} // namespace lvtest
