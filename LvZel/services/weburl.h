#pragma once

#include <QString>

class QUrl;

// Checks for what comes from the network before the program acts on it.

// A link the program may open in the browser or download: valid, http or
// https, with a host. Everything else (file:, data:, javascript:, qrc:,
// ftp:, a bare path) is refused: the desktop would open a local file or run
// a handler, and the access manager serves several of those schemes too.
bool isWebUrl(const QUrl &url);
bool isWebUrl(const QString &text);

// What a download may be stored as in the per-user settings directory.
enum class DownloadKind {
    BannerList, // the banner list, "banner.xml"
    Picture, // a banner picture: gif, png, jpg or jpeg
};

// Whether a downloaded file may take this name in the settings directory:
// only [A-Za-z0-9._-], no leading ".", at most 100 characters, and of the
// kind's own name or extensions. The program's own files there
// ("settings.ini", "debug.txt", "dict") are never a download's name.
bool isAllowedDownloadName(const QString &name, DownloadKind kind);

// The largest body a download of the kind may have; a bigger one is aborted.
// Every request asks for the body as it is ("Accept-Encoding: identity"), so
// the limit counts the bytes on the wire: Qt would otherwise inflate a gzip
// answer unasked, before any limit could look at it.
qint64 downloadSizeLimit(DownloadKind kind);

// The longest one exchange (request to last byte) may take. Qt's transfer
// timeout starts again at each byte, so a server sending a byte every few
// seconds would otherwise keep it open for ever.
constexpr int exchangeDeadlineMs = 30000;

// Whether a text names a server as the installation gives it: http or
// https, a host and an optional port, nothing else (a trailing "/" is
// allowed). The program appends its own paths to it.
bool isServerAddress(const QString &text);
