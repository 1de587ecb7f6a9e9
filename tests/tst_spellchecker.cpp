// The spell checker over fixture dictionaries laid out in this test's own
// data directory, the user word list, the start-up copy of the system
// dictionary, and one check against Debian's dictionary when it is there.
#include "diskfile.h"
#include "filesizelimit.h"
#include "testenvironment.h"

#include "database.h"
#include "logcollector.h"
#include "spellchecker.h"
#include "spellcheckerready.h"
#include "spelldictionary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCodec>
#include <QtTest>

namespace {

// The codec name has to be one Qt knows, since codecForName() returns null for others. Source
// literals stay readable Cyrillic this way while the files hold the exact bytes of the chosen
// encoding.
QByteArray encoded(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// True only when the file opened and took every byte. An existing file is truncated, and the QFile
// closes as it goes out of scope, so the caller can read the file at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, and init() has removed both dict folders, so the parent path
    // is made anew for each fixture.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// init() deletes this folder with all its contents, so a test that needs a dictionary has to lay
// it out itself.
QString dataDict()
{
    return Database::dataPath() + QStringLiteral("/dict");
}

// Creating a checker makes this folder. The tests take its absence as proof that nothing was
// started or written.
QString settingsDict()
{
    return Database::settingsPath() + QStringLiteral("/dict");
}

// One word per line in CP1251, whatever encoding the dictionary has.
QString userWordlist()
{
    return settingsDict() + QStringLiteral("/user.dic");
}

// A two-word dictionary ("мама", "рама") in the given encoding.
QByteArray fixtureWords(const char *codec)
{
    // The first line of a Hunspell word file is its entry count, here 2, and one word per line
    // follows.
    return encoded(codec, QStringLiteral("2\nмама\nрама\n"));
}

// Sets XDG_DATA_DIRS for one test and puts it back afterwards.
class DataDirs
{
public:
    // The old value is read in the initialiser list, before the body overwrites it.
    explicit DataDirs(const QString &value)
        : m_saved(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", QFile::encodeName(value));
    }
    // A variable that was unset comes back empty, which the XDG base directory rules treat as
    // unset.
    ~DataDirs() { qputenv("XDG_DATA_DIRS", m_saved); }

private:
    QByteArray m_saved;
};

// Empty when no data folder has the file. The test slot of the same name hides this function
// inside the class, so it is called there as ::debianDictionary().
QString debianDictionary()
{
    return QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("hunspell/ru_RU.dic"));
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, and feeds a test from the slot
// with the same name plus _data. The checker is global to the process, so these two slots are what
// keeps one row from seeing the checker or the user words of another.
class TestSpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initSpellChecker_data();
    void initSpellChecker();
    void initTwiceKeepsOneChecker();
    void loadOnAWorkerThread_data();
    void loadOnAWorkerThread();

    void userWordlistPersistsWords();
    void userWordlistRefuses_data();
    void userWordlistRefuses();
    void userWordlistReadsPastEmptyLines_data();
    void userWordlistReadsPastEmptyLines();
    void userWordlistUnavailable();
    void userWordlistOnAFullDisk();

    void startUpCopy_data();
    void startUpCopy();

    void debianDictionary();

private:
    // Lays out the KOI8-R fixture and creates the checker over it.
    SpellChecker *koi8Checker();
};

// The checker goes first, so none built on the old files outlives them. Removing the settings
// folder also drops the words that an earlier test added.
void TestSpellChecker::init()
{
    deleteSpellChecker();
    QDir(dataDict()).removeRecursively();
    QDir(settingsDict()).removeRecursively();
}

// A failed QVERIFY returns from the test at once, so the checker is deleted here and not at the
// end of each test.
void TestSpellChecker::cleanup()
{
    deleteSpellChecker();
}

// Returns null on any failure, because QVERIFY cannot be used in a function that returns a value;
// callers verify the pointer. A user word list already in place is left for the checker to read,
// so a test that needs one writes it before this call.
SpellChecker *TestSpellChecker::koi8Checker()
{
    if (!writeBytes(dataDict() + "/ru_RU.aff", "SET KOI8-R\n")
        || !writeBytes(dataDict() + "/ru_RU.dic", fixtureWords("KOI8-R")) || !::initSpellChecker())
        return nullptr;
    return spellChecker();
}

void TestSpellChecker::initSpellChecker_data()
{
    QTest::addColumn<QByteArray>("aff"); // null: no dictionary at all
    QTest::addColumn<QByteArray>("dicCodec"); // encoding of the word file
    QTest::addColumn<QString>("encoding"); // the checker's codec
    QTest::addColumn<QString>("logged"); // a line expected in the log
    QTest::addColumn<bool>("acceptsMama");

    // Only the null aff counts in this row: the test returns before it compares the other values.
    QTest::newRow("no dictionary")
        << QByteArray() << QByteArray() << QString() << QString() << false;
    QTest::newRow("SET KOI8-R") << QByteArray("SET KOI8-R\nTRY абв\n") << QByteArray("KOI8-R")
                                << "KOI8-R"
                                << "Encoding set to KOI8-R" << true;
    // Hunspell itself ignores the lower-case keyword and reads the bytes
    // as they are, which the KOI8-R codec then matches.
    QTest::newRow("set koi8-r") << QByteArray("  set koi8-r  \n") << QByteArray("KOI8-R")
                                << "koi8-r"
                                << "Encoding set to koi8-r" << true;
    // The search ends at the first empty line.
    QTest::newRow("SET after an empty line")
        << QByteArray("# fixture\n\nSET KOI8-R\n") << QByteArray("KOI8-R") << "ISO8859-15"
        << QString() << false;
    // A name Hunspell knows and Qt does not.
    QTest::newRow("SET microsoft-cp1251")
        << QByteArray("SET microsoft-cp1251\n") << QByteArray("CP1251") << "windows-1251"
        << "using windows-1251" << true;
    // An unknown name still gives a working checker. ISO8859-15 has no Cyrillic letters, so "мама"
    // cannot match the KOI8-R bytes of the word file and is rejected.
    QTest::newRow("unknown encoding")
        << QByteArray("SET X-NO-SUCH-CODE\n") << QByteArray("KOI8-R") << "ISO8859-15"
        << "No codec for the encoding X-NO-SUCH-CODE - using ISO8859-15" << false;
}

void TestSpellChecker::initSpellChecker()
{
    QFETCH(QByteArray, aff);
    QFETCH(QByteArray, dicCodec);
    QFETCH(QString, encoding);
    QFETCH(QString, logged);
    QFETCH(bool, acceptsMama);

    // The test is for null, not empty: a null aff means that neither file is written.
    if (!aff.isNull()) {
        QVERIFY(writeBytes(dataDict() + "/ru_RU.aff", aff));
        QVERIFY(writeBytes(dataDict() + "/ru_RU.dic", fixtureWords(dicCodec.constData())));
    }

    // Collecting has to begin before the checker is created, as the encoding is logged during
    // creation.
    LogCollector log;
    const bool made = ::initSpellChecker();
    // Every row with a dictionary must give a checker, even where its encoding is missing or
    // unknown.
    QCOMPARE(made, !aff.isNull());
    QCOMPARE(spellChecker() != nullptr, made);
    if (!made) {
        // A start without a dictionary must not leave an empty settings folder behind.
        QVERIFY(!QFileInfo::exists(settingsDict()));
        return;
    }

    QVERIFY(QFileInfo(settingsDict()).isDir());
    // Creation also makes the user word list, empty until a word is added.
    QVERIFY(QFileInfo(userWordlist()).isFile());
    QCOMPARE(QFileInfo(userWordlist()).size(), 0);

    SpellChecker *checker = spellChecker();
    // The name keeps the spelling of the affix file, so "set koi8-r" gives "koi8-r", unless a
    // substitute codec was chosen.
    QCOMPARE(checker->encoding(), encoding);
    if (logged.isEmpty())
        QVERIFY2(!log.text().contains("Encoding set to"), qPrintable(log.text()));
    else
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    QCOMPARE(checker->spell(QStringLiteral("мама")), acceptsMama);
    QCOMPARE(checker->spell(QStringLiteral("рама")), acceptsMama);
    // Rules out a checker that accepts everything.
    QVERIFY(!checker->spell(QStringLiteral("мамма")));
}

void TestSpellChecker::initTwiceKeepsOneChecker()
{
    SpellChecker *first = koi8Checker();
    QVERIFY(first);
    // addWord() keeps the word in memory only, so a checker built again from the files would not
    // know it. This catches a replacement even if it were allocated at the same address.
    first->addWord(QStringLiteral("мамма"));
    QVERIFY(::initSpellChecker());
    QCOMPARE(spellChecker(), first);
    // The same object, not one equal to it.
    QVERIFY(spellChecker()->spell(QStringLiteral("мамма")));
}

void TestSpellChecker::loadOnAWorkerThread_data()
{
    QTest::addColumn<QString>("takenBy");
    QTest::newRow("event loop") << "event loop";
    QTest::newRow("spellChecker waits") << "spellChecker()";
    QTest::newRow("initSpellChecker waits") << "initSpellChecker()";
}

void TestSpellChecker::loadOnAWorkerThread()
{
    QFETCH(QString, takenBy);
    // Without a dictionary nothing starts and nothing is written.
    QVERIFY(!startSpellCheckerLoad());
    // A refused start must not leave the loading state set.
    QVERIFY(!spellCheckerLoading());
    QVERIFY(!QFileInfo::exists(settingsDict()));

    QVERIFY(writeBytes(dataDict() + "/ru_RU.aff", "SET KOI8-R\n"));
    QVERIFY(writeBytes(dataDict() + "/ru_RU.dic", fixtureWords("KOI8-R")));
    // The user list is in CP1251 and the dictionary in KOI8-R, so the load has to convert the
    // user's word before "мамма" can be accepted below.
    QVERIFY(writeBytes(userWordlist(),
        QTextCodec::codecForName("CP1251")->fromUnicode(QStringLiteral("мамма\n"))));
    // The spy is connected before the load starts, so no signal can be missed.
    QSignalSpy ready(SpellCheckerReady::instance(), &SpellCheckerReady::ready);
    QVERIFY(startSpellCheckerLoad());
    // This holds however fast the worker is, because no event loop has run since the start.
    QVERIFY(spellCheckerLoading());
    // Only the event loop or a caller that waits takes the checker over.
    QVERIFY(!loadedSpellChecker());
    // A second start during a load reports success without beginning another; the single ready
    // signal counted below depends on that.
    QVERIFY(startSpellCheckerLoad());

    SpellChecker *checker = nullptr;
    if (takenBy == "event loop") {
        // QTRY_VERIFY runs the event loop while it polls, and that is what hands the checker over
        // in this row.
        QTRY_VERIFY(loadedSpellChecker());
        checker = loadedSpellChecker();
    } else if (takenBy == "spellChecker()") {
        // No event loop runs here: the call itself has to wait for the worker and take the checker
        // over.
        checker = spellChecker();
    } else {
        QVERIFY(::initSpellChecker());
        checker = loadedSpellChecker();
    }
    QVERIFY(checker);
    QVERIFY(!spellCheckerLoading());
    // In the two waiting rows the test has not run the event loop yet, so the signal must have
    // come from within the waiting call.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(checker->encoding(), QStringLiteral("KOI8-R"));
    QVERIFY(checker->spell(QStringLiteral("мама")));
    QVERIFY(checker->spell(QStringLiteral("мамма"))); // the user's word
    QVERIFY(!checker->spell(QStringLiteral("рамма")));

    // The load's own call, still queued after a waiting caller, finds
    // nothing left to do; one checker stays.
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
    // With a checker in place a start reports success and loads nothing, so the pointer below is
    // unchanged.
    QVERIFY(startSpellCheckerLoad());
    QVERIFY(!spellCheckerLoading());
    QCOMPARE(spellChecker(), checker);
}

void TestSpellChecker::userWordlistPersistsWords()
{
    SpellChecker *checker = koi8Checker();
    QVERIFY(checker);

    QVERIFY(checker->addToUserWordlist(QStringLiteral("мамма")));
    QVERIFY(checker->spell(QStringLiteral("мамма")));
    // Ё lies outside the unbroken run of Russian letters in CP1251, so this word covers a letter
    // that a simple range would miss.
    QVERIFY(checker->addToUserWordlist(QStringLiteral("Ёлкин")));
    // The file is compared while the checker still exists: each word is on disk when
    // addToUserWordlist() returns, in the order added.
    QCOMPARE(
        lvtest::fileBytes(userWordlist()), encoded("CP1251", QStringLiteral("мамма\nЁлкин\n")));

    // Accepted for this run only, in contrast to the two words above; the second checker below
    // must not know it.
    checker->addWord(QStringLiteral("рамма"));
    QVERIFY(checker->spell(QStringLiteral("рамма")));

    // The next run.
    SpellChecker next(dataDict() + "/ru_RU", userWordlist());
    QVERIFY(next.spell(QStringLiteral("мамма")));
    QVERIFY(next.spell(QStringLiteral("Ёлкин")));
    QVERIFY(!next.spell(QStringLiteral("рамма")));
}

void TestSpellChecker::userWordlistRefuses_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("logged");
    QTest::newRow("empty") << QString() << "refusing a blank word";
    QTest::newRow("blanks") << QStringLiteral(" \t ") << "refusing a blank word";
    // The Cyrillic and Latin letters fit CP1251 and the last two characters do not. The whole word
    // is refused, not shortened or written with replacement characters.
    QTest::newRow("not in CP1251") << QStringLiteral("маma日本") << "CP1251 cannot hold";
}

