#include "updater.h"

#include "installsettings.h"
#include "lvlog.h"
#include "networkaccess.h"
#include "producttypeinfo.h"
#include "versioninfo.h"
#include "weburl.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
QString connectionFailedText()
{
    return QStringLiteral("Не удалось подключиться к серверу обновлений");
}
} // namespace

Updater::Updater(QObject *parent, int deadlineMs)
    : QObject(parent)
    , url(InstallSettings::updateServer() + QStringLiteral("/po/last_version.xml"))
{
    const QUrl address(url, QUrl::TolerantMode);
    if (!isWebUrl(address)) {
        LV_LOG << "update address refused" << url;
        QTimer::singleShot(0, this, [this] {
            emit updatingError(connectionFailedText());
            deleteLater();
        });
        return;
    }
    QNetworkRequest request(address);
    // The body as it is on the wire, so that the limit counts real bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    // Without it a server that accepts the connection and never answers
    // would leave a manual check unanswered.
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = boundedGet(request, answerLimit);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { fileDownloaded(reply); });
    // The body is taken as it comes, so that an endless one is cut off at
    // the limit, not first held whole.
    const auto takeOrAbort = [this, reply] {
        if (!m_tooLarge && !takeBody(reply))
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, takeOrAbort);
    connect(reply, &QNetworkReply::metaDataChanged, this, takeOrAbort);

    // The transfer timeout starts again at every byte; this one does not.
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, reply, [reply] {
        LV_LOG << "update check over its deadline";
        reply->abort();
    });
    m_deadline.start(deadlineMs);
}

Updater::~Updater()
{
    dropReply(m_reply, this);
}

bool Updater::takeBody(QNetworkReply *reply)
{
    if (m_tooLarge)
        return false;
    data += reply->readAll();
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (data.size() <= answerLimit && announced <= answerLimit)
        return true;
    m_tooLarge = true;
    LV_LOG << "update answer too large" << qMax(qint64(data.size()), announced);
    data.clear();
    return false;
}

void Updater::fileDownloaded(QNetworkReply *pReply)
{
    m_deadline.stop();
    // A cut-off answer is no answer.
    if (pReply->error() != QNetworkReply::NoError || !takeBody(pReply)) {
        LV_LOG << "update check failed" << pReply->errorString();
        emit updatingError(connectionFailedText());
    } else {
        parseVersionInfo();
    }
    pReply->deleteLater();
    deleteLater();
}

void Updater::parseVersionInfo()
{
    const VersionCheck check
        = checkVersionInfo(data, ProductTypeInfo::productName(), ProductTypeInfo::versionMajor,
            ProductTypeInfo::versionMinor, ProductTypeInfo::versionPatch);
    if (check.isNewer)
        emit updateIsReady(check.text);
    else
        emit updatingError(check.text);
}
