/*
 * Answers HTTP requests from a table of routes, driven by socket signals. onReadyRead() gathers a
 * request head, logs it and calls respond(), at once or after the route's delay. respond() writes
 * the head and records a Transfer, which writeMore() sends piece by piece as the socket drains, or
 * drip() byte by byte on a timer. A socket's entry in m_buffers marks it as live, and its entry in
 * m_transfers exists while an answer is being sent. All of this state belongs to the serving
 * thread, so with serveFromThread() it may be read again after stop().
 */
#include "httpfixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

namespace {
HttpFixture::Route notFound()
{
    HttpFixture::Route route;
    route.status = 404;
    route.body = "not found";
    return route;
}
// Raw deflate of 1 MiB of zeros, ended by a full flush: it starts and ends
// on a byte boundary and refers to nothing before it, so any number of
// copies in a row is a valid stream of that many MiB.
QByteArray deflatedMiBOfZeros()
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream {};
    // Negative window bits give raw deflate without a zlib head or trailer, which the gzip
    // wrapping in gzipBomb() needs.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // The 64 spare bytes leave room for the flush marker, as the single deflate() call below has
    // to take all the input.
    QByteArray out(int(deflateBound(&stream, uLong(zeros.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.truncate(out.size() - int(stream.avail_out));
    deflateEnd(&stream);
    return out;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

} // namespace

// Compresses one MiB once and repeats the result, so neither the inflated data nor its checksum is
// ever worked out in full.
HttpFixture::Route HttpFixture::gzipBomb(int inflatedMiB)
{
    const QByteArray segment = deflatedMiBOfZeros();
    const uLong segmentCrc = crc32(crc32(0, nullptr, 0),
        reinterpret_cast<const Bytef *>(QByteArray(1 << 20, '\0').constData()), 1u << 20);
    uLong crc = crc32(0, nullptr, 0);
    // The gzip head: deflate, no name, no time, Unix.
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    body.reserve(body.size() + segment.size() * inflatedMiB + 16);
    for (int i = 0; i < inflatedMiB; ++i) {
        body += segment;
        // Gives the checksum of the joined data from the two checksums and the length of the
        // second part, 1 MiB of inflated zeros, not the length of the compressed segment.
        crc = crc32_combine(crc, segmentCrc, 1 << 20);
    }
    // An empty last block, then the checksum and the length (mod 2^32).
    body += QByteArray("\x03\x00", 2);
    body += littleEndian32(quint32(crc));
    // For 3 MiB this is 3 << 20 = 3145728. The shift is done in 64 bits and then cut to 32, so
    // 4096 MiB gives 0, as the gzip trailer wants.
    body += littleEndian32(quint32(quint64(inflatedMiB) << 20));

    Route route;
    route.body = body;
    route.extraHeaders = "Content-Encoding: gzip\r\n";
    return route;
}

HttpFixture::HttpFixture()
{
    // A child, so that it goes along to a serving thread; as a member it is
    // destroyed before the parent would delete it.
    m_server.setParent(this);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onNewConnection);
    // Port 0 lets the system pick a free port, so fixtures running side by side do not collide.
    m_server.listen(QHostAddress::LocalHost, 0);
    // Kept because serverPort() gives 0 once the server is closed, while baseUrl() still has to
    // name the port.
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

// Counts exact matches with GET alone. The log holds paths without their query, so path must not
// carry one either.
int HttpFixture::requestCount(const QString &path) const
{
    return m_requests.count(QStringLiteral("GET ") + path);
}

QList<QByteArray> HttpFixture::headerValues(const QByteArray &name) const
{
    const QByteArray prefix = name.toLower() + ':';
    QList<QByteArray> values;
    for (const QList<QByteArray> &lines : m_headerLines) {
        QByteArray value;
        // No break here: when a request repeats a header, its last value counts.
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith(prefix))
                value = line.mid(prefix.size()).trimmed();
        values << value;
    }
    return values;
}

QByteArray HttpFixture::lastHost() const
{
    const QList<QByteArray> hosts = headerValues("Host");
    return hosts.isEmpty() ? QByteArray() : hosts.last();
}

void HttpFixture::stop()
{
    if (m_thread) {
        QThread *caller = QThread::currentThread();
        // An object can be moved only from the thread it lives in, so the move back runs over
        // there. The call blocks until that is done, and would deadlock if stop() were called from
        // the serving thread itself.
        QMetaObject::invokeMethod(
            this,
            [this, caller] {
                dropConnections();
                moveToThread(caller);
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        // A QThread must have finished before it is deleted.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        return;
    }
    dropConnections();
}

void HttpFixture::serveFromThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    // Must be called from the thread the fixture lives in. The server and its sockets move along
    // as children, and connections arriving before the new event loop runs wait for it.
    moveToThread(m_thread);
    m_thread->start();
}

void HttpFixture::dropConnections()
{
    m_server.close();
    // A copy of the keys, because abort() can emit disconnected, whose handler removes the socket
    // from m_buffers during the loop.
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
    // One signal may stand for several waiting connections, so the queue is emptied.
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

// A head may arrive in several parts; nothing happens until the blank line that ends it is there.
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
    // Splitting at '\n' leaves a '\r' at the end of the line, which trimmed() takes off.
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
    m_requests << QString::fromLatin1(requestLine.value(0)) + QLatin1Char(' ') + path;
    m_headerLines << lines.mid(1);
    // Emitted before the route is looked up, so a directly connected slot can still change the
    // answer to this request.
    emit requested(path);

    const Route route = m_routes.value(path, notFound());
    if (route.hang)
        return;
    if (route.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [this, guard, path] {
            // The guard covers a deleted socket, the m_buffers check one that has disconnected but
            // still awaits deletion.
            if (guard && m_buffers.contains(guard))
                respond(guard, path);
        });
        return;
    }
    respond(socket, path);
}

void HttpFixture::respond(QTcpSocket *socket, const QString &path)
{
    // Looked up anew, so a route changed during the delay takes effect.
    const Route route = m_routes.value(path, notFound());
    // An endless body has no length to announce, so it must be chunked.
    const bool chunked = route.chunked || route.repeat < 0;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Scripted\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(route.body.size() * route.repeat) + "\r\n";
    head += "Connection: close\r\n";
    head += route.extraHeaders;
    head += "\r\n";
    socket->write(head);

    Transfer transfer;
    transfer.path = path;
    transfer.chunk = route.body;
    transfer.remaining = route.repeat;
    transfer.chunked = chunked;
    // An empty body cannot drip: drip() divides by its size.
    transfer.dripping = route.dripMs > 0 && !chunked && !route.body.isEmpty();
    transfer.dripLength = route.body.size() * route.repeat;
    m_transfers.insert(socket, transfer);
    if (!transfer.dripping) {
        writeMore(socket);
        return;
    }
    // The timer goes with the socket.
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, this, [this, socket, timer] {
        if (!drip(socket))
            timer->stop();
    });
    timer->start(route.dripMs);
}

bool HttpFixture::drip(QTcpSocket *socket)
{
    auto it = m_transfers.find(socket);
    if (it == m_transfers.end())
        return false;
    // The position wraps at the end of the body: with "abc" sent twice, byte 4 is 4 % 3 = 1, so
    // 'b'.
    socket->write(it->chunk.mid(int(it->dripped % it->chunk.size()), 1));
    ++it->dripped;
    ++m_sent[it->path];
    if (it->dripped < it->dripLength)
        return true;
    m_transfers.erase(it);
    socket->disconnectFromHost();
    return false;
}

// Called first by respond() and then whenever the socket has written something. It returns once
// 256 KiB are waiting and goes on from the saved offset next time.
void HttpFixture::writeMore(QTcpSocket *socket)
{
    auto it = m_transfers.find(socket);
    if (it == m_transfers.end() || it->dripping)
        return;
    // A chunk of length zero would end a chunked answer, so an empty body is never sent as one.
    if (it->chunk.isEmpty())
        it->remaining = 0;
    // Keep a little in flight, in pieces of 64 KiB at most, so a client that
    // aborts stops the sending.
    while (it->remaining != 0 && socket->bytesToWrite() < 256 * 1024) {
        // The size goes out once per copy, before its first piece: a body of 100000 bytes gives
        // "186a0", then pieces of 65536 and 34464 bytes.
        if (it->chunked && it->offset == 0)
            socket->write(QByteArray::number(it->chunk.size(), 16) + "\r\n");
        const QByteArray piece = it->chunk.mid(it->offset, 64 * 1024);
        socket->write(piece);
        m_sent[it->path] += piece.size();
        it->offset += piece.size();
        if (it->offset < it->chunk.size())
            continue;
        if (it->chunked)
            socket->write("\r\n");
        it->offset = 0;
        // A negative count is left alone, which keeps an endless body going.
        if (it->remaining > 0)
            --it->remaining;
    }
    if (it->remaining == 0) {
        if (it->chunked)
            socket->write("0\r\n\r\n");
        // Erased first, so a later bytesWritten finds nothing to send; disconnectFromHost() still
        // lets the waiting bytes out.
        m_transfers.erase(it);
        socket->disconnectFromHost();
    }
}
