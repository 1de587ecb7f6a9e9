// Loaded with LD_PRELOAD into a program that bench_startup starts, and only
// there: it reports when a window of the process first reaches the screen.
// Neither the program nor the bare floor program knows about it, so both are
// measured the same way and nothing of it ships.
//
// Every top-level widget reaches the screen through QBackingStore::flush
// (called from Qt Widgets into Qt Gui, so a preloaded definition takes the
// call). After the real flush, one line goes to the standard error stream:
//
//   lvprobe <CLOCK_MONOTONIC ns> splash
//   lvprobe <CLOCK_MONOTONIC ns> table <rows> <width>x<height>
//
// "table" is a main window with a visible table view, reported again only
// when its row count changed since the last report, so a window that first
// shows an empty table and fills it later is measured until it is full.

#include <QApplication>
#include <QBackingStore>
#include <QMainWindow>
#include <QSplashScreen>
#include <QTableView>
#include <QWindow>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

using RealFlush = void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &);

RealFlush realFlush()
{
    static const auto real = reinterpret_cast<RealFlush>(
        dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    return real;
}

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void emitLine(const char *text)
{
    // Straight to the descriptor: a program's message handler must not see
    // (or delay) the probe's lines.
    const ssize_t ignored = ::write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void report(QWindow *window)
{
    static bool splashSeen = false;
    static int lastRows = -2;
    const long long now = monotonicNs();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        char line[160];
        if (qobject_cast<QSplashScreen *>(top)) {
            if (splashSeen)
                return;
            splashSeen = true;
            std::snprintf(line, sizeof line, "lvprobe %lld splash\n", now);
            emitLine(line);
            return;
        }
        if (!qobject_cast<QMainWindow *>(top))
            return;
        for (QTableView *view : top->findChildren<QTableView *>()) {
            if (!view->isVisible() || !view->model())
                continue;
            const int rows = view->model()->rowCount();
            if (rows == lastRows)
                return;
            lastRows = rows;
            std::snprintf(line, sizeof line, "lvprobe %lld table %d %dx%d\n", now, rows,
                top->width(), top->height());
            emitLine(line);
            return;
        }
        return;
    }
}

} // namespace

void QBackingStore::flush(const QRegion &region, QWindow *window, const QPoint &offset)
{
    realFlush()(this, region, window, offset);
    report(window ? window : this->window());
}
