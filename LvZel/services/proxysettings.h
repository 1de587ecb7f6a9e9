#pragma once

#include <QString>

// The application-wide network proxy, kept in the data directory's settings
// store under "Proxy/": enabled, hostName, port, user and password. The
// password is stored scrambled with the installation's key and written as
// lower-case hexadecimal text. The scramble only keeps the password from
// being read at a glance; it is no encryption.

// Reads the store and makes its proxy the application proxy: SOCKS5 when
// "Proxy/enabled" is true, otherwise no proxy. Without a valid installation
// key the stored password cannot be read; the proxy is then set up without
// it and the installation error is logged. So too, with a line of its own,
// when the stored password does not unscramble under the key to one that
// could have been stored (see isStorableProxyPassword): it was stored under
// another key.
void applyProxySettings();

// The stored form of a password (CP1251 bytes, scrambled, as hex).
QString encodeProxyPassword(const QString &password, const QString &key);
// The password of a stored form; non-hex characters are skipped, and the
// password ends at the first zero byte.
QString decodeProxyPassword(const QString &stored, const QString &key);

// Whether every character of the password survives both the scramble
// (CP1251) and the way Qt sends SOCKS5 credentials (Latin-1).
bool isStorableProxyPassword(const QString &password);
