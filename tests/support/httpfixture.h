#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;
class QThread;

// A small HTTP/1.1 server on 127.0.0.1 for network tests: each path answers
// as scripted (status, body, delay, or no answer at all; an endless chunked
// body, a drip of single bytes, a gzip bomb), every request is logged with
// its headers, and the body bytes sent per path are counted. Unknown paths
// get 404.
class HttpFixture : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        // The body is sent this many times over (a large answer without
        // holding it in memory); below 0, for ever, as a chunked answer.
        qint64 repeat = 1;
        // Sent as "Transfer-Encoding: chunked", one chunk per copy of the
        // body, without a length.
        bool chunked = false;
        // One byte of the body every dripMs after the head, which goes at
        // once (not with chunked).
        int dripMs = 0;
        int delayMs = 0;
        // Accept the request and never answer.
        bool hang = false;
        QByteArray extraHeaders;
    };

    // An answer of about inflatedMiB / 1000 MiB, served with
    // "Content-Encoding: gzip", that inflates to inflatedMiB MiB of zeros.
    static Route gzipBomb(int inflatedMiB);

    HttpFixture();
    ~HttpFixture() override;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    QString url(const QString &path) const { return baseUrl() + path; }

    void setRoute(const QString &path, const Route &route);
    void serve(const QString &path, const QByteArray &body, int status = 200);
    void removeRoute(const QString &path);

    // "GET /path" for every request received, in order.
    QStringList requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    qint64 bytesSent(const QString &path) const { return m_sent.value(path); }
    // The Host header of the last request.
    QByteArray lastHost() const;
    // The value of a header (name in any case) in every request, in order;
    // empty where a request did not carry it.
    QList<QByteArray> headerValues(const QByteArray &name) const;

    // Stops listening and drops every open connection; the port stays
    // closed afterwards. A fixture serving from its own thread is back in
    // the caller's thread after it.
    void stop();

    // Serves from a thread of its own from now on, so that answers keep
    // flowing while the test holds its own thread busy (as start-up does).
    // Set the routes before; read the logs and counts after stop().
    void serveFromThread();

    // A loopback port that nothing listens on (a moment ago).
    static quint16 closedPort();

signals:
    // A request arrived (emitted in the serving thread).
    void requested(const QString &path);

private:
    // stop() in the serving thread.
    void dropConnections();
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QString &path);
    void writeMore(QTcpSocket *socket);
    // Sends the next byte of a dripped body; false once there is no more.
    bool drip(QTcpSocket *socket);

    struct Transfer
    {
        QString path;
        QByteArray chunk;
        // Copies of the body still to send (below 0 for ever), and how much
        // of the current one is sent.
        qint64 remaining = 0;
        int offset = 0;
        bool chunked = false;
        // A dripped body: its length, and the bytes sent so far.
        bool dripping = false;
        qint64 dripLength = 0;
        qint64 dripped = 0;
    };

    QTcpServer m_server;
    QThread *m_thread = nullptr;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QList<QList<QByteArray>> m_headerLines;
    QHash<QString, qint64> m_sent;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, Transfer> m_transfers;
};

// Routes are the rows of data-driven tests.
Q_DECLARE_METATYPE(HttpFixture::Route)
