#pragma once

#include <QString>

#include <future>
#include <string>
#include <vector>

class Hunspell;
class QTextCodec;

// Tells whether a word is spelled correctly: one Hunspell dictionary plus
// the user's own word list. There is at most one checker in the process
// (initSpellChecker() / spellChecker()); it lives until the program ends.
class SpellChecker
{
public:
    // dictionaryBase: the dictionary's path without extension (".aff" and
    // ".dic" are appended). userWordlist: full path of the user word list,
    // or empty for none. The list is read whole here.
    //
    // Loading a large dictionary takes a good part of the program's start,
    // so it runs on a thread of its own while the caller goes on; the first
    // call that needs the dictionary waits for it, so no answer ever comes
    // from a half-loaded one.
    SpellChecker(const QString &dictionaryBase, const QString &userWordlist);
    ~SpellChecker();

    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    bool spell(const QString &word);
    // Accepts the word until the program ends; nothing is written.
    void addWord(const QString &word);
    // Accepts the word now and appends it to the user word list, so that it
    // is accepted in later runs too. A word that is blank, or that the
    // list's encoding (CP1251) cannot hold, is refused with a log line.
    // Returns whether the word reached the list.
    bool addToUserWordlist(const QString &word);

    // Name of the codec that converts words to the dictionary's bytes.
    QString encoding() const;

private:
    // The loaded dictionary with the user's words added; waits for the
    // load the first time. Only the thread that made the checker calls it.
    Hunspell *engine();

    std::future<Hunspell *> m_loading;
    // Words of the user list, in the dictionary's encoding, added once the
    // dictionary is there.
    std::vector<std::string> m_pendingWords;
    Hunspell *m_hunspell = nullptr;
    QString m_userWordlist;
    QString m_encoding;
    QTextCodec *m_codec = nullptr;
};

// The one checker of the process, or null when there is no dictionary.
SpellChecker *spellChecker();

// Creates the one checker over "<data dir>/dict/ru_RU" and the user word
// list "<settings dir>/dict/user.dic" (created empty when missing) when the
// dictionary's ".dic" file exists. Returns whether a checker exists. A
// second call does nothing.
bool initSpellChecker();

// Destroys the one checker. The program never does (the checker lives until
// it ends); tests use it to start over.
void deleteSpellChecker();
