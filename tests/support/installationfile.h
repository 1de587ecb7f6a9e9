#pragma once

#include <QString>
#include <QVariant>

namespace lvtest {

// Sets a value ("Group/key") in the installation file the program reads
// (under this test's own XDG_CONFIG_DIRS), creating the file when missing.
void setInstallationValue(const QString &key, const QVariant &value);

// Points the update and banner servers of the installation file at base
// ("http://127.0.0.1:<port>").
void pointServersAt(const QString &base);

// Points both servers at a loopback port nothing listens on, so that
// windows built by a test never reach a real host and never wait for a
// name lookup.
void pointServersNowhere();

} // namespace lvtest
