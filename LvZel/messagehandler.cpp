#include "messagehandler.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QTextCodec>

#include <cstdio>

namespace {
QString s_logFilePath;
QRecursiveMutex s_mutex; // recursive: a message raised while writing one must not deadlock
} // namespace

void MessageHandler::setLogFilePath(const QString &path)
{
    QMutexLocker lock(&s_mutex);
    s_logFilePath = path;
}

QString MessageHandler::logFilePath()
{
    QMutexLocker lock(&s_mutex);
    return s_logFilePath;
}

bool MessageHandler::resetLogFile()
{
    QMutexLocker lock(&s_mutex);
    QFile file(s_logFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool ok = file.resize(0);
    file.close();
    return ok;
}

void MessageHandler::install()
{
    qInstallMessageHandler(&MessageHandler::handle);
}

QByteArray MessageHandler::encodeEntry(const QString &message)
{
    static QTextCodec *const codec = QTextCodec::codecForName("CP1251");
    QByteArray bytes = codec ? codec->fromUnicode(message) : message.toLatin1();
    bytes.append("\r\n\n");
    return bytes;
}

bool MessageHandler::appendEntry(const QString &path, const QString &message)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray entry = encodeEntry(message);
    const bool ok = file.write(entry) == entry.size();
    file.close();
    return ok;
}

void MessageHandler::handle(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    // Messages may come from threads Qt starts itself; one at a time.
    QMutexLocker lock(&s_mutex);
    // debug.txt keeps everything; the terminal only what someone watching
    // it must see (the diagnostics of every keystroke would drown that).
    if (type != QtDebugMsg && type != QtInfoMsg) {
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
    }
    if (!s_logFilePath.isEmpty())
        appendEntry(s_logFilePath, message);
}
