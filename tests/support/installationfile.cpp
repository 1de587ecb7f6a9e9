/*
 * Writes single values into the INI file that InstallSettings names; the server helpers all go
 * through setInstallationValue().
 */
#include "installationfile.h"

#include "httpfixture.h"
#include "installsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace lvtest {

void setInstallationValue(const QString &key, const QVariant &value)
{
    const QString path = InstallSettings::fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.setValue(key, value);
    // Written out now, so that whoever opens the file next finds the value.
    file.sync();
}

void pointServersAt(const QString &base)
{
    setInstallationValue(QStringLiteral("Network/updateServer"), base);
    setInstallationValue(QStringLiteral("Network/bannerServer"), base);
}

// The port comes from HttpFixture::closedPort(), so connections are refused quickly.
void pointServersNowhere()
{
    pointServersAt(QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort()));
}

} // namespace lvtest
