#include "spellchecker.h"

#include "database.h"
#include "lvlog.h"
#include "spellcheckerready.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

#include <hunspell.hxx>

#include <memory>
#include <thread>

namespace {

std::unique_ptr<SpellChecker> &instance()
{
    static std::unique_ptr<SpellChecker> checker;
    return checker;
}

// A checker being made on a worker thread. The thread touches only the
// checker it makes; the GUI thread takes it after joining the thread.
struct PendingLoad
{
    std::thread thread;
    std::unique_ptr<SpellChecker> made;

    ~PendingLoad()
    {
        // A program that ends while the dictionary loads waits for it.
        if (thread.joinable())
            thread.join();
    }
};

std::unique_ptr<PendingLoad> &pendingLoad()
{
    static std::unique_ptr<PendingLoad> pending;
    return pending;
}

// On the GUI thread: makes a finished (or, waiting, a running) load's
// checker the one checker and tells the waiting forms.
void takeLoadedChecker()
{
    std::unique_ptr<PendingLoad> &pending = pendingLoad();
    if (!pending)
        return;
    pending->thread.join();
    instance() = std::move(pending->made);
    pending.reset();
    emit SpellCheckerReady::instance()->ready();
}

struct CheckerFiles
{
    QString base;
    QString userWordlist;
};

// Where the checker's files are; the folder and an empty user word list
// are made when missing. False without a dictionary.
bool prepareCheckerFiles(CheckerFiles *files)
{
    files->base = Database::dataPath() + QStringLiteral("/dict/ru_RU");
    const QString settingsDict = Database::settingsPath() + QStringLiteral("/dict");
    files->userWordlist = settingsDict + QStringLiteral("/user.dic");

    const QFileInfo dic(files->base + QStringLiteral(".dic"));
    if (!dic.exists() || !dic.isFile())
        return false;

    if (!QDir().mkpath(settingsDict))
        LV_LOG << "cannot create" << settingsDict;
    if (!QFileInfo(files->userWordlist).isFile()) {
        QFile list(files->userWordlist);
        if (!list.open(QIODevice::WriteOnly))
            LV_LOG << "cannot create" << files->userWordlist << list.errorString();
    }
    return true;
}

// The user word list is CP1251 text whatever the system's locale is: the
// file is shared with installations where that is the locale encoding.
QTextCodec *wordlistCodec()
{
    return QTextCodec::codecForName("CP1251");
}

std::string toDictionary(QTextCodec *codec, const QString &word)
{
    const QByteArray bytes = codec->fromUnicode(word);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The encoding named by the first "SET" line of the affix file; the search
// ends at the first empty line.
QString affixEncoding(const QString &affPath, const QString &fallback)
{
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fallback;
    static const QRegularExpression setLine(QStringLiteral("^\\s*SET\\s+([A-Z0-9\\-]+)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.isEmpty())
            break;
        const QRegularExpressionMatch match = setLine.match(line);
        if (match.hasMatch()) {
            LV_LOG.noquote() << "Encoding set to" << match.captured(1);
            return match.captured(1);
        }
    }
    return fallback;
}

} // namespace

SpellChecker::SpellChecker(const QString &dictionaryBase, const QString &userWordlist)
    : m_userWordlist(userWordlist)
{
    const QString affPath = dictionaryBase + QStringLiteral(".aff");
    const QString dicPath = dictionaryBase + QStringLiteral(".dic");
    m_hunspell = new Hunspell(
        QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());

    m_encoding = affixEncoding(affPath, QStringLiteral("ISO8859-15"));
    m_codec = QTextCodec::codecForName(m_encoding.toLatin1());
    if (!m_codec) {
        // Hunspell knows encoding names that Qt does not; every conversion
        // needs a codec, so pick the nearest one Qt has.
        const QString named = m_encoding;
        if (named.compare(QLatin1String("microsoft-cp1251"), Qt::CaseInsensitive) == 0)
            m_encoding = QStringLiteral("windows-1251");
        else
            m_encoding = QString::fromStdString(m_hunspell->get_dict_encoding());
        m_codec = QTextCodec::codecForName(m_encoding.toLatin1());
        if (!m_codec) {
            m_encoding = QStringLiteral("ISO8859-15");
            m_codec = QTextCodec::codecForName("ISO8859-15");
        }
        LV_LOG.noquote() << "No codec for the encoding" << named << "- using" << m_encoding;
    }

    if (m_userWordlist.isEmpty()) {
        LV_LOG.noquote() << "User dictionary not set.";
        return;
    }
    QFile list(m_userWordlist);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LV_LOG.noquote() << "User dictionary in" << m_userWordlist << "could not be opened";
        return;
    }
    QTextStream stream(&list);
    stream.setCodec(wordlistCodec());
    while (!stream.atEnd()) {
        // An empty line ends nothing: older versions wrote one for an empty
        // word, and the words after it must still count.
        const QString word = stream.readLine();
        if (!word.isEmpty())
            addWord(word);
    }
}

SpellChecker::~SpellChecker()
{
    delete m_hunspell;
}

bool SpellChecker::spell(const QString &word)
{
    return m_hunspell->spell(toDictionary(m_codec, word));
}

void SpellChecker::addWord(const QString &word)
{
    m_hunspell->add(toDictionary(m_codec, word));
}

bool SpellChecker::addToUserWordlist(const QString &word)
{
    // An empty line would be read back as nothing, and a character CP1251
    // lacks would be stored as "?", a different word.
    if (word.trimmed().isEmpty()) {
        LV_LOG << "refusing a blank word for the user dictionary";
        return false;
    }
    if (!wordlistCodec()->canEncode(word)) {
        LV_LOG << "refusing a word CP1251 cannot hold for the user dictionary:" << word;
        return false;
    }

    if (m_userWordlist.isEmpty()) {
        addWord(word);
        LV_LOG.noquote() << "User dictionary not set.";
        return false;
    }
    // Binary append: every line ends with a bare line feed on every system.
    QFile list(m_userWordlist);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append)) {
        LV_LOG.noquote() << "User dictionary in" << m_userWordlist
                         << "could not be opened for appending a new word";
        return false;
    }
    const qint64 oldSize = list.size();
    const QByteArray line = wordlistCodec()->fromUnicode(word) + '\n';
    // The line sits in the file's buffer until flushed: only the flush shows
    // a full disk.
    if (list.write(line) != line.size() || !list.flush()) {
        LV_LOG.noquote() << "User dictionary in" << m_userWordlist
                         << "could not be written:" << list.errorString();
        // A part of the line would join the next word added.
        list.close();
        QFile::resize(m_userWordlist, oldSize);
        return false;
    }
    // Only a word the list holds is accepted: one accepted for this run
    // alone would be rejected again after the next start, unannounced.
    addWord(word);
    return true;
}

