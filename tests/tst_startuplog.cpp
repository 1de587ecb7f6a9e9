/*
 * Checks the log written through Qt's message handler and the guard that refuses a second running
 * copy. The log tests point MessageHandler at a file below lvtest::isolatedRoot(), send messages
 * through the installed handler and then look at the file itself. The path is static state of
 * MessageHandler, so it is set before the handler goes in and cleared after it comes out. The
 * guard tests keep one holder alive in a scope and let another SingleInstance try for the same key
 * or lock file, so when each object is created and destroyed is part of what they check.
 */
#include "diskfile.h"
#include "messagehandler.h"
#include "singleinstance.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTextCodec>
#include <QtTest>

namespace {

// Routes messages to MessageHandler while it lives.
class HandlerInstalled
{
public:
    // The path is set first, so the first message to arrive after the installation already has its
    // file.
    explicit HandlerInstalled(const QString &path)
    {
        MessageHandler::setLogFilePath(path);
        m_previous = qInstallMessageHandler(&MessageHandler::handle);
    }
    // Works in reverse order: the earlier handler is back before the path is cleared, so later
    // messages no longer reach MessageHandler.
    ~HandlerInstalled()
    {
        qInstallMessageHandler(m_previous);
        MessageHandler::setLogFilePath(QString());
    }

private:
    // Handler found at installation. Handing null to qInstallMessageHandler would bring back Qt's
    // default one.
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestStartupLog : public QObject
{
    Q_OBJECT
private slots:
    void entriesAreCp1251WithCrLfLf_data();
    void entriesAreCp1251WithCrLfLf();
    void logFileIsEmptiedAndAppended();
    void unwritableLogDropsMessagesQuietly();
    void secondHolderOfTheKeyIsRefused();
    void lockFileOfAnotherComputerNamesTheDataDirectory();
};

void TestStartupLog::entriesAreCp1251WithCrLfLf_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "main:12\tavailablePrinters: ()"
                           << QByteArray("main:12\tavailablePrinters: ()\r\n\n");
    // In Windows-1251 П is CF and № is B9. The literal is split after \xB9 because a hex escape
    // takes in all hex digits that follow: "\xB91" would be read as one number.
    QTest::newRow("cyrillic and the number sign")
        << QStringLiteral("Проверка №1 Ёё")
        << QByteArray("\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xB9"
                      "1 \xA8\xB8\r\n\n");
    // Two characters that Windows-1251 lacks give two question marks.
    QTest::newRow("outside the code page") << QStringLiteral("日本") << QByteArray("??\r\n\n");
    QTest::newRow("empty message") << QString() << QByteArray("\r\n\n");
}

void TestStartupLog::entriesAreCp1251WithCrLfLf()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MessageHandler::encodeEntry(message), bytes);
}

void TestStartupLog::logFileIsEmptiedAndAppended()
{
    // A folder with a Cyrillic name: file names stay UTF-8 on disk.
    const QString dir = lvtest::isolatedRoot() + QStringLiteral("/Настройки");
    QVERIFY(QDir().mkpath(dir));
    const QString log = dir + "/debug.txt";
    {
        // Content that the reset has to remove. The inner block closes the file before
        // MessageHandler works on it.
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("left from the run before\r\n\n");
    }

    MessageHandler::setLogFilePath(log);
    QVERIFY(MessageHandler::resetLogFile());
    QCOMPARE(QFileInfo(log).size(), 0);
    {
        HandlerInstalled installed(log);
        // qDebug puts a QString in quotes and a space between items, hence "Иванов" 5 in the log;
        // noquote() leaves the quotes out. The line feed inside the last message stays a bare LF,
        // as only the end of an entry gets CR LF LF.
        qDebug() << QStringLiteral("Иванов") << 5;
        qWarning("second %s", "line");
        qDebug().noquote() << "multi\nline";
    }
    QCOMPARE(lvtest::fileBytes(log),
        QByteArray("\"\xC8\xE2\xE0\xED\xEE\xE2\" 5\r\n\n"
                   "second line\r\n\n"
                   "multi\nline\r\n\n"));
    QVERIFY(QFileInfo::exists(QFile::decodeName(QFile::encodeName(log))));
    QVERIFY(QDir(dir).exists("debug.txt"));
}

