/*
 * Gives a test process its own home, configuration, temporary folder and, where a print server is
 * set, print queue, so that parallel tests stay apart. isolateEnvironment must run before the Qt
 * application object is created, because Qt reads the platform settings then; cleanupEnvironment
 * undoes the folder and the queue at the end. programEnvironment builds a similar environment for
 * a child process, and the remaining functions run Python, find test data and measure memory.
 */
#include "testenvironment.h"

#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QSystemSemaphore>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace lvtest {

namespace {
// Empty until isolateEnvironment has run; cleanupEnvironment then has no folder to delete.
QString g_root;
QByteArray g_queue; // the print queue this process added, until removed

// A print server answers every later start more slowly for each queue it
// holds, so the queue goes with the process that added it.
void removeOwnQueue()
{
    if (g_queue.isEmpty())
        return;
    const QByteArray cmd = "lpadmin -x " + g_queue + " >/dev/null 2>&1";
    // Cleared before the command runs, so the exit handler does nothing after cleanupEnvironment
    // has already removed the queue.
    g_queue.clear();
    if (std::system(cmd.constData()) != 0)
        ::fprintf(stderr, "print queue not removed: %s\n", cmd.constData());
}

void setEnv(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// Without permissions given, the folder keeps those the umask leaves.
QString makeDir(const QString &path, QFile::Permissions perms = QFile::Permissions())
{
    QDir().mkpath(path);
    if (perms)
        QFile::setPermissions(path, perms);
    return path;
}
} // namespace

// Call it only while no program using this root is running, since its lock semaphore is removed as
// well.
void removeInstanceLeftovers(const QString &root)
{
    // Qt makes the System V keys from files under the temporary folder:
    // the program's, not this process's.
    const QByteArray saved = qgetenv("TMPDIR");
    // The inner block ends before TMPDIR is restored, so the destructors run first.
    qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
    {
        // A segment outlives a crashed process; on Unix, detaching as the last user removes it.
        QSharedMemory stale(SingleInstance::keyFor("LvZel"));
        if (stale.attach())
            stale.detach();
        // Taking ownership of the lock semaphore removes it on destruction.
        QSystemSemaphore lock(SingleInstance::keyFor("LvZel"), 1, QSystemSemaphore::Create);
    }
    qputenv("TMPDIR", saved);
}

// Only returns the settings: this process stays unchanged, and the folders under root must already
// exist.
QProcessEnvironment programEnvironment(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_DIRS", root + "/etc-xdg");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_FONT_DPI", "96");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

QString isolateEnvironment(const char *testName)
{
    QByteArray base = qgetenv("LV_TEST_TMP_BASE");
    if (base.isEmpty())
        base = "/tmp";
    // mkdtemp replaces the six X in place and creates the folder, so two runs of the same test get
    // different ones.
    QByteArray templ = base + "/lvtest-" + QByteArray(testName).toLower() + "-XXXXXX";
    char *made = ::mkdtemp(templ.data());
    if (!made) {
        ::fprintf(stderr, "cannot create an isolated test folder under %s\n", base.constData());
        ::exit(2);
    }
    g_root = QFile::decodeName(made);

    setEnv("HOME", makeDir(g_root + "/home"));
    setEnv("XDG_CONFIG_HOME", makeDir(g_root + "/config"));
    setEnv("XDG_DATA_HOME", makeDir(g_root + "/data"));
    setEnv("XDG_CACHE_HOME", makeDir(g_root + "/cache"));
    setEnv("XDG_CONFIG_DIRS", makeDir(g_root + "/etc-xdg"));
    // The system's shared folders stay on the list, after the private one, so that installed data
    // is still found.
    setEnv("XDG_DATA_DIRS", makeDir(g_root + "/share") + ":/usr/local/share:/usr/share");
    // The runtime folder has to be accessible to its owner only.
    setEnv("XDG_RUNTIME_DIR",
           makeDir(g_root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    setEnv("TMPDIR", makeDir(g_root + "/tmp"));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_FONT_DPI", "96", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // In test mode Qt would use test locations of its own instead of the folders set above.
    QStandardPaths::setTestModeEnabled(false);

    // With the private print queue running, every test process gets a queue
    // of its own as its default printer (PRINTER), so tests that print in
    // parallel never see each other's jobs.
    if (!qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
        QByteArray queue = "LvT_" + QByteArray(testName) + '_' + QByteArray::number(::getpid());
        // The name goes unquoted into a shell command, so anything but ASCII letters and digits
        // becomes an underscore: "tst-a" in process 123 gives LvT_tst_a_123.
        for (char &c : queue)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                c = '_';
        const QByteArray cmd = "lpadmin -p " + queue + " -E -v file:///dev/null >/dev/null 2>&1";
        // If the queue cannot be added, the variables stay as they were and the test goes on.
        if (std::system(cmd.constData()) == 0) {
            if (g_queue.isEmpty())
                std::atexit(removeOwnQueue); // also after a failed QVERIFY in main
            g_queue = queue;
            ::setenv("PRINTER", queue.constData(), 1);
            ::setenv("LPDEST", queue.constData(), 1);
            ::setenv("LV_CUPS_QUEUE", queue.constData(), 1);
        }
    }
    return g_root;
}

QString isolatedRoot()
{
    return g_root;
}

// The queue goes even when LV_KEEP_TEST_DIRS keeps the folder; that variable counts as set even
// with an empty value.
void cleanupEnvironment()
{
    removeOwnQueue();
    if (g_root.isEmpty() || qEnvironmentVariableIsSet("LV_KEEP_TEST_DIRS"))
        return;
    QDir(g_root).removeRecursively();
}

double peakRssMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports KiB, so 204800 gives 200. The peak never falls during a process's life.
    return usage.ru_maxrss / 1024.0;
}

QString testData(const QString &relative)
{
    return QStringLiteral(LV_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}

// The script is passed as text, and args reach it from sys.argv[1] on. Negative results mean not
// started (-1), timed out (-2) or crashed (-3); with the first two, *out and *err stay untouched.
int runPython(const QString &script, const QStringList &args, QByteArray *out, QByteArray *err,
              int timeoutMs)
{
    QProcess p;
    QStringList all;
    all << QStringLiteral("-c") << script << args;
    p.start(QStringLiteral("/usr/bin/python3"), all);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

} // namespace lvtest
