#include "filedownloader.h"

#include "database.h"
#include "downloadlist.h"
#include "lvlog.h"
#include "networkaccess.h"
#include "savefilecommit.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
}

FileDownloader::~FileDownloader()
{
    dropReply(m_reply, this);
}

void FileDownloader::setUrl(const QString &text)
{
    url = QUrl(text, QUrl::TolerantMode);
}

QString FileDownloader::targetPath() const
{
    return Database::settingsPath() + QLatin1Char('/') + url.fileName(QUrl::FullyDecoded);
}

void FileDownloader::download()
{
    if (!isWebUrl(url) || !isAllowedDownloadName(url.fileName(QUrl::FullyDecoded), m_kind)) {
        LV_LOG << "download refused" << url.toString();
        // Callers connect after download(): report on the next turn, as a
        // reply would.
        QTimer::singleShot(0, this, [this] {
            emit error();
            deleteLater();
        });
        return;
    }

    QNetworkRequest request(url);
    // The body as it is on the wire, so that the limit counts real bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = boundedGet(request, downloadSizeLimit(m_kind));
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadFinished(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onDownloadProgress);
    // The body is taken as it comes, so that an endless one is cut off at
    // the limit, not first held whole.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!m_tooLarge && !takeBody(reply))
            reply->abort();
    });

    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, reply, [this, reply] {
        LV_LOG << "download over its deadline" << url.toString();
        reply->abort();
    });
    m_deadline.start(m_deadlineMs);
}

bool FileDownloader::takeBody(QNetworkReply *reply)
{
    if (m_tooLarge)
        return false;
    m_body += reply->readAll();
    if (m_body.size() <= downloadSizeLimit(m_kind))
        return true;
    m_tooLarge = true;
    LV_LOG << "download too large" << url.toString() << m_body.size();
    m_body.clear();
    return false;
}

void FileDownloader::onDownloadProgress(qlonglong recieved, qlonglong total)
{
    emit downloadProgress(recieved, total);

    const qint64 limit = downloadSizeLimit(m_kind);
    if (!m_tooLarge && (recieved > limit || total > limit)) {
        m_tooLarge = true;
        LV_LOG << "download too large" << url.toString() << qMax(recieved, total);
        if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
            reply->abort();
    }
}

void FileDownloader::downloadFinished(QNetworkReply *reply)
{
    m_deadline.stop();
    const QString path = targetPath();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect or any other answer outside 2xx carries no file worth
    // keeping; it must not replace a good copy.
    const bool answered = reply->error() == QNetworkReply::NoError && takeBody(reply);
    const QByteArray body = answered ? m_body : QByteArray();
    const bool succeeded = answered && status >= 200 && status < 300;

    if (!succeeded) {
        LV_LOG << "reply ERROR" << reply->errorString() << status;
        // Only a regular file is a copy from an earlier download.
        if (QFileInfo(path).isFile())
            emit done(path);
        else
            emit error();
    } else {
        QString why;
        if (!writeWholeFile(path, body, &why)) {
            // An earlier copy stays as it was.
            LV_LOG << "fileopen error" << path << why;
            emit error();
        } else {
            // Only what the downloader wrote may be pruned later.
            if (m_kind == DownloadKind::Picture)
                addToDownloadList(Database::settingsPath(), url.fileName(QUrl::FullyDecoded));
            emit done(path);
        }
    }
    reply->deleteLater();
    deleteLater();
}
