#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QLineEdit;
class QObject;
class QTextEdit;
class SpellChecker;

// Live spell checking of a form: every change of the text of a line edit or
// text edit under root checks the whole field again and underlines the
// misspelled words in red. Line edits inside editable combo, spin and date
// boxes count. A root that is itself a line edit (a table-cell editor) is
// checked on its own. Widgets created under root later are not checked.
// Does nothing when the user switched spell checking off
// ("SpellChecker/enabled"); that setting is read only here, so switching it
// affects forms built afterwards. Without a dictionary the checks do nothing;
// while the checker is still loading (startSpellCheckerLoad()) they do
// nothing either, and every field handed over meanwhile is checked once it
// has arrived.
void installSpellChecking(QObject *root, const QList<QObject *> &exclude = QList<QObject *>());

// Checks one field and replaces its underlines. A line edit is checked at
// once on every change. A text edit's check lets pending events run between
// words (a long text keeps the window responsive); a change made meanwhile
// starts a check of the new text that takes over, and the widget may even
// be deleted. After a change the attachment checks a text edit from the
// event loop, not inside the change itself.
void spellCheckLineEdit(QLineEdit *lineEdit);
void spellCheckTextEdit(QTextEdit *textEdit);

// Shows the given formats (start and length in characters of the text) on a
// line edit without changing its text; an empty list removes them all.
void setLineEditFormats(QLineEdit *lineEdit, const QList<QTextLayout::FormatRange> &formats);

// The underline of a misspelled word: the spell-check wave in red.
QTextCharFormat spellCheckFormat();

// The words of a line-edit text (maximal runs of letters and digits) that
// the checker rejects, in text order, each with spellCheckFormat().
QList<QTextLayout::FormatRange> misspelledRanges(SpellChecker &checker, const QString &text);
