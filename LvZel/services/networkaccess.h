#pragma once

#include <QtGlobal>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

// The access manager of the program's network services. It lives as long as
// the application object: destroying a manager waits for its network
// thread, and that wait must never fall on the GUI thread while an answer is
// still arriving.
QNetworkAccessManager *networkAccess();

// Sends a GET through it. Qt's own buffer for the answer is bounded to
// limit + 1 bytes before any data can arrive, even when the calling thread
// loses the processor right after get(): otherwise Qt's network thread
// reads an endless answer into memory as fast as it comes, whatever the
// caller keeps of it. Cookies are neither sent nor kept, as with a manager
// of its own per request.
QNetworkReply *boundedGet(const QNetworkRequest &request, qint64 limit);

// Ends a reply that may still be running, without waiting for anything: it
// no longer reaches receiver, is aborted and deleted later.
void dropReply(QNetworkReply *reply, const QObject *receiver);