QString SpellChecker::encoding() const
{
    return m_encoding;
}

SpellChecker *spellChecker()
{
    takeLoadedChecker();
    return instance().get();
}

SpellChecker *loadedSpellChecker()
{
    return instance().get();
}

bool initSpellChecker()
{
    takeLoadedChecker();
    if (instance())
        return true;
    CheckerFiles files;
    if (!prepareCheckerFiles(&files))
        return false;
    instance() = std::make_unique<SpellChecker>(files.base, files.userWordlist);
    return true;
}

bool startSpellCheckerLoad()
{
    if (instance() || pendingLoad())
        return true;
    CheckerFiles files;
    if (!prepareCheckerFiles(&files))
        return false;
    // Made here, so that it lives on this thread and its queued call below
    // runs here.
    QObject *ready = SpellCheckerReady::instance();
    auto pending = std::make_unique<PendingLoad>();
    PendingLoad *load = pending.get();
    pendingLoad() = std::move(pending);
    load->thread = std::thread([load, files, ready] {
        load->made = std::make_unique<SpellChecker>(files.base, files.userWordlist);
        // Finds no load when the GUI thread has taken it over meanwhile.
        QMetaObject::invokeMethod(
            ready, [] { takeLoadedChecker(); }, Qt::QueuedConnection);
    });
    return true;
}

bool spellCheckerLoading()
{
    return pendingLoad() != nullptr;
}

void deleteSpellChecker()
{
    pendingLoad().reset();
    instance().reset();
}
