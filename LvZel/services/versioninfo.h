#pragma once

#include <QByteArray>
#include <QString>

// What the update information says for one product, against the version
// that is installed. Kept apart from the network so that it can be checked
// on its own.
struct VersionCheck
{
    bool isNewer = false;
    // isNewer: the download link (possibly empty); otherwise the text for
    // the user.
    QString text;
};

// Reads the update information (root "lv-versions", one element per
// product holding "lastVersion" and "downloadLink"), finds productName's
// entry and compares its version with major.minor.patch.
VersionCheck checkVersionInfo(
    const QByteArray &data, const QString &productName, int major, int minor, int patch);
