#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lvtest {

// A private X server (Xvfb) for a test that runs programs on a display of
// their own, with xdotool to look at their windows and press keys there.
//
// The server counts as started only once it took a client and is still
// running after that, and the client saw this server's own screen size
// (it reached this server, not another one going down on the same number); a server that does not
// get there is stopped and another one tried, since a loaded machine may refuse the first. Without
// Xvfb or xdotool, ok() is false and reason() says why: the test skips.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool ok() const { return !m_display.isEmpty(); }
    QString reason() const { return m_reason; }
    // ":<number>".
    QString display() const { return m_display; }
    // The display, once the server has been seen taking a client again just
    // now; a server that went away is replaced first (empty when no other
    // one starts). For each program start.
    QString readyDisplay();

    // Runs xdotool with args on the display; its standard output.
    QByteArray xdotool(const QStringList &args) const;
    // The visible windows of a process, with their titles.
    QList<QPair<QString, QString>> windowsOf(qint64 pid) const;
    // Waits for a visible window of pid whose title contains titlePart.
    QString waitForWindow(qint64 pid, const QString &titlePart, int timeoutMs = 20000) const;
    void press(const QString &window, const QString &key) const;

private:
    void startServer();
    void stopServer();
    bool takesClients(const QString &display) const;

    QProcess m_server;
    QString m_display;
    QByteArray m_geometry; // "<width> <height>" of this server's screen
    QString m_reason;
};

} // namespace lvtest
