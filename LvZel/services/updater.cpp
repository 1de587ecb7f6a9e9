#include "updater.h"

#include "installsettings.h"
#include "lvlog.h"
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

Updater::Updater(QObject *parent)
    : QObject(parent)
    , url(InstallSettings::updateServer() + QStringLiteral("/po/last_version.xml"))
{
    connect(&manager, &QNetworkAccessManager::finished, this, &Updater::fileDownloaded);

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
    // Without it a server that accepts the connection and never answers
    // would leave a manual check unanswered.
    request.setTransferTimeout(transferTimeoutMs);
    manager.get(request);
}

void Updater::fileDownloaded(QNetworkReply *pReply)
{
    if (pReply->error() != QNetworkReply::NoError) {
        LV_LOG << "update check failed" << pReply->errorString();
        emit updatingError(connectionFailedText());
    } else {
        data = pReply->readAll();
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