void TestStartupLog::unwritableLogDropsMessagesQuietly()
{
    // The folder is left uncreated, which makes opening the file fail.
    const QString log = lvtest::isolatedRoot() + "/no-such-folder/debug.txt";
    MessageHandler::setLogFilePath(log);
    QVERIFY(!MessageHandler::resetLogFile());
    {
        HandlerInstalled installed(log);
        qDebug() << "goes to the error stream only";
    }
    QVERIFY(!QFileInfo::exists(log));
}

void TestStartupLog::secondHolderOfTheKeyIsRefused()
{
    const QString key = SingleInstance::keyFor(QStringLiteral("LvZelTest"));
    // 8+4+4+4 hex digits and four hyphens make 24, and LvZelTest adds 9.
    QCOMPARE(key.size(), 24 + 9);
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-LvZelTest$")
                .match(key)
                .hasMatch());
    // Kept on the heap so that reset() can give up the key in the middle of the test, before the
    // third instance asks for it.
    auto first = std::make_unique<SingleInstance>(key);
    QVERIFY2(first->tryAcquire(), qPrintable(first->errorString()));
    {
        // The clean-up of stale segments must not take a live holder's away.
        SingleInstance second(key);
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.tryAcquire());
    }
    QVERIFY(first->isHeld());
    first.reset();
    SingleInstance third(key);
    QVERIFY2(third.tryAcquire(), qPrintable(third.errorString()));
}

// Another copy on the same data directory: from this computer the refusal
// stays as it always was; from another computer sharing the folder it names
// that computer and the folder.
void TestStartupLog::lockFileOfAnotherComputerNamesTheDataDirectory()
{
    const QString dataDir = lvtest::isolatedRoot() + QStringLiteral("/Общая папка/LvSoftware");
    QVERIFY(QDir().mkpath(dataDir));
    const QString lockPath = QDir(dataDir).filePath(QStringLiteral("LvZel.lock"));
    const QString sameComputer
        = QStringLiteral("Приложение уже запущено на этом компьютере!\n"
                         "Одновременный запуск нескольких копий приложения запрещён.");
    {
        // The lock carries this process's own id and host, so it counts as held on this computer.
        // Leaving the block releases it and removes the file.
        QLockFile running(lockPath);
        QVERIFY(running.tryLock());
        SingleInstance second(SingleInstance::keyFor(QStringLiteral("LvZelLockTest")));
        QVERIFY(!second.tryLockFile(lockPath));
        QCOMPARE(second.otherComputer(), QString());
        QCOMPARE(second.refusalText(dataDir), sameComputer);
    }

    // What the copy on the other computer wrote into the shared folder just
    // now: its process id, the program and its host.
    QVERIFY(!QFileInfo::exists(lockPath));
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nLvZel\nkabinet-12\n");
    }
    // The premise of the second half: on a machine of that name the lock would look local.
    QVERIFY(QSysInfo::machineHostName() != QStringLiteral("kabinet-12"));
    SingleInstance here(SingleInstance::keyFor(QStringLiteral("LvZelLockTest")));
    QVERIFY(!here.tryLockFile(lockPath));
    QCOMPARE(here.otherComputer(), QStringLiteral("kabinet-12"));
    const QString text = here.refusalText(dataDir);
    QVERIFY2(text.contains(QDir::toNativeSeparators(dataDir)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("kabinet-12")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("на этом компьютере")), qPrintable(text));
    // The other computer's lock stays.
    QCOMPARE(lvtest::fileBytes(lockPath), QByteArray("4242\nLvZel\nkabinet-12\n"));
}

LV_TEST_MAIN(TestStartupLog)
#include "tst_startuplog.moc"
