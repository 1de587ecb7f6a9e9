#include "httpfixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
HttpFixture::Route notFound()
{
    HttpFixture::Route route;
    route.status = 404;
    route.body = "not found";
    return route;
}
} // namespace

HttpFixture::HttpFixture()
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
}

HttpFixture::~HttpFixture()
{
    stop();
}

QString HttpFixture::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpFixture::setRoute(const QString &path, const Route &route)
{
    m_routes.insert(path, route);
}

void HttpFixture::serve(const QString &path, const QByteArray &body, int status)
{
    Route route;
    route.status = status;
    route.body = body;
    setRoute(path, route);
}

void HttpFixture::removeRoute(const QString &path)
{
    m_routes.remove(path);
}

int HttpFixture::requestCount(const QString &path) const
{
    return m_requests.count(QStringLiteral("GET ") + path);
}

void HttpFixture::stop()
{
    m_server.close();
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
    m_buffers.clear();
    m_transfers.clear();
}

quint16 HttpFixture::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpFixture::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { writeMore(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_transfers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpFixture::onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);

    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QString path = QString::fromLatin1(requestLine.value(1));
    // A request through a proxy may carry the whole URL.
    if (path.startsWith(QLatin1String("http://"))) {
        const int slash = path.indexOf(QLatin1Char('/'), 7);
        path = slash < 0 ? QStringLiteral("/") : path.mid(slash);
    }
    const int query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("host:"))
            m_lastHost = line.mid(5).trimmed();
    m_requests << QString::fromLatin1(requestLine.value(0)) + QLatin1Char(' ') + path;

    const Route route = m_routes.value(path, notFound());
    if (route.hang)
        return;
    if (route.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [this, guard, path] {
            if (guard && m_buffers.contains(guard))
                respond(guard, path);
        });
        return;
    }
    respond(socket, path);
}

void HttpFixture::respond(QTcpSocket *socket, const QString &path)
{
    const Route route = m_routes.value(path, notFound());
    const qint64 length = route.body.size() * route.repeat;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Scripted\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n";
    head += route.extraHeaders;
    head += "\r\n";
    socket->write(head);

    Transfer transfer;
    transfer.path = path;
    transfer.chunk = route.body;
    transfer.remaining = route.repeat;
    m_transfers.insert(socket, transfer);
    writeMore(socket);
}

void HttpFixture::writeMore(QTcpSocket *socket)
{
    auto it = m_transfers.find(socket);
    if (it == m_transfers.end())
        return;
    // Keep a little in flight, so a client that aborts stops the sending.
    while (it->remaining > 0 && socket->bytesToWrite() < 256 * 1024) {
        socket->write(it->chunk);
        m_sent[it->path] += it->chunk.size();
        --it->remaining;
    }
    if (it->remaining == 0) {
        m_transfers.erase(it);
        socket->disconnectFromHost();
    }
}