void TestSpellChecker::userWordlistRefuses()
{
    QFETCH(QString, word);
    QFETCH(QString, logged);
    SpellChecker *checker = koi8Checker();
    QVERIFY(checker);
    // One accepted word gives the file some content, so the comparison below also shows that a
    // refusal does not truncate it.
    QVERIFY(checker->addToUserWordlist(QStringLiteral("мамма")));
    const QByteArray before = lvtest::fileBytes(userWordlist());

    LogCollector log;
    QVERIFY(!checker->addToUserWordlist(word));
    QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    QCOMPARE(lvtest::fileBytes(userWordlist()), before);
    // A word that was refused for the file must not be accepted in memory either. The blank rows
    // are left out, as they hold no word to look up.
    if (!word.trimmed().isEmpty())
        QVERIFY(!checker->spell(word));
}

void TestSpellChecker::userWordlistReadsPastEmptyLines_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray first = encoded("CP1251", QStringLiteral("мамма"));
    const QByteArray last = encoded("CP1251", QStringLiteral("рамма"));
    QTest::newRow("LF") << first + "\n\n" + last + "\n";
    QTest::newRow("CR LF") << first + "\r\n\r\n\r\n" + last + "\r\n";
    // Covers both ends at once: an empty first line, and a last word that the end of the file
    // terminates.
    QTest::newRow("no final line end") << "\n" + first + "\n\n" + last;
}

