#pragma once

#include "numericlocale.h"

#include <QProcessEnvironment>
#include <QString>

class QCoreApplication;

namespace lvtest {

// Gives the running process its own HOME, XDG folders and TMPDIR under one
// fresh temporary root, and pins the headless platform and 96 dpi. Must run
// before the application object is created. Returns the root folder.
QString isolateEnvironment(const char *testName);

// The isolated root of this process (empty before isolateEnvironment).
QString isolatedRoot();

// The environment for a program this process starts, isolated like a test
// under root: HOME, XDG folders and TMPDIR in root's home, config, data,
// cache, etc-xdg, runtime and tmp (not created here), headless at 96 dpi.
QProcessEnvironment programEnvironment(const QString &root);

// Removes what a killed program started under root (see programEnvironment)
// leaves of its single instance: the System V segment and the lock
// semaphore, so that the next start finds what a clean exit leaves and test
// runs do not pile them up.
void removeInstanceLeftovers(const QString &root);

// Removes the print queue isolateEnvironment added (also done at exit), and
// the isolated root unless LV_KEEP_TEST_DIRS is set.
void cleanupEnvironment();

// Peak resident memory of this process in MiB.
double peakRssMiB();

// Path of a file under tests/data.
QString testData(const QString &relative);

// Runs a Python script under Debian's interpreter (the one with openpyxl).
// Returns the exit code; standard output and error are returned through the
// pointers when given.
int runPython(const QString &script, const QStringList &args,
              QByteArray *out = nullptr, QByteArray *err = nullptr,
              int timeoutMs = 60000);

} // namespace lvtest

// Test entry point: isolates the environment, creates a QApplication, sets
// the C library's numbers back to a dot as the program does, and runs the
// test object.
#define LV_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        lvtest::isolateEnvironment(#TestObject);                                                   \
        QApplication app(argc, argv);                                                              \
        resetNumericLocale();                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int rc = QTest::qExec(&tc, argc, argv);                                              \
        lvtest::cleanupEnvironment();                                                              \
        return rc;                                                                                 \
    }
