#include "networkaccess.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>

#include <memory>

namespace {

// Holds Qt's network thread at the start of a request until it goes out of
// scope. get() queues the start to the request's object in that thread (a
// QHttpThreadDelegate), and when the calling thread loses the processor
// right after, the network thread takes it up and reads the answer before
// the read buffer limit is even queued. It then reads without limit for as
// long as data keeps coming, and never gets to the limit. So the object is
// given a task just before get() moves it there: the network thread runs
// it first and waits in it until the start and the limit are both queued.
// Any other object is left alone.
class StartHold : public QObject
{
public:
    StartHold() { QCoreApplication::instance()->installEventFilter(this); }

    ~StartHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        m_release->release();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent on this thread just before the object moves; what is queued
        // to it now moves with it.
        if (event->type() == QEvent::ThreadChange && !m_holding
            && qstrcmp(watched->metaObject()->className(), "QHttpThreadDelegate") == 0) {
            m_holding = true;
            const std::shared_ptr<QSemaphore> release = m_release;
            QMetaObject::invokeMethod(
                watched, [release] { release->acquire(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
    bool m_holding = false;
};

} // namespace

QNetworkAccessManager *networkAccess()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

QNetworkReply *boundedGet(const QNetworkRequest &request, qint64 limit)
{
    QNetworkRequest bounded(request);
    bounded.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    bounded.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The manager first: making it moves objects of its own to a thread.
    QNetworkAccessManager *manager = networkAccess();
    const StartHold hold;
    QNetworkReply *reply = manager->get(bounded);
    reply->setReadBufferSize(limit + 1);
    return reply;
}

void dropReply(QNetworkReply *reply, const QObject *receiver)
{
    if (!reply)
        return;
    reply->disconnect(receiver);
    reply->abort();
    reply->deleteLater();
}
