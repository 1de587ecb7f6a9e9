#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A SOCKS5 proxy on 127.0.0.1 for network tests. It asks for a user name
// and password (and records them), records every CONNECT by host name and
// port, and relays each connection to one loopback port, whatever host was
// asked for: a made-up host name then reaches the test's HTTP server.
// (Qt never sends loopback addresses through a proxy.)
class SocksFixture : public QObject
{
    Q_OBJECT
public:
    explicit SocksFixture(quint16 targetPort);
    ~SocksFixture() override;

    quint16 port() const { return m_port; }

    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // "host:port" of every CONNECT, in order.
    QStringList connects() const { return m_connects; }

private:
    struct Client
    {
        int stage = 0;
        QByteArray buffer;
        QTcpSocket *upstream = nullptr;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    quint16 m_targetPort = 0;
    QHash<QTcpSocket *, Client> m_clients;
    QString m_user;
    QString m_password;
    QStringList m_connects;
};
