#pragma once

#include "weburl.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// Fetches one URL with a GET and keeps the body as a file in the per-user
// settings directory, named after the last segment of the URL's path. The
// copy on disk doubles as a cache: when a later download of the same URL
// fails, the old copy is reported as the result. Each object serves one
// download and deletes itself once the reply has been handled.
//
// Only http and https URLs are fetched, only names fit for the kind of file
// are written, a body above the kind's size limit is aborted, and so is an
// exchange that is not over by its deadline; a refused download emits
// error() without any request. Only a 2xx answer replaces the copy on disk,
// and it does so atomically. A picture written is put on the list of
// downloads (downloadlist.h). Deleted before the end, it drops the exchange
// without a signal.
class FileDownloader : public QObject
{
    Q_OBJECT
public:
    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    void setUrl(const QString &url);
    void setKind(DownloadKind kind) { m_kind = kind; }
    // How long the exchange may take from download() on; set before it.
    void setDeadline(int ms) { m_deadlineMs = ms; }

    // Where the body of the URL is kept: the settings directory, "/" and the
    // URL's file name.
    QString targetPath() const;

public slots:
    void download();

signals:
    // The download is usable: filename is the full path of the file, fresh
    // or kept from an earlier download.
    void done(const QString &filename);
    // The download failed and there is no earlier copy, or the file could not
    // be written.
    void error();
    void downloadProgress(qlonglong recieved, qlonglong total);

private slots:
    void onDownloadProgress(qlonglong recieved, qlonglong total);
    void downloadFinished(QNetworkReply *reply);

private:
    // Moves what has arrived into m_body; false once the body is above the
    // kind's limit.
    bool takeBody(QNetworkReply *reply);

    QPointer<QNetworkReply> m_reply;
    QUrl url;
    DownloadKind m_kind = DownloadKind::Picture;
    bool m_tooLarge = false;
    QByteArray m_body;
    int m_deadlineMs = exchangeDeadlineMs;
    QTimer m_deadline;
};
