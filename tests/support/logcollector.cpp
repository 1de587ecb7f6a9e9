/*
 * Installs a Qt message handler that appends each message to a static list, as a plain function
 * pointer carries no object.
 */
#include "logcollector.h"

QStringList LogCollector::s_lines;

LogCollector::LogCollector()
{
    // Drops what an earlier collector left behind.
    s_lines.clear();
    m_previous = qInstallMessageHandler(&LogCollector::handle);
}

LogCollector::~LogCollector()
{
    qInstallMessageHandler(m_previous);
}

QString LogCollector::text() const
{
    return s_lines.join(QLatin1Char('\n'));
}

void LogCollector::handle(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_lines << message;
}
