#pragma once

#include "weburl.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// One check for a newer version: constructing it sends the request for the
// update information; the reply ends in exactly one of the two signals, and
// then the updater deletes itself. The whole exchange ends after deadlineMs
// at the latest, and an answer above answerLimit is cut off; both end as a
// server that cannot be reached. Deleted before the end (its window
// closed), it drops the exchange without a signal.
class Updater : public QObject
{
    Q_OBJECT
public:
    explicit Updater(QObject *parent = nullptr, int deadlineMs = exchangeDeadlineMs);
    ~Updater() override;

    // A server that sends nothing for this long ends the check early.
    static constexpr int transferTimeoutMs = 15000;
    // The update information is a few hundred bytes.
    static constexpr qint64 answerLimit = 64 * 1024;

signals:
    void updateIsReady(const QString &link);
    void updatingError(const QString &text);

private slots:
    void fileDownloaded(QNetworkReply *pReply);

private:
    // Moves what has arrived into data; false once the answer is above
    // answerLimit.
    bool takeBody(QNetworkReply *reply);
    void parseVersionInfo();

    QString url;
    QPointer<QNetworkReply> m_reply;
    QByteArray data;
    QTimer m_deadline;
    bool m_tooLarge = false;
};
