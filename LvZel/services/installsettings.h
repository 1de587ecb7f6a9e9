#pragma once

#include <QString>
#include <QVariant>

// The settings of the installation: a read-only INI file that the installer
// puts beside the system configuration ($XDG_CONFIG_DIRS/LvSoftware/
// LvZel-install.ini on Linux). It carries what must not be built into the
// program, such as the key that scrambles the stored proxy password.
//
// The file is read afresh on every call, so an edit by the administrator
// takes effect without a restart, and it is never written. Only the system
// scope is read: a user-scope file of the same names must not be able to
// override what the installation says.
class InstallSettings
{
public:
    InstallSettings() = delete;

    // The file read (it may not exist).
    static QString fileName();

    // The value of a key ("Group/name"), or defaultValue when the file or
    // the key is missing.
    static QVariant value(const QString &key, const QVariant &defaultValue = QVariant());

    // [Proxy] passwordKey: 11 characters a-z and 0-9. Empty when the key is
    // missing or malformed; the reason is logged (never the value).
    static QString proxyPasswordKey();

    // Whether a text has the form of a proxy password key.
    static bool isValidProxyPasswordKey(const QString &key);

    // [Network] updateServer and bannerServer: "http://host[:port]" or
    // "https://host[:port]", without a trailing "/"; the program appends its
    // own paths. A missing or malformed value gives a default under
    // ".invalid", which reaches no server.
    static QString updateServer();
    static QString bannerServer();

    // [Links] publisherSite (the built-in banner's link) and forumUrl (the
    // support forum): web addresses opened in the browser; defaults as above.
    static QString publisherSite();
    static QString forumUrl();
};
