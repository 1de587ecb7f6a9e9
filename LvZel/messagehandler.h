#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// The program's message log: every diagnostic goes to the standard error
// stream and is appended to "debug.txt" in the settings directory, as
// CP1251 text followed by CR LF LF. CP1251 is applied through an explicit
// codec; the process-wide locale codec stays as it is (on Linux changing it
// would also change how file names are turned into bytes).
class MessageHandler
{
public:
    MessageHandler() = delete;

    // The file that handle() appends to.
    static void setLogFilePath(const QString &path);
    static QString logFilePath();

    // Creates the log file when missing and empties it.
    static bool resetLogFile();

    // Installs handle() as the Qt message handler.
    static void install();

    // The handler: type and context are ignored.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The bytes of one entry: the message in CP1251, then CR LF LF.
    static QByteArray encodeEntry(const QString &message);

    // Appends one entry to the file at path; false when it cannot be opened.
    static bool appendEntry(const QString &path, const QString &message);
};