void TestSpellChecker::userWordlistReadsPastEmptyLines()
{
    QFETCH(QByteArray, content);
    // Written before the checker is created, because the list is read at creation.
    QVERIFY(writeBytes(userWordlist(), content));
    SpellChecker *checker = koi8Checker();
    QVERIFY(checker);
    QVERIFY(checker->spell(QStringLiteral("мамма")));
    // This word stands after the empty lines, so it is known only if reading went on past them.
    QVERIFY(checker->spell(QStringLiteral("рамма")));
    // The file is the user's; reading leaves it alone.
    QCOMPARE(lvtest::fileBytes(userWordlist()), content);
}

void TestSpellChecker::userWordlistUnavailable()
{
    // Called for the dictionary files it lays out; the checkers under test are built directly on
    // them.
    QVERIFY(koi8Checker());
    const QString base = dataDict() + "/ru_RU";
    {
        LogCollector log;
        // With no list path the word cannot be saved and the call returns false, yet the word is
        // accepted for this run. A list that is set but cannot be opened, as in the next block,
        // leaves the word rejected.
        SpellChecker noList(base, QString());
        QVERIFY(log.text().contains("User dictionary not set."));
        QVERIFY(!noList.addToUserWordlist(QStringLiteral("мамма")));
        QVERIFY(noList.spell(QStringLiteral("мамма")));
    }
    {
        // The parent folder is missing, so the file can be opened neither for reading nor for
        // appending, and the failed attempts must not create it.
        const QString missing = Database::settingsPath() + "/no-such-folder/user.dic";
        LogCollector log;
        SpellChecker unreadable(base, missing);
        QVERIFY2(log.text().contains("User dictionary in " + missing + " could not be opened"),
            qPrintable(log.text()));
        // A missing user list does not disable the dictionary itself.
        QVERIFY(unreadable.spell(QStringLiteral("мама")));
        QVERIFY(!unreadable.addToUserWordlist(QStringLiteral("мамма")));
        QVERIFY2(log.text().contains("could not be opened for appending a new word"),
            qPrintable(log.text()));
        // Not accepted either: the next start would reject it unannounced.
        QVERIFY(!unreadable.spell(QStringLiteral("мамма")));
        QVERIFY(!QFileInfo::exists(missing));
    }
}

