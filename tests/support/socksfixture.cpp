/*
 * Plays the proxy side of SOCKS5 for each client socket and joins it to a second socket connected
 * to the fixed loopback port. A client's entry in m_clients holds its stage, unread bytes and
 * upstream socket; onReadyRead moves it from greeting through password and request to relaying.
 * drop is the one place that removes an entry and both sockets. Everything runs on signals, so the
 * thread's event loop must be running.
 */
#include "socksfixture.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

SocksFixture::SocksFixture(quint16 targetPort)
    : m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SocksFixture::onNewConnection);
    // Port 0 lets the system choose a free port, which is known only after listen.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
}

SocksFixture::~SocksFixture()
{
    m_server.close();
    // A copy of the keys, because drop erases from m_clients during the loop. Dropping here also
    // cuts the signals before the members they use are destroyed.
    const auto sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets)
        drop(socket);
}

void SocksFixture::onNewConnection()
{
    // One signal can stand for several waiting connections, so all are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_clients.insert(socket, Client());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

// May be called again for the same socket; the missing entry then ends it. The entry goes before
// abort, which can emit disconnected, and deleteLater is needed because the call may come from the
// socket's own signal.
void SocksFixture::drop(QTcpSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    QTcpSocket *upstream = it->upstream;
    m_clients.erase(it);
    if (upstream) {
        upstream->disconnect(this);
        upstream->abort();
        upstream->deleteLater();
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Messages may arrive in pieces or joined: each stage returns until its message is complete,
// leaving the bytes in the buffer, and otherwise falls through to the next.
void SocksFixture::onReadyRead(QTcpSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = *it;
    client.buffer += socket->readAll();
    QByteArray &b = client.buffer;

    // Greeting: version 5, the methods offered. Ask for user and password.
    if (client.stage == 0) {
        if (b.size() < 2 || b.size() < 2 + quint8(b[1]))
            return;
        const QByteArray methods = b.mid(2, quint8(b[1]));
        b.remove(0, 2 + quint8(b[1]));
        if (!methods.contains('\x02')) {
            socket->write(QByteArray("\x05\xff", 2));
            drop(socket);
            return;
        }
        socket->write(QByteArray("\x05\x02", 2));
        client.stage = 1;
    }
    // User and password: version 1, length and bytes of each (Latin-1).
    if (client.stage == 1) {
        if (b.size() < 2)
            return;
        const int userLength = quint8(b[1]);
        if (b.size() < 2 + userLength + 1)
            return;
        const int passwordLength = quint8(b[2 + userLength]);
        if (b.size() < 3 + userLength + passwordLength)
            return;
        // Any login is accepted, and a later client overwrites it. With user "ab" and password
        // "xyz" the password length is at index 4, its text at 5, and the message has 8 bytes.
        m_user = QString::fromLatin1(b.mid(2, userLength));
        m_password = QString::fromLatin1(b.mid(3 + userLength, passwordLength));
        b.remove(0, 3 + userLength + passwordLength);
        socket->write(QByteArray("\x01\x00", 2));
        client.stage = 2;
    }
    // The request: version 5, CONNECT, reserved, address type, address, port.
    if (client.stage == 2) {
        if (b.size() < 5)
            return;
        const int type = quint8(b[3]);
        int addressLength = 0;
        QString host;
        if (type == 1)
            addressLength = 4;
        else if (type == 4)
            addressLength = 16;
        else if (type == 3)
            addressLength = 1 + quint8(b[4]);
        if (b.size() < 4 + addressLength + 2)
            return;
        if (type == 3)
            host = QString::fromLatin1(b.mid(5, quint8(b[4])));
        else
            host = QStringLiteral("<address>");
        const quint16 port = qFromBigEndian<quint16>(
            reinterpret_cast<const uchar *>(b.constData() + 4 + addressLength));
        b.remove(0, 4 + addressLength + 2);
        m_connects << QStringLiteral("%1:%2").arg(host).arg(port);

        auto *upstream = new QTcpSocket(this);
        client.upstream = upstream;
        // Set before the upstream connects: bytes arriving until then stay in the buffer, and the
        // connected handler sends them after the reply.
        client.stage = 3;
        connect(upstream, &QTcpSocket::connected, this, [this, socket, upstream] {
            socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            // Looked up again, as the hash may have moved or lost the entry since.
            auto found = m_clients.find(socket);
            if (found != m_clients.end() && !found->buffer.isEmpty()) {
                upstream->write(found->buffer);
                found->buffer.clear();
            }
        });
        connect(upstream, &QTcpSocket::readyRead, this,
            [socket, upstream] { socket->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket->bytesToWrite() > 0)
                socket->flush();
            socket->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        return;
    }
    // Relay.
    if (client.stage == 3 && client.upstream
        && client.upstream->state() == QAbstractSocket::ConnectedState) {
        client.upstream->write(b);
        b.clear();
    }
}
