#pragma once

#include <QString>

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
    SpellChecker(const QString &dictionaryBase, const QString &userWordlist);
    ~SpellChecker();

    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    bool spell(const QString &word);
    // Accepts the word until the program ends; nothing is written.
    void addWord(const QString &word);
    // Appends the word to the user word list and then accepts it, so that it
    // is accepted in later runs too. A word that is blank, or that the
    // list's encoding (CP1251) cannot hold, is refused with a log line; a
    // word the list could not take is not accepted either. Without a list
    // (an empty path) the word is accepted until the program ends.
    // Returns whether the word reached the list.
    bool addToUserWordlist(const QString &word);

    // Name of the codec that converts words to the dictionary's bytes.
    QString encoding() const;

private:
    Hunspell *m_hunspell = nullptr;
    QString m_userWordlist;
    QString m_encoding;
    QTextCodec *m_codec = nullptr;
};

// The one checker of the process, or null when there is no dictionary.
// While startSpellCheckerLoad()'s load runs, waits for its end.
SpellChecker *spellChecker();

// The one checker when it is there now, never waiting for a load: null
// also while one runs (SpellCheckerReady announces its end).
SpellChecker *loadedSpellChecker();

// Creates the one checker over "<data dir>/dict/ru_RU" and the user word
// list "<settings dir>/dict/user.dic" (created empty when missing) when the
// dictionary's ".dic" file exists. Returns whether a checker exists. A
// second call does nothing.
bool initSpellChecker();

// initSpellChecker() with the checker itself made on a worker thread: the
// dictionary takes a fifth of a second to load, and the first screen does
// not need it. The folder and the user word list are made here, on the
// calling (GUI) thread. The checker becomes the one checker when the
// calling thread's event loop takes the finished load, and
// SpellCheckerReady::ready() is emitted then; spellChecker() and
// initSpellChecker() take it over at once, waiting for the load's end.
// Returns whether a checker exists or is being made.
bool startSpellCheckerLoad();

// Whether startSpellCheckerLoad()'s checker has not arrived yet.
bool spellCheckerLoading();

// Destroys the one checker. The program never does (the checker lives until
// it ends); tests use it to start over.
void deleteSpellChecker();