void TestSpellChecker::userWordlistOnAFullDisk()
{
    SpellChecker *checker = koi8Checker();
    QVERIFY(checker);
    QVERIFY(checker->addToUserWordlist(QStringLiteral("мамма")));
    const QByteArray before = lvtest::fileBytes(userWordlist());

    // Room for a part of the next line only.
    LogCollector log;
    // Declared outside the block so that the result is checked only after the limit object is
    // gone.
    bool added = true;
    {
        // "мамма" and its line end take 6 bytes in CP1251, so the limit is 8. "Ёлкин" with its
        // line end would need 12, so only 2 of its 6 bytes fit.
        const lvtest::FileSizeLimit full { rlim_t(before.size() + 2) };
        QVERIFY(full.isSet());
        added = checker->addToUserWordlist(QStringLiteral("Ёлкин"));
    }
    QVERIFY(!added);
    QVERIFY2(log.text().contains("could not be written"), qPrintable(log.text()));
    QVERIFY(!checker->spell(QStringLiteral("Ёлкин")));
    // No part of the word is left to join the next one.
    QCOMPARE(lvtest::fileBytes(userWordlist()), before);
    // The same checker can add words again once there is room. Had the 2 bytes stayed, this word
    // would have been joined to them and the next checker would not find it.
    QVERIFY(checker->addToUserWordlist(QStringLiteral("рамма")));
    SpellChecker next(dataDict() + "/ru_RU", userWordlist());
    QVERIFY(next.spell(QStringLiteral("рамма")));
    QVERIFY(!next.spell(QStringLiteral("Ёлкин")));
}

