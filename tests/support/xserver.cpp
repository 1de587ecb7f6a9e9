#include "xserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace lvtest {

XServer::XServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        m_reason = QStringLiteral("Xvfb or xdotool is not installed");
        return;
    }
    for (int attempt = 0; attempt < 5 && m_display.isEmpty(); ++attempt)
        startServer();
}

XServer::~XServer()
{
    stopServer();
}

QString XServer::readyDisplay()
{
    if (ok() && m_server.state() == QProcess::Running && takesClients(m_display))
        return m_display;
    m_display.clear();
    for (int attempt = 0; attempt < 2 && m_display.isEmpty(); ++attempt)
        startServer();
    return m_display;
}

QByteArray XServer::xdotool(const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

QList<QPair<QString, QString>> XServer::windowsOf(qint64 pid) const
{
    QList<QPair<QString, QString>> out;
    const QList<QByteArray> ids
        = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(pid) })
              .split('\n');
    for (const QByteArray &id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        const QString window = QString::fromLatin1(id.trimmed());
        const QString name
            = QString::fromUtf8(xdotool({ QStringLiteral("getwindowname"), window })).trimmed();
        out << qMakePair(window, name);
    }
    return out;
}

QString XServer::waitForWindow(qint64 pid, const QString &titlePart, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const auto &w : windowsOf(pid))
            if (w.second.contains(titlePart))
                return w.first;
        QTest::qWait(100);
    }
    return QString();
}

void XServer::press(const QString &window, const QString &key) const
{
    xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
    xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key });
}

bool XServer::takesClients(const QString &display) const
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("xdotool"), { QStringLiteral("getdisplaygeometry") });
    if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return false;
    // The screen's size is this server's own: a server of another test that
    // is going down on the same number also answers, for a moment, and may
    // take the socket file of this one with it as it goes.
    return probe.readAllStandardOutput().trimmed() == m_geometry;
}

void XServer::startServer()
{
    stopServer();
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // A number drawn from a wide range, not the lowest free one: tests run
    // in parallel, and a server that is still going down removes its socket
    // and answers its last clients on the number a new server has just
    // taken, which then takes no client.
    int number = 0;
    for (int i = 0; i < 20; ++i) {
        const int candidate = 100 + int(QRandomGenerator::global()->bounded(800u));
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(candidate))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(candidate))) {
            number = candidate;
            break;
        }
    }
    if (number == 0) {
        m_reason = QStringLiteral("no free display number");
        return;
    }
    const QString display = QLatin1Char(':') + QString::number(number);
    const int width = 1024 + 2 * int(QRandomGenerator::global()->bounded(128u));
    m_geometry = QByteArray::number(width) + " 768";
    m_server.start(QStringLiteral("Xvfb"),
        { display, QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x768x24").arg(width), QStringLiteral("-nolisten"),
            QStringLiteral("tcp") });
    if (!m_server.waitForStarted(10000)) {
        m_reason = QStringLiteral("Xvfb did not start");
        return;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && m_server.state() == QProcess::Running) {
        // Twice with a pause between: a server that goes down right after
        // its first client (the number was taken after all) is no server.
        if (takesClients(display)) {
            QTest::qWait(200);
            if (m_server.state() == QProcess::Running && takesClients(display)) {
                m_display = display;
                return;
            }
        }
        QTest::qWait(200);
    }
    m_reason = QStringLiteral("Xvfb accepted no client on ") + display;
}

void XServer::stopServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

} // namespace lvtest
