#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it lives; the handler that was
// installed before comes back when it goes.
class LogCollector
{
public:
    LogCollector();
    ~LogCollector();
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;

    QString text() const;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message);
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
