#include "filedownloader.h"

#include "database.h"
#include "lvlog.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::downloadFinished);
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

    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onDownloadProgress);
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
    const QString path = targetPath();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect or any other answer outside 2xx carries no file worth
    // keeping; it must not replace a good copy.
    const bool answered = reply->error() == QNetworkReply::NoError && !m_tooLarge;
    const QByteArray body = answered ? reply->readAll() : QByteArray();
    const bool succeeded
        = answered && status >= 200 && status < 300 && body.size() <= downloadSizeLimit(m_kind);

    if (!succeeded) {
        LV_LOG << "reply ERROR" << reply->errorString() << status;
        // Only a regular file is a copy from an earlier download.
        if (QFileInfo(path).isFile())
            emit done(path);
        else
            emit error();
    } else {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
            // QSaveFile leaves an earlier copy as it was.
            LV_LOG << "fileopen error" << path;
            emit error();
        } else {
            emit done(path);
        }
    }
    deleteLater();
}