void TestSpellChecker::startUpCopy_data()
{
    QTest::addColumn<bool>("systemDictionary");
    QTest::addColumn<QByteArray>("existingAff"); // null: none there
    QTest::addColumn<QByteArray>("existingDic");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("fullDisk");

    QTest::newRow("both missing") << true << QByteArray() << QByteArray() << true << false;
    // Existing files differ from the system's word file, so an overwrite would show.
    QTest::newRow("both there") << true << QByteArray("SET KOI8-R\n") << QByteArray("1\nмой\n")
                                << true << false;
    // Each file is judged on its own: the missing affix file is copied and the user's word file
    // stays.
    QTest::newRow("only the word file there")
        << true << QByteArray() << QByteArray("1\nмой\n") << true << false;
    QTest::newRow("no system dictionary")
        << false << QByteArray() << QByteArray() << false << false;
    QTest::newRow("full disk") << true << QByteArray() << QByteArray() << false << true;
}

void TestSpellChecker::startUpCopy()
{
    QFETCH(bool, systemDictionary);
    QFETCH(QByteArray, existingAff);
    QFETCH(QByteArray, existingDic);
    QFETCH(bool, result);
    QFETCH(bool, fullDisk);

    // Only this test's own system data folder counts.
    const QString share = lvtest::isolatedRoot() + "/share-" + QTest::currentDataTag();
    DataDirs dirs(share);
    const QByteArray systemAff = "SET KOI8-R\n";
    const QByteArray systemDic = fixtureWords("KOI8-R");
    if (systemDictionary) {
        QVERIFY(writeBytes(share + "/hunspell/ru_RU.aff", systemAff));
        QVERIFY(writeBytes(share + "/hunspell/ru_RU.dic", systemDic));
    }
    const QString target = lvtest::isolatedRoot() + "/data-" + QTest::currentDataTag();
    if (!existingAff.isNull())
        QVERIFY(writeBytes(target + "/dict/ru_RU.aff", existingAff));
    if (!existingDic.isNull())
        QVERIFY(writeBytes(target + "/dict/ru_RU.dic", existingDic));

    if (fullDisk) {
        // The limit is set only after the fixtures are written, and at 0 bytes the copy cannot
        // write anything.
        const lvtest::FileSizeLimit full(0);
        QVERIFY(full.isSet());
        QCOMPARE(installSpellDictionary(target), result);
    } else {
        QCOMPARE(installSpellDictionary(target), result);
    }
    if (!systemDictionary || fullDisk) {
        // Neither file, nor an empty one in its place, nor a leftover.
        QCOMPARE(QDir(target + "/dict").entryList(QDir::Files | QDir::Hidden), QStringList());
        // QDir::Files does not list folders, so these two checks add that nothing at all has the
        // name of a dictionary file.
        QVERIFY(!QFileInfo::exists(target + "/dict/ru_RU.aff"));
        QVERIFY(!QFileInfo::exists(target + "/dict/ru_RU.dic"));
        return;
    }
    // An existing file must keep its content; otherwise the bytes are those of the system file,
    // with no change of encoding.
    QCOMPARE(lvtest::fileBytes(target + "/dict/ru_RU.aff"),
        existingAff.isNull() ? systemAff : existingAff);
    QCOMPARE(lvtest::fileBytes(target + "/dict/ru_RU.dic"),
        existingDic.isNull() ? systemDic : existingDic);
    // No temporary file of the copy is left behind.
    QCOMPARE(QDir(target + "/dict").entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A second start changes nothing.
    QVERIFY(installSpellDictionary(target));
    QCOMPARE(lvtest::fileBytes(target + "/dict/ru_RU.dic"),
        existingDic.isNull() ? systemDic : existingDic);
}

void TestSpellChecker::debianDictionary()
{
    const QString dic = ::debianDictionary();
    if (dic.isEmpty())
        QSKIP("Debian's Russian dictionary (hunspell-ru) is not installed");

    // init() has emptied the data folder, so this really copies, and the comparison below is with
    // the installed file itself.
    QVERIFY(installSpellDictionary(Database::dataPath()));
    QCOMPARE(lvtest::fileBytes(dataDict() + "/ru_RU.dic"), lvtest::fileBytes(dic));

    LogCollector log;
    QVERIFY(::initSpellChecker());
    QVERIFY2(log.text().contains("Encoding set to UTF-8"), qPrintable(log.text()));
    SpellChecker *checker = spellChecker();
    // "Мама" tests a capital at the start of a word, and "2023" a number, which needs no entry.
    for (const char *word : { "мама", "Мама", "привет", "2023" })
        QVERIFY2(checker->spell(QString::fromUtf8(word)), word);
    // Digits joined to a letter count as a word, unlike digits alone.
    for (const char *word : { "мамма", "превет", "11А" })
        QVERIFY2(!checker->spell(QString::fromUtf8(word)), word);

    // The dictionary is UTF-8 here, but the user list is still written in CP1251.
    QVERIFY(checker->addToUserWordlist(QStringLiteral("превет")));
    QVERIFY(checker->spell(QStringLiteral("превет")));
    QCOMPARE(lvtest::fileBytes(userWordlist()), encoded("CP1251", QStringLiteral("превет\n")));
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it.
LV_TEST_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
