#include "spellchecker.h"

#include "database.h"
#include "lvlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

#include <hunspell.hxx>

#include <memory>

namespace {

std::unique_ptr<SpellChecker> &instance()
{
    static std::unique_ptr<SpellChecker> checker;
    return checker;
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

    addWord(word);
    if (m_userWordlist.isEmpty()) {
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
    return true;
}

QString SpellChecker::encoding() const
{
    return m_encoding;
}

SpellChecker *spellChecker()
{
    return instance().get();
}

bool initSpellChecker()
{
    if (instance())
        return true;
    const QString base = Database::dataPath() + QStringLiteral("/dict/ru_RU");
    const QString settingsDict = Database::settingsPath() + QStringLiteral("/dict");
    const QString userWordlist = settingsDict + QStringLiteral("/user.dic");

    const QFileInfo dic(base + QStringLiteral(".dic"));
    if (!dic.exists() || !dic.isFile())
        return false;

    if (!QDir().mkpath(settingsDict))
        LV_LOG << "cannot create" << settingsDict;
    if (!QFileInfo(userWordlist).isFile()) {
        QFile list(userWordlist);
        if (!list.open(QIODevice::WriteOnly))
            LV_LOG << "cannot create" << userWordlist << list.errorString();
    }
    instance() = std::make_unique<SpellChecker>(base, userWordlist);
    return true;
}

void deleteSpellChecker()
{
    instance().reset();
}
