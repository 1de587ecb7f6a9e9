#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QNetworkReply;

// One check for a newer version: constructing it sends the request for the
// update information; the reply ends in exactly one of the two signals, and
// then the updater deletes itself.
class Updater : public QObject
{
    Q_OBJECT
public:
    explicit Updater(QObject *parent = nullptr);

    // A server that does not answer ends the check after this long.
    static constexpr int transferTimeoutMs = 15000;

signals:
    void updateIsReady(const QString &link);
    void updatingError(const QString &text);

private slots:
    void fileDownloaded(QNetworkReply *pReply);

private:
    void parseVersionInfo();

    QString url;
    QNetworkAccessManager manager;
    QByteArray data;
};
